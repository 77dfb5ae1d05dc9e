#pragma once
// The statements of the data export, as pure functions of the columns and
// the cell texts of one row.
//
// Three kinds of target take different statements:
//  - the script file: "insert into [T]([a],[b]) values (1,'x');", every value
//    a literal: numbers and 0x binary as the cell shows them, character
//    values between single quotes (N'...' for nchar, nvarchar and ntext),
//    dates and times quoted in the program's text forms;
//  - a SQL Server: " insert into [T]([a],[b]) values (1,?)", numbers, dates
//    and fixed binary as literals, the character and variable binary values
//    bound to "?" placeholders in column order;
//  - a SQLite file: the same head, every value bound (integers and floats as
//    their texts, which the INTEGER and REAL columns take as numbers;
//    dates and times as text; decimal, numeric, money and smallmoney as
//    text with every place of their scale ("10.50" for a decimal(5,2),
//    "32.3800" for money), since a TEXT column keeps what it is given; binary
//    as bytes).
// Identifiers are written [name] with "]" doubled, every quoted literal
// doubles "'", and a value written as it stands (a number, 0x binary) must be
// one plain word (letters, digits, ".", "+", "-"; otherwise it is null and
// listed unusable), so no name or value read from a data file can end a
// statement early.
//
// NULL: the cell "<NULL>" is null for every type; an empty cell is '' for
// the character types and null for the others. In-row binary cells
// ("0x" + hex) are bound as the bytes they name. Each type's forms are those
// of the table of column types (record/column_types.h); a column with no
// export form there (xml, the CLR types but hierarchyid, a code no type has)
// is left out of both the column list and the values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/target_database.h"
#include "record/column_descriptor.h"
#include "record/row_sink.h"

namespace kelvaro {

enum class ExportTargetKind { kScriptFile, kSqlServer, kSqlite };

inline ExportTargetKind TargetKindOf(TargetDialect dialect) {
  return dialect == TargetDialect::kSqlite ? ExportTargetKind::kSqlite : ExportTargetKind::kSqlServer;
}

// How one column's value reaches the target.
enum class ValueForm {
  kOmit,          // no export form: left out of the column list and the values
  kVerbatim,      // the cell text as it stands (numbers, 0x binary in T-SQL)
  kQuoted,        // '...' with "'" doubled
  kNQuoted,       // N'...' with "'" doubled
  kParamString,   // bound as a string
  kParamText,     // bound as text (memo)
  kParamBinary,   // bound as the bytes of the 0x hex text
};

ValueForm ExportValueForm(const ColumnDescriptor& column, ExportTargetKind kind);

// True for the character types whose empty cell is exported as ''.
bool IsCharacterType(int32_t xtype);

// "'" + text with every "'" doubled + "'"; with `national`, N'...'.
std::string QuoteLiteral(std::string_view text, bool national = false);

// The bytes of a "0x" + hex text (upper or lower case); nothing when the text
// is not one.
std::optional<std::vector<uint8_t>> DecodeHexCell(std::string_view cell);

// A number's text with its fraction filled with zeros to `scale` places
// ("10.5", 2 -> "10.50"; "14", 4 -> "14.0000"); a text with more places, a
// scale of 0 or a text that is not a plain number comes back as it stands.
std::string ScaledNumberText(std::string_view cell, int scale);

// The columns that are exported, in descriptor order (indexes into columns).
std::vector<size_t> ExportedColumns(const ColumnDescriptors& columns, ExportTargetKind kind);

// An identifier as the target reads it: SQLite takes "..." with " doubled
// (it refuses [..] around a name holding ]); SQL Server and the script file
// [..] with ] doubled.
std::string TargetName(std::string_view name, ExportTargetKind kind);

// ColumnList: "[a],[b]" of the exported columns; for a SQLite target
// "\"a\",\"b\"" (each target quotes names in its own way).
std::string ColumnList(const ColumnDescriptors& columns, const std::vector<size_t>& exported,
                       ExportTargetKind kind = ExportTargetKind::kSqlServer);

// The table name the statements use: trimmed of codes 0..32; "sysobjvalues"
// becomes "sysobjvalueskpw" in the database targets.
std::string ExportTableName(std::string_view tableName, ExportTargetKind kind);

// "insert into [T](ColumnList) values (" (script file) or
// " insert into [T](ColumnList) values (" (databases; "T" quoted as SQLite
// quotes names for a SQLite target). datetime and smalldatetime literals are
// written in ISO 8601 with a "T" ('1996-07-04T00:00:00.000'), which every
// date format setting of a server reads the same way.
std::string InsertHead(std::string_view tableName, const ColumnDescriptors& columns,
                       const std::vector<size_t>& exported, ExportTargetKind kind);

// "set identity_insert [T] on" / " off".
std::string IdentityInsertStatement(std::string_view tableName, bool on);

// The SQLite CREATE TABLE of the exported columns:
// "create table \"T\"( \"a\" INTEGER null,\"b\" TEXT null)".
std::string SqliteTableStatement(std::string_view tableName, const ColumnDescriptors& columns,
                                 const std::vector<size_t>& exported);
// The SQLite type of a column: INTEGER, REAL, TEXT or BLOB.
std::string_view SqliteColumnType(const ColumnDescriptor& column);

// One row's statement. `text` is the statement as executed ("?" placeholders,
// ";" at the end in the script file); `traceText` names the placeholders
// ":p" + column index, as the trace line of a rejected row shows them.
struct InsertStatement {
  std::string text;
  std::string traceText;
  std::vector<BoundValue> values;
  // Columns whose cell could not be turned into its value (a binary cell that
  // is not 0x hex, a large value not fetched, a cell written as it stands
  // that is no plain word): exported as null.
  std::vector<size_t> unusable;
};

// Builds the statement of one row from `head` (InsertHead) and the row's cell
// texts (descriptor order). The cells must already carry the large values
// (see data_export.h); a cell still holding a large-value pointer is
// exported as null and listed in `unusable`.
void BuildInsertStatement(std::string_view head, const ColumnDescriptors& columns,
                          const std::vector<size_t>& exported, const RowValues& row, ExportTargetKind kind,
                          InsertStatement& out);

}  // namespace kelvaro
