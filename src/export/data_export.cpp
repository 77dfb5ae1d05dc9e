// The data export of one table into a target (see data_export.h).
#include "export/data_export.h"

#include <array>
#include <optional>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "export/insert_statement.h"
#include "export/sqlite_schema.h"
#include "export/table_script.h"
#include "recovery/lob_cells.h"
#include "recovery/lob_fetch.h"
#include "record/value_decoder.h"

namespace kelvaro {

namespace {

// Message number looked up in context_.messages for the trace line of a rejected row; the
// statement's trace text is appended to that message.
constexpr int kRowErrorMessage = 44;

// A date and time as comparable parts: year, month, day, hour, minute,
// second, ten-millionths.
using DateTimeParts = std::array<int64_t, 7>;

// Reads a fixed count of digits at `pos`.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int64_t& value) {
  // Fails when fewer than `count` characters remain or one is not a digit, leaving `pos` where it
  // was. On success `pos` moves past the digits: "2024-…" read at 0 with count 4 gives 2024 and
  // pos 4.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

// "yyyy-mm-dd", optionally followed by " hh:mm", ":ss" and a fraction.
std::optional<DateTimeParts> ParseDateTime(std::string_view text) {
  // Parts that are not given stay 0, so a bare date compares as midnight of that day.
  text = TrimControl(text);
  DateTimeParts parts{};
  size_t pos = 0;
  // Each separator is checked against the end before it is read, and `pos` moves past it whether
  // or not it matches; any mismatch rejects the whole text.
  if (!ReadDigits(text, pos, 4, parts[0]) || pos >= text.size() || text[pos++] != '-' ||
      !ReadDigits(text, pos, 2, parts[1]) || pos >= text.size() || text[pos++] != '-' ||
      !ReadDigits(text, pos, 2, parts[2])) {
    return std::nullopt;
  }
  // Only the ranges 1..12 and 1..31 are checked, not the day against the month's length, so
  // "2023-02-31" is accepted.
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return std::nullopt;
  if (pos == text.size()) return parts;
  if (text[pos++] != ' ' || !ReadDigits(text, pos, 2, parts[3]) || pos >= text.size() || text[pos++] != ':' ||
      !ReadDigits(text, pos, 2, parts[4])) {
    return std::nullopt;
  }
  // Seconds are optional; a fraction is looked for only after seconds.
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadDigits(text, pos, 2, parts[5])) return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      // The fraction becomes ten-millionths: the first digit weighs 1000000, so ".5" gives 5000000
      // and ".1234567" gives 1234567. Digits past the seventh are consumed but add 0 once scale
      // reaches 0.
      int64_t scale = 1000000;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        parts[6] += (text[pos] - '0') * scale;
        scale /= 10;
        ++pos;
      }
    }
  }
  // Anything left over rejects the text, e.g. "2020-01-01 10:00Z" fails on the 'Z'.
  if (pos != text.size() || parts[3] > 23 || parts[4] > 59 || parts[5] > 59) return std::nullopt;
  return parts;
}

// Integer of a cell, 0 when it is not one.
int64_t CellInteger(std::string_view cell) {
  // Any cell StrToInt64 rejects with ConversionError counts as 0 for the integer filter.
  try {
    return StrToInt64(cell);
  } catch (const ConversionError&) {
    return 0;
  }
}

}  // namespace

// Only the exact lowercase words match; "Fail" gives nothing.
std::optional<IfTableExists> ParseIfTableExists(std::string_view text) {
  if (text == "fail") return IfTableExists::kFail;
  if (text == "append") return IfTableExists::kAppend;
  if (text == "replace") return IfTableExists::kReplace;
  return std::nullopt;
}

std::optional<bool> TargetTableExists(TargetDatabase& target, std::string_view name, std::string* error) {
  std::string query;
  // "collate nocase" makes the name match regardless of case.
  if (target.Dialect() == TargetDialect::kSqlite) {
    query = "select count(*) as n from sqlite_master where type = 'table' and name = " + QuoteLiteral(name) +
            " collate nocase";
  } else {
    // object_id with N'U' looks up a user table; the case expression turns its result into 0 or 1
    // in a column named n, the same column the SQLite query returns.
    query = "select case when object_id(" + QuoteLiteral(BracketName(name), true) +
            ", N'U') is null then 0 else 1 end as n";
  }
  // A failed query gives nothing, which SettleExistingTable turns into a refusal of the table.
  const std::optional<int64_t> count = target.QueryInteger(query, "n", error);
  if (!count.has_value()) return std::nullopt;
  return *count > 0;
}

