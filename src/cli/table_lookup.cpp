/*
 * Resolves which table a table command acts on, and reports the problems met while reading it.
 * AddTableOptions registers --table and --id and wraps the command's work so that it runs only
 * when one of them was given. FindTable then turns that choice into a FoundTable taken from the
 * scanned catalog store. The three Write…Notes functions print advisory lines to stderr unless
 * quiet is set, and they leave the exit status alone. ReportPlanFailure and ReportMissingRows set
 * context.exitCode to 1 when a plan is not ready or when rows are missing.
 */
#include "cli/table_lookup.h"

#include "recovery/row_count_check.h"

#include <cstdio>

#include "catalog/catalog_lookups.h"
#include "catalog/column_gaps.h"
#include "recovery/table_data.h"
#include "record/collation.h"
#include "record/column_descriptors.h"
#include "record/column_types.h"
#include "record/system_schemas.h"

namespace kelvaro::cli {

void AddTableOptions(CLI::App& command, std::string& table, std::optional<int32_t>& id, CliContext& context,
                     std::function<void()> run) {
  CLI::Option* byName = command.add_option("--table", table, "the table's name, exactly as stored");
  CLI::Option* byId = command.add_option("--id", id, "select the table by object id instead");
  // Because excludes makes giving both options a parse error, the callback only has to catch the
  // case where neither was given.
  byName->excludes(byId);
  // The lambda keeps `command` and `context` by reference, so both must outlive the parse that
  // fires it.
  command.callback([&command, byName, byId, &context, run = std::move(run)] {
    if (byName->count() == 0 && byId->count() == 0) {
      std::fprintf(stderr, "%s: give --table NAME or --id N\n", command.get_name().c_str());
      context.exitCode = 1;
      return;
    }
    run();
  });
}

std::optional<FoundTable> FindTable(const CatalogStore& store, SqlVersion sqlVersion,
                                    const std::string& name, const std::optional<int32_t>& id) {
  if (id.has_value()) {
    std::optional<FoundTable> found;
    // The loop never breaks early, so among rows sharing an id the last one wins; two rows with id
    // 5 yield the later row's xtype and name.
    for (const ObjectRow& o : store.ObjectRows) {
      if (o.id == *id) found = FoundTable{o.id, o.xtype, o.name};
    }
    // System tables with a built-in schema are tables even when the object
    // list lacks them.
    if (!found.has_value() && HasBuiltInSchema(sqlVersion, *id)) found = FoundTable{*id, "S", std::to_string(*id)};
    if (!found.has_value()) std::fprintf(stderr, "object id %d is not in the catalog\n", int(*id));
    return found;
  }
  const std::optional<ObjectMatch> match = FindObjectByName(store, sqlVersion, name);
  if (!match.has_value()) {
    std::fprintf(stderr, "table \"%s\" is not in the catalog\n", name.c_str());
    return std::nullopt;
  }
  // The returned name is the caller's text, not a name read from the match.
  return FoundTable{match->id, match->type, name};
}

void WriteColumnNotes(const CliContext& context, const FoundTable& table, const ColumnDescriptors& columns) {
  // Quiet silences these notes only and has no effect on the exit status.
  if (context.quiet) return;
  for (const std::string& note :
       MissingColumnNotes(context.store, context.shared.SqlVersion, table.id, table.name, columns)) {
    std::fprintf(stderr, "kelvaro-cli: %s\n", note.c_str());
  }
}

void WriteUndecodedColumnNotes(const CliContext& context, const FoundTable& table, const ColumnDescriptors& columns) {
  if (context.quiet) return;
  for (const std::string& note : UndecodedColumnNotes(table.name, columns)) {
    std::fprintf(stderr, "kelvaro-cli: %s\n", note.c_str());
  }
}

void WriteCollationNotes(const CliContext& context, const FoundTable& table, const ColumnDescriptors& columns) {
  if (context.quiet) return;
  for (const std::string& note : UnknownCollationNotes(table.name, columns, context.text)) {
    std::fprintf(stderr, "kelvaro-cli: %s\n", note.c_str());
  }
}

bool ReportPlanFailure(const TableReadPlan& plan, const FoundTable& table, CliContext& context) {
  // Only kReady returns true, and every other case breaks to the shared exitCode/false tail,
  // including any status this switch does not list.
  switch (plan.status) {
    case TablePlanStatus::kReady:
      return true;
    case TablePlanStatus::kNotATable:
      std::fprintf(stderr, "\"%s\" (id %d, type \"%s\") is not a table\n", table.name.c_str(), int(table.id),
                   table.type.c_str());
      break;
    case TablePlanStatus::kDescriptorFailed:
      // An empty refusal is skipped, so the host then shows only the prompt.
      if (!plan.refusal.empty()) context.host.ShowMessage(plan.refusal);
      context.host.ShowPrompt(DescriptorFailureText(context.tables, table.id));
      break;
    case TablePlanStatus::kNoRowsets:
      std::fprintf(stderr, "%s\n", NoRowsetsText(table.name, table.id).c_str());
      break;
    case TablePlanStatus::kNoSuchPartition:
      std::fprintf(stderr, "table \"%s\" has %zu partition-list entries\n", table.name.c_str(),
                   plan.partitions.size());
      break;
    case TablePlanStatus::kUnreadableStorage:
      std::fprintf(stderr, "%s\n", plan.refusal.c_str());
      break;
    case TablePlanStatus::kUnknownVersion:
      std::fprintf(stderr, "unknown on-disk version \"%s\"\n", SqlVersionText(context.shared.SqlVersion));
      break;
  }
  context.exitCode = 1;
  return false;
}

bool ReportMissingRows(const TableReadPlan& plan, const FoundTable& table, const TableReadTotals& totals,
                       CliContext& context) {
  // 2000's count can lag: a difference is a note and the status stays.
  if (const std::optional<int64_t> kept2000 = KeptRowCount2000(table.id, context.store, context.shared.SqlVersion)) {
    std::string note = KeptRowsLagNote(table.name, totals.rows, *kept2000);
    if (!note.empty()) context.damage.AddMissingRows(std::move(note));
    return false;
  }
  const std::optional<int64_t> kept = KeptRowCount(plan, context.store, context.shared.SqlVersion);
  // No kept count means there is nothing to compare, so nothing is reported and the exit status is
  // unchanged.
  if (!kept.has_value()) return false;
  std::string text = MissingRowsText(table.name, totals.rows, *kept, totals.pagesParsed);
  // Empty text means the counts agree, so no rows are treated as missing.
  if (text.empty()) return false;
  context.damage.AddMissingRows(std::move(text));
  context.exitCode = 1;
  return true;
}

}  // namespace kelvaro::cli
