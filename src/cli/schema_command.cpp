// kelvaro-cli schema [--table NAME | --id N] [--shipped] [--skip-free-pages] [--skip-bad-pages] [--version V] PRIMARY [SECONDARY...]
//
// Runs the catalog scan, reads the schema of the database (keys, indexes,
// constraints, defaults, identity, views, procedures, functions, triggers;
// schema/schema_reader.h) and writes it to stdout as a T-SQL script that
// creates it on a SQL Server (export/schema_script.h). With --table (or --id)
// only that table: its CREATE TABLE, indexes, foreign keys and triggers.
// --shipped keeps what a SQL Server 2000 file marks as shipped with the server.
// What could not be recovered is written to stderr, one
// "kelvaro-cli: schema: ..." line each, and makes the exit status 1; the
// rest is still written.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/expert_options.h"
#include "cli/table_lookup.h"
#include "export/schema_script.h"
#include "schema/schema_reader.h"

namespace kelvaro::cli {

namespace {

struct SchemaOptions {
  MountOptions mount;
  std::string table;
  std::optional<int32_t> id;
  SchemaReadOptions read;
};

void RunSchema(const SchemaOptions& options, CliContext& context) {
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  std::optional<FoundTable> table;
  if (!options.table.empty() || options.id.has_value()) {
    table = FindTable(context.store, context.shared.SqlVersion, options.table, options.id);
    if (!table.has_value()) {
      context.exitCode = 1;
      return;
    }
  }
  const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                              context.text,  context.tables, context.host, &context.damage};
  const DatabaseSchema schema = ReadDatabaseSchema(rows, context.store, options.read);
  std::string out;
  if (table.has_value()) {
    const TableDefinition* found = nullptr;
    for (const TableDefinition& t : schema.tables) {
      if (t.objectId == table->id) found = &t;
    }
    if (found == nullptr) {
      std::fprintf(stderr, "schema: %s is not a user table\n", table->name.c_str());
      context.exitCode = 1;
      return;
    }
    out = TableSchemaScript(schema, *found);
  } else {
    out = SchemaScript(schema);
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "schema: the output could not be written\n");
    context.exitCode = 1;
  }
  for (const std::string& problem : schema.problems) {
    std::fprintf(stderr, "kelvaro-cli: schema: %s\n", problem.c_str());
  }
  if (!schema.problems.empty()) context.exitCode = 1;
}

}  // namespace

void AddSchemaCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<SchemaOptions>();
  CLI::App* command = app.add_subcommand(
      "schema", "run the catalog scan and write the database's schema (tables, keys, indexes, constraints, views, "
                "procedures, functions, triggers) as a T-SQL script");
  command->add_option("--table", options->table, "only this table (its keys, indexes, foreign keys and triggers)");
  command->add_option("--id", options->id, "only the table of this object id");
  command->add_flag("--shipped", options->read.shippedObjects,
                    "also the objects a SQL Server 2000 file marks as shipped with the server (dtproperties, the "
                    "dt_* procedures; later files always give them)");
  command->callback([options, &context] { RunSchema(*options, context); });
  AddMountOptions(*command, options->mount);
  AddFreePagesOption(*command, options->mount);
  AddBadPagesOption(*command, options->mount);
}

}  // namespace kelvaro::cli