DateConversionError::DateConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid date and time") {}

// Database target: file_ stays null, which the export methods use to tell the two targets apart.
DataExport::DataExport(TargetDatabase& target, const ColumnDescriptors& columns, DataExportOptions options,
                       const DataExportContext& context)
    : target_(&target), columns_(columns), options_(std::move(options)), context_(context),
      kind_(TargetKindOf(target.Dialect())) {}

// Script target: target_ stays null, so Start creates nothing and no transaction is ever begun.
DataExport::DataExport(ScriptFile& file, const ColumnDescriptors& columns, DataExportOptions options,
                       const DataExportContext& context)
    : file_(&file), columns_(columns), options_(std::move(options)), context_(context),
      kind_(ExportTargetKind::kScriptFile) {}

// Finish here commits an open SQLite transaction and sends identity off when a run ends without
// calling it; exceptions are swallowed.
DataExport::~DataExport() {
  try {
    Finish();
  } catch (...) {  // a destructor never throws; the statements are best effort here
  }
}

// ExportRow calls Start for every row; started_ makes all calls after the first do nothing.
void DataExport::Start() {
  if (started_) return;
  started_ = true;
  name_ = ExportTableName(options_.tableName, kind_);
  exported_ = ExportedColumns(columns_, kind_);
  head_ = InsertHead(options_.tableName, columns_, exported_, kind_);
  totals_.columnsLeftOut = columns_.size() - exported_.size();
  // Walks the columns and exported_ together, which assumes exported_ lists column indexes in
  // ascending order: with four columns and exported_ {0, 2}, columns 1 and 3 are traced.
  for (size_t c = 0, e = 0; c < columns_.size(); ++c) {
    if (e < exported_.size() && exported_[e] == c) {
      ++e;
      continue;
    }
    WriteTrace(context_.trace, "export " + BracketName(name_) + ": column " + BracketName(columns_[c].name) +
                                   " of type " + std::to_string(columns_[c].xtype) + " has no export form, left out");
  }
  // Without a database target, or with skipCreate, the existing table is not looked at and no
  // CREATE or identity statement is sent; BeginBatch itself does nothing without a target.
  if (target_ == nullptr || options_.skipCreate) {
    if (kind_ == ExportTargetKind::kSqlite) BeginBatch();
    return;
  }
  // A refused table leaves no transaction open, and ExportRow returns false for every row
  // afterwards.
  if (!SettleExistingTable()) return;
  if (kind_ == ExportTargetKind::kSqlite) {
    // The result is not checked: with kAppend and an existing table the CREATE fails and the rows
    // are still inserted.
    target_->Execute(options_.schema != nullptr
                         ? SqliteSchemaTableStatement(name_, columns_, exported_, *options_.schema)
                         : SqliteTableStatement(name_, columns_, exported_));
    createdSqliteTable_ = true;
    BeginBatch();
    return;
  }
  // A table named "sysobjvalueskpw" gets no identity statement, so identitySent stays false and
  // Finish sends no "off".
  target_->Execute(TableScriptRequest(options_.tableName, columns_));
  if (name_ != "sysobjvalueskpw") {
    target_->Execute(IdentityInsertStatement(name_, true));
    totals_.identitySent = true;
  }
}

