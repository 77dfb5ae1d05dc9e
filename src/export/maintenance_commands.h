#pragma once
// The maintenance commands of the main window that act on the connected
// target database, table by table, without windows: the object-id table
// "kpwobinfo1", the copy of tables into another database, the switch of
// constraint checks and triggers, and the trace of the tables with
// timestamp columns. The window picks the tables (the tree from the selected
// node on), asks for the database name and shows the outcome; everything
// sent to the target and written to the trace is decided here.
//
// Statements are sent one at a time, in the forms of
// maintenance_statements.h. What a statement's failure does is each
// command's own rule (see the functions). A table name is found in the
// object list by exact name, the last entry of that name winning; its
// column descriptors are built into the program's descriptors, as a table
// read would build them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"
#include "common/sql_version.h"
#include "common/trace_log.h"
#include "export/target_database.h"
#include "localisation/message_table.h"
#include "record/column_descriptors.h"
#include "record/column_types.h"

namespace kelvaro {

// Message 71 "success": the box at the end of the copy into another database.
inline constexpr int kMessageCopySuccess = 71;
// Type code of a timestamp (rowversion) column.
inline constexpr int32_t kTimestampTypeCode = kTypeTimestamp;

struct MaintenanceContext {
  TargetDatabase& target;
  TraceLog& trace;
  const MessageTables& messages;
  const CatalogStore& store;
  SqlVersion sqlVersion;
  ColumnDescriptors& columns;  // the descriptors in force, rebuilt per table
  TableShape& shape;
  // Runs before each table of a walk, with its name (the window lets its
  // pending messages through and shows the name). May be empty.
  std::function<void(const std::string& table)> beforeTable;
};

// How a command ended. kDone also when single statements failed and were
// traced; the other kinds end the command with `message` in a box
// (kCountFailed: the driver's words in the error box; kDescriptorFailed:
// `refusal`, when not empty, then `message`).
struct MaintenanceOutcome {
  enum class Kind { kDone, kDescriptorFailed, kCountFailed, kInsertFailed };
  Kind kind = Kind::kDone;
  std::string refusal;
  std::string message;
};

// The id of the last object named `name` (exact bytes); nullopt when none.
std::optional<int32_t> FindObjectIdByName(const CatalogStore& store, std::string_view name);

// One row of the object-id table: a user table's name and the two numbers
// its data pages carry in their headers.
struct ObjectIdRow {
  std::string name;
  int32_t auid = 0;  // index part (2005/2008), 0 for 2000
  int32_t obid = 0;  // object part (2005/2008), the object id for 2000
};
// Every user table (trimmed type "U") of the object list, in list order.
// 2000: auid 0, obid the object id. 2005 and 2008: the first rowset of the
// object (index-id order), its allocation unit split into its parts; an
// object without a rowset is left out. Nothing for an unknown version.
std::vector<ObjectIdRow> ListObjectIdRows(const CatalogStore& store, SqlVersion sqlVersion);
// Creates "kpwobinfo1" (a failure, the table being there from an earlier
// run, is ignored) and inserts `rows`; the first insert that fails ends it
// with kInsertFailed and "error1".
MaintenanceOutcome WriteObjectIdTable(TargetDatabase& target, const std::vector<ObjectIdRow>& rows);

// Copies the rows of each of `tables` from the connected database into the
// table of the same name of `database`. Per table: its descriptors (a
// failure ends the command), its row count (a failed count is traced
// " table not find: " + T and the table skipped; an empty table is
// skipped untouched); then, in one transaction, the delete of the
// destination's rows, identity insert on, the insert-select, identity
// insert off. A failed delete is traced "delete table error1" + D + ".." + T,
// a failed insert-select "copy table fail:" + the statement; either rolls the
// transaction back, so the destination keeps its rows. A target that starts
// no transaction gets nothing deleted. The window then says message 71.
MaintenanceOutcome CopyTablesToDatabase(const MaintenanceContext& context, const std::vector<std::string>& tables,
                                        std::string_view database);

// Switches the constraint checks and then the triggers of each of `tables`
// of `database` on (`enabled`) or off. A failed constraint statement is
// traced "alter table error1 " + T and the table's trigger statement not
// sent; a failed trigger statement is traced "alter table error2 " + T.
MaintenanceOutcome SwitchConstraintsAndTriggers(const MaintenanceContext& context,
                                                const std::vector<std::string>& tables, std::string_view database,
                                                bool enabled);

// Traces "timeamp table : " + T once per timestamp column of each of
// `tables` that holds rows in the connected database. A descriptor failure
// or a failed count ends the command.
MaintenanceOutcome TraceTimestampTables(const MaintenanceContext& context, const std::vector<std::string>& tables);

}  // namespace kelvaro
