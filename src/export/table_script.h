#pragma once
// The table script: the CREATE TABLE statement of the table whose columns are
// described by a ColumnDescriptors list.
//
// Two forms come from the same column texts:
//  - file form (command "5 export table script"): a head line, one line per
//    column (all but the last ending in ","), and a closing ")" line;
//  - request form (the data export asks for it through
//    SharedValues::TableScriptText): the same statement on one line, with
//    timestamp columns as binary(8) and the table "sysobjvalues" renamed to
//    "sysobjvalueskpw".
// Every column is declared nullable; no key, identity, default or collation is
// written. Names are written between "[" and "]", with every "]" inside a
// name doubled, so that a name read from a data file always stays one
// identifier. Every type code gets a type that SQL Server accepts and that
// holds the column's bytes, also when the catalog row carries a length,
// precision or scale out of range (see docs/formats/table-script.md).
//
// Everything here is a pure function of its inputs except
// WriteTableScriptFile, which only writes the file it is given.

#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"
#include "common/shared_values.h"

namespace kelvaro {

// The marker that the data export stores in SharedValues::TableScriptText to
// ask the table script command for the statement instead of a file.
inline constexpr std::string_view kTableScriptRequestMarker = "frombutton3";

enum class TableScriptMode {
  kFile,     // "5 export table script" writing a file
  kRequest,  // the statement handed back to the data export
};

// name between "[" and "]", every "]" inside it doubled: a]b -> [a]]b].
std::string BracketName(std::string_view name);

// The type part of one column, e.g. "int", "varchar(50)", "nvarchar(max)".
// Never empty; never a type SQL Server rejects.
std::string ColumnTypeText(const ColumnDescriptor& column, TableScriptMode mode);

// One column of the statement: BracketName(name) + " " + type + " null".
std::string ColumnScriptText(const ColumnDescriptor& column, TableScriptMode mode);

// File form. The table name is trimmed of characters with codes 0 to 32.
// Lines, without line ends: "create table [T]( " (note the trailing blank),
// then one line per column with "," after all but the last, then ")".
std::vector<std::string> TableScriptLines(const std::string& tableName,
                                          const ColumnDescriptors& columns);

// Request form, one line: "create table [T]( " + columns joined by "," + ")".
// When the trimmed table name is exactly "sysobjvalues" (case-sensitive) the
// table is named "sysobjvalueskpw".
std::string TableScriptRequest(const std::string& tableName,
                               const ColumnDescriptors& columns);

// Creates (or overwrites) the file at exactly `path` (no extension added) and
// writes each line followed by CR LF, bytes as held (the system code page).
// Returns false when the file cannot be created or written, with a reason in
// *error when error is not null; lines already written stay in the file.
bool WriteTableScriptFile(const std::string& path,
                          const std::vector<std::string>& lines,
                          std::string* error = nullptr);

// The mode of the table script command, from TableScriptText.
TableScriptMode TableScriptModeOf(const SharedValues& values);

// The request side of the table script command (Button5). When
// values.TableScriptText holds the request marker, replaces it with
// TableScriptRequest(tableName, columns) and returns true: the command is done,
// no dialog, no file. Otherwise leaves TableScriptText untouched and returns
// false: the caller asks for a file and writes TableScriptLines to it.
bool ServeTableScriptRequest(SharedValues& values, const std::string& tableName,
                             const ColumnDescriptors& columns);

}  // namespace kelvaro
