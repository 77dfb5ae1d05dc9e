#pragma once
// DataExport: the rows of one table into a target, row by row: a database
// (TargetDatabase) or an INSERT script file (ScriptFile). The callers (the
// window's export command, paging through the result grid, and
// `kelvaro-cli export`, reading a whole table) hand it the rows; it builds
// the statements (insert_statement.h) and counts what happened.
//
// A run: Start, then ExportRow for every row (PageDone after each grid
// page), then Finish. For a database, Start first settles a table of the
// same name already in the target (IfTableExists: refuse the table, append
// to it, or drop it first), then executes the CREATE TABLE (the SQL Server
// statement of the table script; for a SQLite target the same columns in
// SQLite types) and, for a SQL Server, "set identity_insert [T] on"; their
// errors are ignored (with kAppend an existing table is appended to). A
// refused table gets no statement at all and its rows are not written. Once
// "on" was sent, "off" is sent on every way out: Finish, or the destructor
// when a run ends early (a conversion error, a failed page). A SQLite target
// gets its rows in transactions of up to kSqliteBatchRows rows.
//
// Large values: a cell that holds a large-value pointer is fetched through
// the core fetch (ReplaceLobCell) and exported as the value itself, in both
// targets. A value that cannot be fetched is exported as null and traced,
// never another row's value.
//
// A row that the target rejects is traced with message 44 and the statement
// (placeholders as ":p" + column index), counted, and the run goes on.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/insert_statement.h"
#include "export/script_file.h"
#include "export/target_database.h"
#include "localisation/message_table.h"
#include "record/column_descriptor.h"
#include "record/row_sink.h"
#include "schema/schema_model.h"

namespace kelvaro {

class TextConverter;
class TraceLog;
struct LobFetchContext;

inline constexpr int64_t kSqliteBatchRows = 5000;

// The row filter of the database export: `column` is a grid column (0 the
// row number, c + 1 the text of column c); the filter applies when the
// threshold is not exactly "0". Integer mode keeps rows whose value is above
// the threshold (a cell that is no integer counts as 0); date mode keeps rows
// dated at or after it (a cell that is no date counts as 1900-01-01).
struct ExportFilter {
  int column = 1;
  std::string threshold = "0";
  bool dateMode = false;
  bool Active() const { return threshold != "0"; }
};

// A date-time threshold that is not one.
class DateConversionError : public std::runtime_error {
 public:
  explicit DateConversionError(const std::string& text);
};

// What a database export does with a table of the same name that is already
// in the target.
enum class IfTableExists {
  kFail,     // leave it as it is and write nothing into it (totals().refused)
  kAppend,   // add the rows to it (no question asked: the CREATE fails quietly)
  kReplace,  // drop it, then create it anew
};

// "fail", "append", "replace" and back.
std::optional<IfTableExists> ParseIfTableExists(std::string_view text);

// Whether table `name` (as the statements name it, ExportTableName) is in
// the target: SQLite's own table list (names compared without regard to
// case, as SQLite compares them), or object_id in a SQL Server's default
// schema. Nothing when the target cannot answer; `error` then says why.
std::optional<bool> TargetTableExists(TargetDatabase& target, std::string_view name, std::string* error = nullptr);

struct DataExportOptions {
  std::string tableName;     // as the window shows it; trimmed for the statements
  IfTableExists ifExists = IfTableExists::kAppend;
  bool skipCreate = false;   // "only tables with rows" and no rows: no CREATE, no identity statements
  ExportFilter filter;
  bool traceRows = false;    // trace every inserted row (percent + ":" + row)
  // The table's recovered schema, when read: a SQLite target then gets its
  // NOT NULL, keys and foreign keys in the CREATE TABLE and its indexes
  // after the rows (sqlite_schema.h). Not owned; must outlive the run.
  const TableDefinition* schema = nullptr;
};

struct DataExportTotals {
  int64_t rowsWritten = 0;   // inserted, or written to the script
  int64_t rowsRejected = 0;  // the target refused the statement
  int64_t rowsFiltered = 0;  // skipped by the start row or the filter
  int64_t valuesNotFetched = 0;  // large values, binary cells that are no hex, cells that are no plain word: exported as null
  size_t columnsLeftOut = 0; // columns with no export form
  bool identitySent = false;
  bool tableExisted = false; // the target held a table of this name before the run
  bool replaced = false;     // ... and it was dropped (IfTableExists::kReplace)
  bool refused = false;      // nothing written: the table exists (kFail), or it could not be told or dropped
  std::string refusal;       // why, naming the table
  bool writeFailed = false;  // the script file could not be written
  std::string firstError;    // the target's words for the first rejected row
  std::vector<std::string> indexesNotMade;  // SQLite: index statements the target refused, with its words
};

// The records a run uses; the caller owns them.
struct DataExportContext {
  const TextConverter& text;
  TraceLog& trace;
  const MessageTables& messages;
  LobFetchContext* lob = nullptr;  // no fetch without it: pointers export as null
};

class DataExport {
 public:
  DataExport(TargetDatabase& target, const ColumnDescriptors& columns, DataExportOptions options,
             const DataExportContext& context);
  DataExport(ScriptFile& file, const ColumnDescriptors& columns, DataExportOptions options,
             const DataExportContext& context);
  ~DataExport();
  DataExport(const DataExport&) = delete;
  DataExport& operator=(const DataExport&) = delete;

