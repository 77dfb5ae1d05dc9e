// kelvaro-cli tables [--all] [--skip-free-pages] [--skip-bad-pages] [--version V] PRIMARY [SECONDARY...]
//
// Runs the catalog scan and prints one line per object, in catalog order:
//   name<TAB>type<TAB>id
// with the type text trimmed ("U", "S", "V", ...), name and type escaped as
// the tsv rows are (backslash, tab, LF and CR as \\, \t, \n, \r). Only user
// tables (IsUserTable) unless --all. A scan that found no user table, or objects without a name,
// says so on stderr and gives exit status 1 (a damaged catalog, or not a
// database of the version it was read as).
//
// With --json: {"command":"tables","all":false,"tables":[{"name":"Orders",
// "type":"U","id":581577110},...],"damage":{...}} on stdout, names as they
// are (no tsv escapes); the messages and the exit status are the same.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/catalog_options.h"
#include "catalog/catalog_lookups.h"
#include "recovery/row_output.h"
#include "cli/commands.h"
#include "cli/damage_output.h"
#include "cli/expert_options.h"
#include "common/number_forms.h"

namespace kelvaro::cli {

void AddTablesCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<MountOptions>();
  auto all = std::make_shared<bool>(false);
  CLI::App* command = app.add_subcommand("tables", "run the catalog scan and list the tables (name, type, id)");
  command->add_flag("--all", *all, "list every object, not only user tables");
  AddMountOptions(*command, *options);
  AddFreePagesOption(*command, *options);
  AddBadPagesOption(*command, *options);
  command->callback([options, all, &context] {
    JsonWriter* json = nullptr;
    if (context.json) {
      json = &StartJsonDocument(context);
      json->Key("command");
      json->String("tables");
      json->Key("all");
      json->Bool(*all);
    }
    CliCatalog catalog;
    if (!ScanCatalogFromOptions(*options, context, catalog)) return;
    if (json != nullptr) {
      json->Key("tables");
      json->BeginArray();
    }
    std::string out;
    int64_t userTables = 0;
    int64_t unnamed = 0;
    for (const ObjectRow& o : context.store.ObjectRows) {
      const std::string_view type = TrimControl(o.xtype);
      if (IsUserTable(o)) ++userTables;
      if (o.name.empty() || o.name == "<NULL>") ++unnamed;
      if (!*all && !IsUserTable(o)) continue;
      if (json != nullptr) {
        json->BeginObject();
        json->Key("name");
        json->String(o.name);
        json->Key("type");
        json->String(type);
        json->Key("id");
        json->Int(o.id);
        json->EndObject();
        continue;
      }
      // Escaped as the tsv rows are: a name holding a tab or a line break
      // would split its line.
      AppendTsvField(o.name, out);
      out += '\t';
      AppendTsvField(type, out);
      out += '\t';
      out += std::to_string(o.id);
      out += '\n';
    }
    if (json != nullptr) {
      json->EndArray();
    } else {
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    if (userTables == 0) {
      std::fprintf(stderr, "tables: the catalog scan found no user table (%zu objects)\n",
                   context.store.ObjectRows.size());
      context.exitCode = 1;
    }
    if (unnamed > 0) {
      std::fprintf(stderr, "tables: %lld objects have no name\n", static_cast<long long>(unnamed));
      context.exitCode = 1;
    }
  });
}

}  // namespace kelvaro::cli