bool DataExport::SettleExistingTable() {
  // kAppend asks nothing, so tableExisted stays false even when the table is there.
  if (options_.ifExists == IfTableExists::kAppend) return true;
  std::string error;
  const std::optional<bool> exists = TargetTableExists(*target_, name_, &error);
  if (!exists.has_value()) {
    totals_.refused = true;
    totals_.refusal = "cannot tell whether table " + name_ + " is already in the target" +
                      (error.empty() ? std::string() : ": " + error) + "; nothing written into it";
    return false;
  }
  totals_.tableExisted = *exists;
  if (!*exists) return true;
  if (options_.ifExists == IfTableExists::kFail) {
    totals_.refused = true;
    totals_.refusal = "table " + name_ + " is already in the target; nothing written into it";
    return false;
  }
  // SQL Server's drop is guarded by object_id; the SQLite drop relies on the existence query just
  // made.
  const std::string drop = kind_ == ExportTargetKind::kSqlite
                               ? "drop table " + TargetName(name_, kind_)
                               : "if object_id(" + QuoteLiteral(BracketName(name_), true) + ", N'U') is not null drop table " +
                                     BracketName(name_);
  if (!target_->Execute(drop, &error)) {
    totals_.refused = true;
    totals_.refusal = "table " + name_ + " is already in the target and cannot be dropped" +
                      (error.empty() ? std::string() : ": " + error) + "; nothing written into it";
    return false;
  }
  totals_.replaced = true;
  WriteTrace(context_.trace, "export " + BracketName(name_) + ": the table in the target dropped and made anew");
  return true;
}

// True means skip. The start row comes first; a filter column outside the row leaves the cell
// empty, which then counts as 0 or as 1900-01-01.
bool DataExport::Filtered(const RowValues& row, int64_t gridRow) const {
  if (gridRow < startRow_) return true;
  const ExportFilter& filter = options_.filter;
  if (!filter.Active()) return false;
  std::string cell;
  if (filter.column == 0) {
    cell = std::to_string(gridRow);
  } else if (filter.column > 0 && size_t(filter.column) <= row.size()) {
    cell = row[size_t(filter.column) - 1];
  }
  if (!filter.dateMode) {
    // Filtered when the threshold is at least the value, so threshold "10" skips a cell "10" and
    // keeps "11". The threshold is parsed again for every row.
    const int64_t threshold = StrToInt64(filter.threshold);  // throws ConversionError
    return threshold >= CellInteger(cell);
  }
  // Arrays compare part by part from the year down, which orders the dates chronologically; an
  // equal date is kept, and an unreadable cell is skipped by any threshold after 1900-01-01.
  const std::optional<DateTimeParts> threshold = ParseDateTime(filter.threshold);
  if (!threshold.has_value()) throw DateConversionError(filter.threshold);
  const DateTimeParts value = ParseDateTime(cell).value_or(DateTimeParts{1900, 1, 1, 0, 0, 0, 0});
  return *threshold > value;
}

// Only exported columns are looked at. When there is no lob context or the fetch fails, the cell
// keeps its marker text.
void DataExport::FetchLargeValues(int64_t gridRow) {
  for (size_t c : exported_) {
    std::string& cell = row_[c];
    if (!cell.starts_with(LobMarker)) continue;
    if (context_.lob != nullptr && ReplaceLobCell(columns_[c], cell, *context_.lob, context_.text)) continue;
    // Left as the pointer: the statement builder exports it as null.
    WriteTrace(context_.trace, "export " + BracketName(name_) + " row " + std::to_string(gridRow) + " column " +
                                   BracketName(columns_[c].name) + ": large value not fetched, exported as null");
  }
}

