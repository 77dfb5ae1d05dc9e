// kelvaro-cli export (--table NAME | --all) [--deleted]
//                    (--sqlite FILE | --script FILE | --odbc "CONNECTION")
//                    [--version V] PRIMARY [SECONDARY...] [--skip-free-pages] [--skip-bad-pages]
//                    [--jobs N] [--no-keys] [--schema]
//
// The data export of the window without its questions (the import-all
// answers): every row of one table, or of every user table (--all), or with
// --deleted the rows deleted from them that still lie in their pages (the
// search mode chosen as `kelvaro-cli deleted` chooses it), into a
// SQLite file, an INSERT script file, or a database over ODBC. The target is
// opened before the catalog scan, so a file that cannot be written or a
// connection that fails ends the run at once (exit status 1, the driver's
// words without the password). A table already in the target database is
// left as it is and named (exit status 1) unless --if-exists says append
// (the rows are added to it) or replace (it is dropped first). Large values are fetched and exported
// whole. One progress line per table goes to stderr ("export: Orders: 830
// rows"), with the rows the target rejected; a closing line sums up the
// run ("export: 13 tables, 3308 rows written, 0 rejected"), and the damage
// summary follows. Rejected rows, unreadable pages and a table not in the catalog
// give exit status 1. With --jobs N (default: the number of cores) above 1
// the pages of each table are parsed on N threads (and, for a script file,
// the statements of rows without large values built there) while the rows
// go into the target on the calling thread in page order, large values
// fetched there: the target gets the same rows in the same order as with
// --jobs 1. A SQLite file also gets each
// table's NOT NULL, primary key, unique constraints and foreign keys, its
// indexes after the rows, and with --all the texts of the views,
// procedures, functions and triggers in kelvaro_modules (sqlite_schema.h);
// what of the schema could not be read is named ("export: schema: ...").
// --schema (with --script) writes the tables' CREATE TABLE with their keys,
// constraints and identity before the rows (each table's rows between "set
// identity_insert [T] on;" and "off;" when it has an identity column), and
// after them a GO, the indexes, the foreign keys and, with --all, the
// modules, so that the file rebuilds the database on a SQL Server.
// Of a SQL Server 2000 file the objects shipped with the server (the table
// dtproperties, the dt_* procedures) are kept too, as they are exported.
// --no-keys leaves keys, NOT NULL and indexes out, so that rows a key would
// refuse (the same row recovered twice from a damaged file) are kept.
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "cli/catalog_options.h"
#include "catalog/catalog_lookups.h"
#include "cli/commands.h"
#include "cli/expert_options.h"
#include "cli/jobs_option.h"
#include "cli/table_lookup.h"
#include "common/number_forms.h"
#include "export/data_export.h"
#include "export/export_run_rows.h"
#include "export/export_summary.h"
#include "export/insert_statement.h"
#include "export/schema_script.h"
#include "export/script_file.h"
#include "export/sqlite_schema.h"
#include "recovery/deleted_rows.h"
#include "recovery/deleted_rows_runs.h"
#include "recovery/lob_fetch.h"
#include "recovery/whole_table_read.h"
#include "schema/schema_reader.h"
#include "target/target_open.h"