  // The CREATE TABLE and identity statements (database), the first
  // transaction (SQLite). Traces the columns left out.
  void Start();
  // Rows with a grid row number below `row` are skipped (the start row of the
  // first grid page); 0 skips none.
  void SetStartRow(int64_t row) { startRow_ = row; }
  // Exports one row (descriptor order). `gridRow` numbers it for the start
  // row and the trace lines, `percent` is the gauge's value for the trace.
  // False when the row was not written (filtered, rejected, write failed).
  // Throws ConversionError / DateConversionError for a threshold that is not
  // one.
  bool ExportRow(const RowValues& row, int64_t gridRow, int percent = 0);
  // Ends a grid page: commits a SQLite transaction.
  void PageDone();

  // The script file's statements built away from the calling thread, for
  // the export in runs. After Start, with a script file, no filter and no
  // start row, PrepareRow builds the statement of a row that needs no
  // large-value fetch (no exported cell holds a pointer) into `statement`
  // and gives true; any other row gives false and goes through ExportRow.
  // PrepareRow only reads this export: workers may call it at once.
  // ExportPrepared (on the calling thread) then does for such a statement
  // what ExportRow does after the build: the line written and counted.
  bool CanPrepare() const;
  bool PrepareRow(const RowValues& row, InsertStatement& statement) const;
  bool ExportPrepared(std::string_view text, size_t unusable);
  // Identity off (when on was sent), the last commit. Idempotent.
  const DataExportTotals& Finish();

  const DataExportTotals& totals() const { return totals_; }
  ExportTargetKind kind() const { return kind_; }

 private:
  bool Filtered(const RowValues& row, int64_t gridRow) const;
  void FetchLargeValues(int64_t gridRow);
  void BeginBatch();
  void CommitBatch();
  bool SettleExistingTable();

  TargetDatabase* target_ = nullptr;
  ScriptFile* file_ = nullptr;
  const ColumnDescriptors& columns_;
  DataExportOptions options_;
  DataExportContext context_;
  ExportTargetKind kind_;
  std::string name_;  // the table name of the statements
  std::vector<size_t> exported_;
  std::string head_;
  RowValues row_;
  InsertStatement statement_;
  int64_t startRow_ = 0;
  int64_t batchRows_ = 0;
  bool inBatch_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool createdSqliteTable_ = false;
  DataExportTotals totals_;
};

// The row receiver of a whole-table read that exports every table row
// (catalog rows pass by); rows are numbered from 1.
class ExportRowSink final : public RowSink {
 public:
  explicit ExportRowSink(DataExport& exporter) : exporter_(exporter) {}
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override {
    exporter_.ExportRow(values, ++rows_);
  }
  // A row whose statement was prepared (DataExport::PrepareRow).
  void AppendPrepared(std::string_view text, size_t unusable) {
    ++rows_;
    exporter_.ExportPrepared(text, unusable);
  }
  DataExport& exporter() { return exporter_; }
  int64_t rows() const { return rows_; }

 private:
  DataExport& exporter_;
  int64_t rows_ = 0;
};

}  // namespace kelvaro