// After a write failure or a refusal every row returns false without being counted. The row is
// copied and padded to the column count with the absent-value text, so the builder can index every
// column; statement_ is scratch reused across rows.
bool DataExport::ExportRow(const RowValues& row, int64_t gridRow, int percent) {
  Start();
  if (totals_.writeFailed || totals_.refused) return false;
  if (Filtered(row, gridRow)) {
    ++totals_.rowsFiltered;
    return false;
  }
  row_.assign(row.begin(), row.end());
  if (row_.size() < columns_.size()) row_.resize(columns_.size(), std::string(kAbsentValueText));
  FetchLargeValues(gridRow);
  BuildInsertStatement(head_, columns_, exported_, row_, kind_, statement_);
  totals_.valuesNotFetched += int64_t(statement_.unusable.size());

  if (file_ != nullptr) {
    if (!file_->WriteLine(statement_.text)) {
      totals_.writeFailed = true;
      return false;
    }
    ++totals_.rowsWritten;
    return true;
  }
  std::string error;
  // Rows whose values the builder kept apart are executed with bound parameters, others as plain
  // text.
  const bool ok = statement_.values.empty() ? target_->Execute(statement_.text, &error)
                                            : target_->ExecuteBound(statement_.text, statement_.values, &error);
  if (!ok) {
    ++totals_.rowsRejected;
    // Only the first rejection's words are kept; an empty error gets a generic one.
    if (totals_.firstError.empty()) totals_.firstError = error.empty() ? "the target refused the row" : error;
    WriteTrace(context_.trace, MessageText(context_.messages, kRowErrorMessage) + statement_.traceText);
    return false;
  }
  ++totals_.rowsWritten;
  if (options_.traceRows) WriteTrace(context_.trace, std::to_string(percent) + ":" + std::to_string(gridRow));
  // inBatch_ is false when Begin failed, so rows are then executed without transactions.
  if (inBatch_ && ++batchRows_ >= kSqliteBatchRows) {
    CommitBatch();
    BeginBatch();
  }
  return true;
}

// startRow_ 1 skips nothing because rows are numbered from 1. started_ is required because head_
// and exported_ are only set by Start.
bool DataExport::CanPrepare() const {
  return started_ && file_ != nullptr && !options_.filter.Active() && startRow_ <= 1;
}

// Const and writing only into the caller's `statement`, so workers can call it concurrently. Cells
// missing from a short row are padded in a local copy, never taken for markers.
bool DataExport::PrepareRow(const RowValues& row, InsertStatement& statement) const {
  if (!CanPrepare()) return false;
  for (size_t c : exported_) {
    if (c < row.size() && row[c].starts_with(LobMarker)) return false;
  }
  if (row.size() >= columns_.size()) {
    BuildInsertStatement(head_, columns_, exported_, row, kind_, statement);
    return true;
  }
  RowValues whole(row.begin(), row.end());
  whole.resize(columns_.size(), std::string(kAbsentValueText));
  BuildInsertStatement(head_, columns_, exported_, whole, kind_, statement);
  return true;
}

// Reached only after PrepareRow succeeded, so Start has run and file_ is set; refused is never set
// for a script file.
bool DataExport::ExportPrepared(std::string_view text, size_t unusable) {
  if (totals_.writeFailed) return false;
  totals_.valuesNotFetched += int64_t(unusable);
  if (!file_->WriteLine(text)) {
    totals_.writeFailed = true;
    return false;
  }
  ++totals_.rowsWritten;
  return true;
}

// With no open transaction (script file, or Begin failed) nothing happens.
void DataExport::PageDone() {
  if (!inBatch_) return;
  CommitBatch();
  BeginBatch();
}

// inBatch_ holds Begin's result; if it fails, CommitBatch later does nothing.
void DataExport::BeginBatch() {
  if (target_ == nullptr || kind_ != ExportTargetKind::kSqlite) return;
  inBatch_ = target_->Begin();
  batchRows_ = 0;
}

void DataExport::CommitBatch() {
  if (!inBatch_) return;
  target_->Commit();
  inBatch_ = false;
}

// Commits first, so the index statements run after the rows are in and outside any transaction;
// identity off follows, then a late write failure of the script file is recorded.
const DataExportTotals& DataExport::Finish() {
  if (finished_) return totals_;
  finished_ = true;
  CommitBatch();
  if (createdSqliteTable_ && options_.schema != nullptr) {
    // The indexes once the rows are in; one that cannot be made (rows the
    // recovery got twice under a unique index) is traced, the rows stay.
    for (const std::string& statement : SqliteIndexStatements(name_, columns_, exported_, *options_.schema)) {
      std::string error;
      if (!target_->Execute(statement, &error)) {
        WriteTrace(context_.trace, "export " + BracketName(name_) + ": " + statement + ": " + error);
        totals_.indexesNotMade.push_back(statement + ": " + error);
      }
    }
  }
  if (target_ != nullptr && totals_.identitySent) target_->Execute(IdentityInsertStatement(name_, false));
  if (file_ != nullptr && file_->failed()) totals_.writeFailed = true;
  return totals_;
}

}  // namespace kelvaro