namespace kelvaro::cli {

namespace {

struct ExportOptions {
  MountOptions mount;
  std::string table;
  bool all = false;
  bool deleted = false;
  bool noKeys = false;
  bool withSchema = false;
  std::string sqlite;
  std::string script;
  std::string odbc;
  std::string ifExists = "fail";
  int jobs = DefaultJobs();
};


// The target of the run: a database or the script file.
struct ExportTarget {
  std::unique_ptr<TargetDatabase> database;
  ScriptFile script;
};

bool OpenTarget(const ExportOptions& options, ExportTarget& target) {
  std::string error;
  if (!options.script.empty()) {
    if (!target.script.Open(options.script, &error)) {
      std::fprintf(stderr, "export: the script file cannot be written: %s\n", error.c_str());
      return false;
    }
    return true;
  }
  if (!options.sqlite.empty()) {
    target.database = OpenSqliteTarget(options.sqlite, &error);
    if (target.database == nullptr) {
      std::fprintf(stderr, "export: the SQLite file %s cannot be written: %s\n", options.sqlite.c_str(),
                   error.c_str());
      return false;
    }
    return true;
  }
  target.database = OpenOdbcTarget(options.odbc, &error);
  if (target.database == nullptr) {
    std::fprintf(stderr, "export: connection failure: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The tables of the run: the one named, or every user table in catalog order.
std::vector<FoundTable> TablesOf(const ExportOptions& options, CliContext& context) {
  std::vector<FoundTable> tables;
  if (!options.all) {
    std::optional<FoundTable> found = FindTable(context.store, context.shared.SqlVersion, options.table, {});
    if (found.has_value()) tables.push_back(*found);
    return tables;
  }
  std::set<int32_t> seen;
  for (const ObjectRow& o : context.store.ObjectRows) {
    if (!IsUserTable(o) || !seen.insert(o.id).second) continue;
    tables.push_back(FoundTable{o.id, o.xtype, o.name});
  }
  return tables;
}

// Writes a text of LF-ended lines to the script file, each ended CR LF as
// the file's lines are (a module's own CR before its LF is not doubled).
void WriteScriptLines(ScriptFile& file, const std::string& text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    size_t cut = end;
    if (cut > begin && text[cut - 1] == '\r') --cut;
    file.WriteLine(std::string_view(text).substr(begin, cut - begin));
    begin = end + 1;
  }
}

bool HasIdentity(const DatabaseSchema& schema, int32_t tableId) {
  for (const TableDefinition& table : schema.tables) {
    if (table.objectId != tableId) continue;
    for (const ColumnDefinition& column : table.columns) {
      if (column.identity) return true;
    }
  }
  return false;
}

// Exports one table; false when something of it went wrong.
bool ExportTable(const FoundTable& table, const ExportOptions& options, ExportTarget& target,
                 CliContext& context, ExportSummary& summary, const DatabaseSchema* schema) {
  TableReadPlanRequest request;
  request.objectId = table.id;
  request.objectType = table.type;
  const TableReadPlan plan = PlanTableRead(request, context.shared.SqlVersion, context.store);
  if (!ReportPlanFailure(plan, table, context)) {
    ++summary.tablesLeft;
    return false;
  }
  context.run.stepName = table.name;
  WriteColumnNotes(context, table, plan.columns);
  WriteCollationNotes(context, table, plan.columns);

  LobFetchContext fetch{context.files, context.shared, &context.trace, &context.damage};
  const DataExportContext exportContext{context.text, context.trace, context.tables, &fetch};
  DataExportOptions exportOptions;
  exportOptions.tableName = table.name;
  exportOptions.ifExists = ParseIfTableExists(options.ifExists).value_or(IfTableExists::kFail);
  if (schema != nullptr) {
    for (const TableDefinition& definition : schema->tables) {
      if (definition.objectId == table.id) exportOptions.schema = &definition;
    }
  }
  std::optional<DataExport> exporter;
  if (target.database != nullptr) {
    exporter.emplace(*target.database, plan.columns, exportOptions, exportContext);
  } else {
    exporter.emplace(target.script, plan.columns, exportOptions, exportContext);
  }
  exporter->Start();
  if (exporter->totals().refused) {
    std::fprintf(stderr, "export: %s\n", exporter->totals().refusal.c_str());
    if (exporter->totals().tableExisted && options.ifExists == "fail") {
      std::fprintf(stderr, "export: give --if-exists append to add the rows to it, or --if-exists replace to drop it first\n");
    }
    ++summary.tablesLeft;
    return false;
  }
  ExportRowSink sink(*exporter);
  const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                              context.text,  context.tables, context.host, &context.damage};
  int32_t failedPages = 0;
  if (options.deleted) {
    // The deleted rows, and their large values searched for in free space.
    context.shared.RecoveryMode = GridContent::kDeletedRows;
    failedPages = options.jobs > 1 ? ReadDeletedTableRowsInRuns(plan, rows, sink, context.deleted, context.run,
                                                                std::nullopt, {}, options.jobs)
                                         .failedPages
                                   : ReadDeletedTableRows(plan, rows, sink, context.deleted, context.run, std::nullopt)
                                         .failedPages;
  } else {
    context.shared.RecoveryMode = GridContent::kTableData;
    const PageRunOptions pages = PageRunOptionsOf({}, options.mount);
    TableReadTotals totals;
    if (options.jobs > 1) {
      totals = ReadTableRowsInRuns(
          plan, pages, rows, [&] { return std::make_unique<ExportRunRows>(sink, plan.columns); }, context.run,
          options.jobs);
    } else {
      totals = ReadTableRows(plan, pages, rows, sink, context.run);
    }
    failedPages = totals.failedPages;
    // Rows the catalog keeps that the read did not find are told.
    if (ReportMissingRows(plan, table, totals, context)) ++failedPages;
  }
  const DataExportTotals& done = exporter->Finish();
  ++summary.tables;
  summary.rowsWritten += done.rowsWritten;
  summary.rowsRejected += done.rowsRejected;

  std::string line = "export: " + table.name + ": " + std::to_string(done.rowsWritten) +
                     (options.deleted ? " deleted rows" : " rows");
  if (done.rowsRejected > 0) {
    line += ", " + std::to_string(done.rowsRejected) + " rejected by the target (first: " + done.firstError + ")";
    if (exportOptions.schema != nullptr) line += "; --no-keys keeps rows the keys refuse";
  }
  if (done.valuesNotFetched > 0) line += ", " + std::to_string(done.valuesNotFetched) + " large values not fetched (null)";
  if (done.replaced) line += " (the table that was in the target dropped and made anew)";
  if (done.columnsLeftOut > 0) line += ", " + std::to_string(done.columnsLeftOut) + " columns without an export form left out";
  const bool countAlone = done.rowsRejected == 0 && done.valuesNotFetched == 0 && !done.replaced && done.columnsLeftOut == 0;
  if (!context.quiet || !countAlone) std::fprintf(stderr, "%s\n", line.c_str());
  for (const std::string& index : done.indexesNotMade) {
    std::fprintf(stderr, "export: %s: index not made: %s\n", table.name.c_str(), index.c_str());
  }
  return done.rowsRejected == 0 && !done.writeFailed && failedPages == 0;
}

void RunExport(const ExportOptions& options, CliContext& context) {
  const int targets = int(!options.sqlite.empty()) + int(!options.script.empty()) + int(!options.odbc.empty());
  if (options.all == !options.table.empty() || targets != 1) {
    std::fprintf(stderr, "export: give --table NAME or --all, and one of --sqlite FILE, --script FILE, --odbc CONNECTION\n");
    context.exitCode = 1;
    return;
  }
  if (options.withSchema && options.script.empty()) {
    std::fprintf(stderr, "export: --schema goes with --script\n");
    context.exitCode = 1;
    return;
  }
  if (!ParseIfTableExists(options.ifExists).has_value()) {
    std::fprintf(stderr, "export: --if-exists takes fail, append or replace\n");
    context.exitCode = 1;
    return;
  }
  // Qt's SQL drivers are plugins; their loader wants an application object.
  // It lives for the run, longer than the target declared after it.
  int argc = 1;
  char name[] = "kelvaro-cli";
  char* argv[] = {name, nullptr};
  std::optional<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);

  ExportTarget target;
  if (!OpenTarget(options, target)) {
    context.exitCode = 1;
    return;
  }
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  context.skip.skipBadPages = options.mount.skipBadPages;
  const std::vector<FoundTable> tables = TablesOf(options, context);
  if (tables.empty()) {
    if (options.all) std::fprintf(stderr, "export: the catalog scan found no user table\n");
    context.exitCode = 1;
    return;
  }
  // A SQLite file gets the keys, indexes and foreign keys of each table and
  // the texts of the modules. Every table exported keeps its keys, those a
  // 2000 file marks as shipped with the server too.
  std::optional<DatabaseSchema> schema;
  if (!options.sqlite.empty() && !options.deleted && !options.noKeys) {
    const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                                context.text,  context.tables, context.host, &context.damage};
    SchemaReadOptions read;
    read.shippedObjects = true;
    schema = ReadDatabaseSchema(rows, context.store, read);
    for (const std::string& problem : schema->problems) std::fprintf(stderr, "export: schema: %s\n", problem.c_str());
  }
  // The script file's schema: CREATE TABLE before the rows, indexes and
  // foreign keys once every row is in.
  std::set<int32_t> ids;
  for (const FoundTable& table : tables) ids.insert(table.id);
  if (options.withSchema) {
    const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                                context.text,  context.tables, context.host, &context.damage};
    SchemaReadOptions read;
    read.shippedObjects = true;
    schema = ReadDatabaseSchema(rows, context.store, read);
    for (const std::string& problem : schema->problems) std::fprintf(stderr, "export: schema: %s\n", problem.c_str());
    if (!schema->problems.empty()) context.exitCode = 1;
    WriteScriptLines(target.script, SchemaScriptPart(*schema, SchemaPart::kTables, &ids));
  }
  ExportSummary summary;
  for (const FoundTable& table : tables) {
    const bool identity = options.withSchema && HasIdentity(*schema, table.id);
    if (identity) target.script.WriteLine(IdentityInsertStatement(ExportTableName(table.name, ExportTargetKind::kScriptFile), true) + ";");
    if (!ExportTable(table, options, target, context, summary, schema && !options.withSchema ? &*schema : nullptr)) {
      context.exitCode = 1;
    }
    if (identity) target.script.WriteLine(IdentityInsertStatement(ExportTableName(table.name, ExportTargetKind::kScriptFile), false) + ";");
    if (target.script.failed()) {
      std::fprintf(stderr, "export: the script file could not be written\n");
      context.exitCode = 1;
      break;
    }
  }
  if (options.withSchema) {
    target.script.WriteLine("GO");
    WriteScriptLines(target.script, SchemaScriptPart(*schema, SchemaPart::kIndexes, &ids));
    WriteScriptLines(target.script, SchemaScriptPart(*schema, SchemaPart::kForeignKeys, &ids));
    if (options.all) WriteScriptLines(target.script, SchemaScriptPart(*schema, SchemaPart::kModules));
  }
  if (schema.has_value() && options.all && !schema->modules.empty() && target.database != nullptr) {
    std::string error;
    if (!WriteSqliteModules(*target.database, schema->modules, &error)) {
      std::fprintf(stderr, "export: the views, procedures, functions and triggers could not be written to %s: %s\n",
                   kSqliteModulesTable, error.c_str());
      context.exitCode = 1;
    } else {
      std::fprintf(stderr, "export: %zu views, procedures, functions and triggers written to %s\n",
                   schema->modules.size(), kSqliteModulesTable);
    }
  }
  context.host.EndProgress();
  if (target.script.IsOpen() && !target.script.Close()) {
    std::fprintf(stderr, "export: the script file could not be written\n");
    context.exitCode = 1;
  }
  const std::string closing = "export: " + ExportSummaryText(summary, options.deleted ? "deleted rows" : "rows");
  std::fprintf(stderr, "%s\n", closing.c_str());
}

}  // namespace

void AddExportCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command =
      app.add_subcommand("export", "export the rows of a table (or of every user table) into a SQLite file, an INSERT script or a database over ODBC");
  command->add_option("--table", options->table, "the table's name, exactly as stored");
  command->add_flag("--all", options->all, "every user table");
  command->add_flag("--deleted", options->deleted, "the deleted rows of the table instead of its rows");
  command->add_flag("--schema", options->withSchema,
                    "--script: the tables' CREATE TABLE with their keys and constraints before the rows, their "
                    "indexes and foreign keys after them (with --all also the views, procedures, functions and "
                    "triggers), in batches ended by GO");
  command->add_flag("--no-keys", options->noKeys,
                    "SQLite: create the tables without keys, NOT NULL or indexes, so that rows the keys would refuse "
                    "(a damaged file's repeated rows) are kept");
  command->add_option("--sqlite", options->sqlite, "a SQLite file (created when missing)");
  command->add_option("--script", options->script, "a text file of INSERT statements (overwritten)");
  command->add_option("--odbc", options->odbc, "an ODBC connection string");
  command->add_option("--if-exists", options->ifExists,
                      "a table of the same name already in the target database: fail (the default: it is left "
                      "as it is and the run ends with status 1), append (the rows are added to it) or replace "
                      "(it is dropped and made anew)");
  AddMountOptions(*command, options->mount);
  AddFreePagesOption(*command, options->mount);
  AddBadPagesOption(*command, options->mount);
  AddJobsOption(*command, options->jobs);
  command->callback([options, &context] {
    options->mount.jobs = options->jobs;
    RunExport(*options, context);
  });
}

}  // namespace kelvaro::cli
