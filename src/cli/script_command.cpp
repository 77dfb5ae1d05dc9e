// kelvaro-cli script (--table NAME | --id N) [--skip-free-pages] [--skip-bad-pages] [--version V] PRIMARY [SECONDARY...]
//
// Runs the catalog scan, finds the table as `rows` does, builds its column
// descriptors and writes the file form of its CREATE TABLE statement to
// stdout: "create table [T]( ", one line per column, ")"; lines end with LF
// (the window's file gets CR LF). Names are bracketed with "]" doubled.
// Failures as for `rows`: a message on stderr, exit status 1.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/expert_options.h"
#include "cli/table_lookup.h"
#include "export/table_script.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

namespace {

struct ScriptOptions {
  MountOptions mount;
  std::string table;
  std::optional<int32_t> id;
};

void RunScript(const ScriptOptions& options, CliContext& context) {
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  const std::optional<FoundTable> table = FindTable(context.store, context.shared.SqlVersion, options.table, options.id);
  if (!table.has_value()) {
    context.exitCode = 1;
    return;
  }
  ColumnDescriptors columns;
  TableShape shape;
  const DescriptorBuild build =
      BuildColumnDescriptors(table->id, context.shared.SqlVersion, context.store.ColumnRows, columns, shape);
  if (!build.ok) {
    if (!build.refusal.empty()) context.host.ShowMessage(build.refusal);
    context.host.ShowPrompt(DescriptorFailureText(context.tables, table->id));
    context.exitCode = 1;
    return;
  }
  WriteColumnNotes(context, *table, columns);
  std::string out;
  for (const std::string& line : TableScriptLines(table->name, columns)) {
    out += line;
    out += '\n';
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "script: the output could not be written\n");
    context.exitCode = 1;
  }
}

}  // namespace

void AddScriptCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<ScriptOptions>();
  CLI::App* command = app.add_subcommand("script", "run the catalog scan and write a table's CREATE TABLE statement");
  AddTableOptions(*command, options->table, options->id, context, [options, &context] { RunScript(*options, context); });
  AddMountOptions(*command, options->mount);
  AddFreePagesOption(*command, options->mount);
  AddBadPagesOption(*command, options->mount);
}

}  // namespace kelvaro::cli
