/*
 * Runs the window's maintenance commands against the target database one table at a time, calling
 * Announce and then, for most commands, rebuilding the table's descriptors into the shared
 * context.columns and counting its rows before sending any statement. Because columns and shape
 * are overwritten table by table, they hold the last table's descriptors once a walk ends. Most
 * statement failures are traced and the walk goes on. Only a descriptor failure, a failed count in
 * the timestamp trace, or a failed object-id insert ends a command with an outcome other than
 * kDone.
 */
#include "export/maintenance_commands.h"

#include "catalog/catalog_lookups.h"
#include "common/number_forms.h"
#include "export/maintenance_statements.h"

namespace kelvaro {
namespace {

// Builds the descriptors of `table` into context.columns; false (with the
// outcome filled) when that fails or no object has the name.
bool BuildTableDescriptors(const MaintenanceContext& context, const std::string& table, MaintenanceOutcome& outcome) {
  // A name with no object skips the build and reports kDescriptorFailed with id 0 in the message.
  const std::optional<int32_t> id = FindObjectIdByName(context.store, table);
  if (id) {
    const DescriptorBuild build =
        BuildColumnDescriptors(*id, context.sqlVersion, context.store.ColumnRows, context.columns, context.shape);
    if (build.ok) return true;
    // refusal is filled only when the build ran, so a missing name leaves it empty.
    outcome.refusal = build.refusal;
  }
  outcome.kind = MaintenanceOutcome::Kind::kDescriptorFailed;
  outcome.message = DescriptorFailureText(context.messages, id.value_or(0));
  return false;
}

void Announce(const MaintenanceContext& context, const std::string& table) {
  // beforeTable may be empty, so it is tested before the call.
  if (context.beforeTable) context.beforeTable(table);
}

// One table of the copy, after its descriptors and count: everything it
// sends runs in one transaction.
void CopyOneTable(const MaintenanceContext& context, const std::string& table, std::string_view database) {
  TargetDatabase& target = context.target;
  // named serves only the trace lines, as database..table without brackets.
  const std::string named = std::string(database) + ".." + table;
  if (!target.Begin()) {
    WriteTrace(context.trace, "copy table fail: no transaction for " + named);
    return;
  }
  if (!target.Execute(CopyDelete(database, table))) {
    WriteTrace(context.trace, "delete table error1" + named);
    target.Rollback();
    return;
  }
  // Both identity-insert switches are sent without checking their result; the insert-select runs
  // whatever "on" returned, and "off" is sent even after a failed copy.
  target.Execute(IdentityInsertSwitch(database, table, true));
  // The column list comes from the descriptors just built for this table, so source and
  // destination columns are matched by name, in descriptor order.
  const std::string copy = CopyInsertSelect(database, table, BracketedColumnList(context.columns));
  const bool copied = target.Execute(copy);
  if (!copied) WriteTrace(context.trace, "copy table fail:" + copy);
  target.Execute(IdentityInsertSwitch(database, table, false));
  // The commit is tried only after a successful copy; a failed commit is traced and then rolled
  // back, as a failed copy is.
  if (copied && target.Commit()) return;
  if (copied) WriteTrace(context.trace, "copy table fail: commit of " + named);
  target.Rollback();
  WriteTrace(context.trace, "copy table rolled back, " + named + " keeps its rows");
}

}  // namespace

std::optional<int32_t> FindObjectIdByName(const CatalogStore& store, std::string_view name) {
  std::optional<int32_t> id;
  // The loop never breaks, which is what lets the last object with the name win.
  for (const ObjectRow& object : store.ObjectRows) {
    if (object.name == name) id = object.id;
  }
  return id;
}

std::vector<ObjectIdRow> ListObjectIdRows(const CatalogStore& store, SqlVersion sqlVersion) {
  std::vector<ObjectIdRow> rows;
  for (const ObjectRow& object : store.ObjectRows) {
    if (!IsUserTable(object)) continue;
    // For 2000 the object id itself is recorded with auid 0; later versions read both numbers from
    // an allocation unit.
    if (sqlVersion == SqlVersion::k2000) {
      rows.push_back({object.name, 0, object.id});
    } else if (HasRowsets(sqlVersion)) {
      std::vector<int64_t> rowsets;
      AppendObjectRowsets(store, sqlVersion, object.id, rowsets);
      // Skipping here keeps front() from being called on an empty vector.
      if (rowsets.empty()) continue;
      // Only the first rowset's allocation unit is used, its id split into the index and object
      // parts that are recorded.
      const AllocUnitParts parts = SplitAllocUnitId(FindAllocUnit(store, sqlVersion, rowsets.front()));
      rows.push_back({object.name, parts.indexPart, parts.objectPart});
    }
  }
  return rows;
}

MaintenanceOutcome WriteObjectIdTable(TargetDatabase& target, const std::vector<ObjectIdRow>& rows) {
  MaintenanceOutcome outcome;
  target.Execute(kObjectIdTableCreate);
  for (const ObjectIdRow& row : rows) {
    if (!target.Execute(ObjectIdInsert(row.name, row.auid, row.obid))) {
      // Rows inserted before the failure stay in the table, since no transaction wraps the
      // inserts.
      outcome.kind = MaintenanceOutcome::Kind::kInsertFailed;
      outcome.message = "error1";
      return outcome;
    }
  }
  return outcome;
}

MaintenanceOutcome CopyTablesToDatabase(const MaintenanceContext& context, const std::vector<std::string>& tables,
                                        std::string_view database) {
  MaintenanceOutcome outcome;
  for (const std::string& table : tables) {
    Announce(context, table);
    if (!BuildTableDescriptors(context, table, outcome)) return outcome;
    // The count is read in the connected database, not in `database`.
    const std::optional<int64_t> count = context.target.QueryInteger(CountStatement(table), kCountField);
    if (!count) {
      WriteTrace(context.trace, " table not find: " + table);
      continue;
    }
    // An empty source table is skipped, so the destination's rows stay untouched.
    if (*count == 0) continue;
    // CopyOneTable returns nothing, so its failures show only in the trace and the outcome stays
    // kDone.
    CopyOneTable(context, table, database);
  }
  return outcome;
}

MaintenanceOutcome SwitchConstraintsAndTriggers(const MaintenanceContext& context,
                                                const std::vector<std::string>& tables, std::string_view database,
                                                bool enabled) {
  for (const std::string& table : tables) {
    Announce(context, table);
    // A failure moves on to the next table without ending the walk; the outcome is always kDone.
    if (!context.target.Execute(ConstraintSwitch(database, table, enabled))) {
      WriteTrace(context.trace, "alter table error1 " + table);
      continue;
    }
    if (!context.target.Execute(TriggerSwitch(database, table, enabled))) {
      WriteTrace(context.trace, "alter table error2 " + table);
    }
  }
  return {};
}

MaintenanceOutcome TraceTimestampTables(const MaintenanceContext& context, const std::vector<std::string>& tables) {
  MaintenanceOutcome outcome;
  for (const std::string& table : tables) {
    Announce(context, table);
    // A missing name here stops the command at this table; trace lines already written for earlier
    // tables stay.
    if (!BuildTableDescriptors(context, table, outcome)) return outcome;
    std::string error;
    const std::optional<int64_t> count = context.target.QueryInteger(CountStatement(table), kCountField, &error);
    if (!count) {
      outcome.kind = MaintenanceOutcome::Kind::kCountFailed;
      // The driver's own error text is preferred, and the fallback names the table.
      outcome.message = error.empty() ? "the row count of " + table + " could not be read" : error;
      return outcome;
    }
    if (*count == 0) continue;
    for (const ColumnDescriptor& column : context.columns) {
      if (column.xtype == kTimestampTypeCode) WriteTrace(context.trace, "timeamp table : " + table);
    }
  }
  return outcome;
}

}  // namespace kelvaro
