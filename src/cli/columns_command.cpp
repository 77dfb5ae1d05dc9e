// kelvaro-cli columns (--table NAME | --id N) [--skip-free-pages] [--skip-bad-pages] [--version V] PRIMARY [SECONDARY...]
//
// Runs the catalog scan, finds the table by name (exact, case-sensitive; of
// two objects with one name the one stored last) or by object id, and prints
// the column descriptors the data commands would use, one line each:
//   name<TAB>xtype<TAB>length<TAB>xprec<TAB>xscale<TAB>xoffset<TAB>colorder<TAB>bitpos
// A name or id that is not in the catalog, or a table whose descriptors are
// refused: a message on stderr and exit status 1.
//
// With --json: {"command":"columns","table":{"id":5,"name":"Orders"},
// "columns":[{"name":"OrderID","xtype":56,"length":4,"xprec":10,"xscale":0,
// "xoffset":4,"colorder":1,"bitpos":0},...],"damage":{...}} on stdout; the
// table's name is the one asked for, or the catalog's for --id.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "catalog/catalog_lookups.h"
#include "record/system_schemas.h"
#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/damage_output.h"
#include "cli/expert_options.h"
#include "cli/table_lookup.h"

namespace kelvaro::cli {

namespace {

struct ColumnsOptions {
  MountOptions mount;
  std::string table;
  std::optional<int32_t> id;
};

bool HasObjectId(const CatalogStore& store, int32_t id) {
  for (const ObjectRow& o : store.ObjectRows) {
    if (o.id == id) return true;
  }
  return false;
}

// The descriptors as members of the open JSON document.
void AppendColumnsJson(const FoundTable& table, const ColumnDescriptors& columns, JsonWriter& json) {
  json.Key("table");
  json.BeginObject();
  json.Key("id");
  json.Int(table.id);
  json.Key("name");
  json.String(table.name);
  json.EndObject();
  json.Key("columns");
  json.BeginArray();
  for (const ColumnDescriptor& c : columns) {
    json.BeginObject();
    json.Key("name");
    json.String(c.name);
    const std::pair<const char*, int32_t> fields[] = {{"xtype", c.xtype},     {"length", c.length},
                                                      {"xprec", c.xprec},     {"xscale", c.xscale},
                                                      {"xoffset", c.xoffset}, {"colorder", c.colorder},
                                                      {"bitpos", c.bitpos}};
    for (const auto& [key, value] : fields) {
      json.Key(key);
      json.Int(value);
    }
    json.EndObject();
  }
  json.EndArray();
}

void RunColumns(const ColumnsOptions& options, CliContext& context) {
  if (context.json) {
    JsonWriter& json = StartJsonDocument(context);
    json.Key("command");
    json.String("columns");
  }
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  const SqlVersion version = context.shared.SqlVersion;
  int32_t id = 0;
  if (options.id.has_value()) {
    id = *options.id;
    if (!HasObjectId(context.store, id) && !HasBuiltInSchema(version, id)) {
      std::fprintf(stderr, "object id %d is not in the catalog\n", int(id));
      context.exitCode = 1;
      return;
    }
  } else {
    const std::optional<ObjectMatch> match = FindObjectByName(context.store, version, options.table);
    if (!match.has_value()) {
      std::fprintf(stderr, "table \"%s\" is not in the catalog\n", options.table.c_str());
      context.exitCode = 1;
      return;
    }
    id = match->id;
  }
  ColumnDescriptors columns;
  TableShape shape;
  const DescriptorBuild build = BuildColumnDescriptors(id, version, context.store.ColumnRows, columns, shape);
  if (!build.ok) {
    if (!build.refusal.empty()) context.host.ShowMessage(build.refusal);
    context.host.ShowPrompt(DescriptorFailureText(context.tables, id));
    context.exitCode = 1;
    return;
  }
  FoundTable table{id, "", options.table};
  for (const ObjectRow& o : context.store.ObjectRows) {
    if (options.id.has_value() && o.id == id) table.name = o.name;
  }
  WriteColumnNotes(context, table, columns);
  if (context.json) {
    AppendColumnsJson(table, columns, context.document);
    return;
  }
  std::string out;
  for (const ColumnDescriptor& c : columns) {
    out += c.name;
    for (int32_t v : {c.xtype, c.length, c.xprec, c.xscale, c.xoffset, c.colorder, c.bitpos}) {
      out += '\t';
      out += std::to_string(v);
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

void AddColumnsCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<ColumnsOptions>();
  CLI::App* command = app.add_subcommand("columns", "run the catalog scan and list a table's column descriptors");
  AddTableOptions(*command, options->table, options->id, context, [options, &context] { RunColumns(*options, context); });
  AddMountOptions(*command, options->mount);
  AddFreePagesOption(*command, options->mount);
  AddBadPagesOption(*command, options->mount);
}

}  // namespace kelvaro::cli
