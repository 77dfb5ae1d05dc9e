#pragma once
// The column types: one table of every type code (xtype) this program knows,
// and what each part of the program needs of a type.
//
// A row gives a type's code and SQL Server name, whether its values lie in
// the fixed part of a record or among the variable-length columns, its length
// rules, the oldest on-disk layout that has it, the text the value decoder
// makes of it, whether a value can be kept off the row (and how its pointer is
// walked), its CREATE TABLE form, its SQLite column type and how its values go
// into T-SQL statements. Everything that asks "what kind of type is this?"
// reads this table: the record layout (TypeClassOf), the shape values and the
// 2008 refusals (column_descriptors), the table script, the export's
// statements and SQLite columns, the large-value fetch, the grid. The value
// decoder and the csv/tsv row writer keep their own switches for speed, on
// the named codes below; column_types_test and row_text_direct_test hold
// them to this table.
//
// Code 240 is every CLR type: SQL Server tells them apart by the user type
// (xusertype). The three built into the server (hierarchyid, geometry,
// geography) have rows of their own; a row with user type 0 stands for every
// other one (a CLR type of the database's own assemblies). The rows of one
// code agree on what a code alone decides (storage, text encoding; a
// code's large values are those of its rows that keep any, LargeValueOfCode);
// ColumnTypeOf picks the row of a column.
//
// Byte layouts of the values: docs/formats/values.md; the script forms:
// docs/formats/table-script.md.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_version.h"
#include "record/column_descriptor.h"

namespace kelvaro {

// Type codes (xtype; system_type_id in sys.types).
inline constexpr int32_t kTypeImage = 34;
inline constexpr int32_t kTypeText = 35;
inline constexpr int32_t kTypeUniqueIdentifier = 36;
inline constexpr int32_t kTypeDate = 40;
inline constexpr int32_t kTypeTime = 41;
inline constexpr int32_t kTypeDateTime2 = 42;
inline constexpr int32_t kTypeDateTimeOffset = 43;
inline constexpr int32_t kTypeTinyInt = 48;
inline constexpr int32_t kTypeSmallInt = 52;
inline constexpr int32_t kTypeInt = 56;
inline constexpr int32_t kTypeSmallDateTime = 58;
inline constexpr int32_t kTypeReal = 59;
inline constexpr int32_t kTypeMoney = 60;
inline constexpr int32_t kTypeDateTime = 61;
inline constexpr int32_t kTypeFloat = 62;
inline constexpr int32_t kTypeSqlVariant = 98;
inline constexpr int32_t kTypeNText = 99;
inline constexpr int32_t kTypeBit = 104;
inline constexpr int32_t kTypeDecimal = 106;
inline constexpr int32_t kTypeNumeric = 108;
inline constexpr int32_t kTypeSmallMoney = 122;
inline constexpr int32_t kTypeBigInt = 127;
inline constexpr int32_t kTypeVarBinary = 165;
inline constexpr int32_t kTypeVarChar = 167;
inline constexpr int32_t kTypeBinary = 173;
inline constexpr int32_t kTypeChar = 175;
inline constexpr int32_t kTypeTimestamp = 189;
inline constexpr int32_t kTypeNVarChar = 231;
inline constexpr int32_t kTypeNChar = 239;
inline constexpr int32_t kTypeClr = 240;
inline constexpr int32_t kTypeXml = 241;

// User types (xusertype) of the CLR types built into the server.
inline constexpr int32_t kUserTypeHierarchyId = 128;
inline constexpr int32_t kUserTypeGeometry = 129;
inline constexpr int32_t kUserTypeGeography = 130;

// The texts with which the 2008 layout refuses a table (see column_descriptors.h).
inline constexpr std::string_view kRefusalSqlVariant = "this version not support for sql_variant type";
inline constexpr std::string_view kRefusalType240 = "this version not support for data type :240";

// Where a column's values lie in a record.
enum class TypeStorage : uint8_t {
  kFixed,     // in the fixed part, at xoffset, `length` bytes
  kVariable,  // among the variable-length columns, number |xoffset|
};

// The text the value decoder makes of a stored value (docs/formats/values.md).
enum class ValueText : uint8_t {
  kInteger,    // decimal digits
  kBit,        // "1" or "0"
  kFloat,      // the general number form
  kMoney,      // the money form
  kDecimal,    // the digits with the point placed by the scale
  kDateTime,   // the date and time forms
  kHex,        // "0x" and the bytes
  kText,       // 8-bit text of the data code page
  kUtf16,      // UTF-16LE text
  kUndecoded,  // not decoded yet: "0x" and the stored bytes, and a note per column
};

// How a value kept off the row is reached from its pointer (the decoder then
// writes LobMarker and the pointer bytes); kNone: the value always lies in
// the row, and the decoder takes the bytes as they are, whatever the complex
// flag of the end offset says.
enum class LargeValue : uint8_t {
  kNone,
  kTextPointer,  // text, ntext, image: a 16-byte text pointer to a root record
  kMaxRoot,      // the max types: an in-row root or a row-overflow pointer
};

// The form of the type in CREATE TABLE (export/table_script.h).
enum class ScriptForm : uint8_t {
  kName,        // the name alone: "int"
  kFraction,    // name(s), s the fraction digits 0..7 (7 when out of range)
  kPrecision,   // name(p,s): decimal and numeric
  kSized,       // name(n), n the length (in characters when the length counts
                // UTF-16 bytes); a length out of range: wideName(max)
  kRowVersion,  // the name in the script file; binary(8) in a target database
  kBytes,       // varbinary(max), which holds the column's bytes (the CLR
                // types but hierarchyid)
};

// The SQLite column type of the export (empty: the column is left out).
enum class SqliteAffinity : uint8_t { kNone, kInteger, kReal, kText, kBlob };

// How a value goes into T-SQL: as a literal in the script file, and in a
// statement run on a SQL Server either the same literal or bound to a "?".
enum class LiteralForm : uint8_t {
  kNone,      // no export form: the column is left out
  kVerbatim,  // the cell text as it stands (numbers, 0x binary)
  kQuoted,    // '...'
  kNQuoted,   // N'...'
};
enum class BoundForm : uint8_t {
  kLiteral,  // the literal of the script file
  kString,   // bound as a string
  kText,     // bound as text (memo)
  kBinary,   // bound as the bytes of the 0x text
};

struct ColumnType {
  int32_t code;
  int32_t userType;  // code 240: the CLR type's user type, 0 in the row for every other one; 0 for other codes
  std::string_view name;
  TypeStorage storage;
  // Length rules: every value takes `fixedBytes` bytes (0: the column's
  // length says, by its declared size, precision or scale); a length of -1
  // means (max); the length counts bytes of UTF-16 text (two per character).
  int32_t fixedBytes;
  bool maxLength;
  bool utf16Length;
  SqlVersion since;  // the oldest on-disk layout that has the type
  ValueText text;
  LargeValue large;
  ScriptForm script;
  std::string_view wideName;  // kSized: the type a length out of range becomes, as (max)
  SqliteAffinity sqlite;
  LiteralForm literal;
  BoundForm bound;
  // The 2008 layout refuses a table with a column of the type, with this text.
  std::string_view refusal2008;
};

namespace column_types_detail {
using S = TypeStorage;
using T = ValueText;
using L = LargeValue;
using F = ScriptForm;
using Q = SqliteAffinity;
using Lit = LiteralForm;
using B = BoundForm;
using V = SqlVersion;

// Every type, by code; the CLR rows by user type, the catch-all last.
// Per row: code, user type, name; storage, fixed bytes, (max), UTF-16
// length, since; decoder text, large values; script form, wide name;
// SQLite; literal, bound; 2008 refusal.
inline constexpr ColumnType kTable[] = {
    {kTypeImage, 0, "image",
     S::kVariable, 0, false, false, V::k2000, T::kHex, L::kTextPointer,
     F::kName, "", Q::kBlob, Lit::kVerbatim, B::kBinary, ""},
    {kTypeText, 0, "text",
     S::kVariable, 0, false, false, V::k2000, T::kText, L::kTextPointer,
     F::kName, "", Q::kText, Lit::kQuoted, B::kText, ""},
    {kTypeUniqueIdentifier, 0, "uniqueidentifier",
     S::kFixed, 16, false, false, V::k2000, T::kHex, L::kNone,
     F::kName, "", Q::kBlob, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeDate, 0, "date",
     S::kFixed, 3, false, false, V::k2008, T::kDateTime, L::kNone,
     F::kName, "", Q::kText, Lit::kQuoted, B::kLiteral, ""},
    // time, datetime2, datetimeoffset: 3 to 5 bytes of time by the scale,
    // then 3 of date, then 2 of offset.
    {kTypeTime, 0, "time",
     S::kFixed, 0, false, false, V::k2008, T::kDateTime, L::kNone,
     F::kFraction, "", Q::kText, Lit::kQuoted, B::kLiteral, ""},
    {kTypeDateTime2, 0, "datetime2",
     S::kFixed, 0, false, false, V::k2008, T::kDateTime, L::kNone,
     F::kFraction, "", Q::kText, Lit::kQuoted, B::kLiteral, ""},
    {kTypeDateTimeOffset, 0, "datetimeoffset",
     S::kFixed, 0, false, false, V::k2008, T::kDateTime, L::kNone,
     F::kFraction, "", Q::kText, Lit::kQuoted, B::kLiteral, ""},
    {kTypeTinyInt, 0, "tinyint",
     S::kFixed, 1, false, false, V::k2000, T::kInteger, L::kNone,
     F::kName, "", Q::kInteger, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeSmallInt, 0, "smallint",
     S::kFixed, 2, false, false, V::k2000, T::kInteger, L::kNone,
     F::kName, "", Q::kInteger, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeInt, 0, "int",
     S::kFixed, 4, false, false, V::k2000, T::kInteger, L::kNone,
     F::kName, "", Q::kInteger, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeSmallDateTime, 0, "smalldatetime",
     S::kFixed, 4, false, false, V::k2000, T::kDateTime, L::kNone,
     F::kName, "", Q::kText, Lit::kQuoted, B::kLiteral, ""},
    {kTypeReal, 0, "real",
     S::kFixed, 4, false, false, V::k2000, T::kFloat, L::kNone,
     F::kName, "", Q::kReal, Lit::kVerbatim, B::kLiteral, ""},
    // Exact numbers keep their text in SQLite.
    {kTypeMoney, 0, "money",
     S::kFixed, 8, false, false, V::k2000, T::kMoney, L::kNone,
     F::kName, "", Q::kText, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeDateTime, 0, "datetime",
     S::kFixed, 8, false, false, V::k2000, T::kDateTime, L::kNone,
     F::kName, "", Q::kText, Lit::kQuoted, B::kLiteral, ""},
    {kTypeFloat, 0, "float",
     S::kFixed, 8, false, false, V::k2000, T::kFloat, L::kNone,
     F::kName, "", Q::kReal, Lit::kVerbatim, B::kLiteral, ""},
    // A sql_variant value carries its own type in its first bytes: it is
    // written as its bytes, quoted as a string in T-SQL.
    {kTypeSqlVariant, 0, "sql_variant",
     S::kVariable, 0, false, false, V::k2000, T::kHex, L::kNone,
     F::kName, "", Q::kBlob, Lit::kQuoted, B::kString, kRefusalSqlVariant},
    {kTypeNText, 0, "ntext",
     S::kVariable, 0, false, true, V::k2000, T::kUtf16, L::kTextPointer,
     F::kName, "", Q::kText, Lit::kNQuoted, B::kText, ""},
    // Up to 8 bit columns share one byte, each its own bit (bitpos).
    {kTypeBit, 0, "bit",
     S::kFixed, 1, false, false, V::k2000, T::kBit, L::kNone,
     F::kName, "", Q::kInteger, Lit::kVerbatim, B::kLiteral, ""},
    // decimal, numeric: 5, 9, 13 or 17 bytes by the precision.
    {kTypeDecimal, 0, "decimal",
     S::kFixed, 0, false, false, V::k2000, T::kDecimal, L::kNone,
     F::kPrecision, "", Q::kText, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeNumeric, 0, "numeric",
     S::kFixed, 0, false, false, V::k2000, T::kDecimal, L::kNone,
     F::kPrecision, "", Q::kText, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeSmallMoney, 0, "smallmoney",
     S::kFixed, 4, false, false, V::k2000, T::kMoney, L::kNone,
     F::kName, "", Q::kText, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeBigInt, 0, "bigint",
     S::kFixed, 8, false, false, V::k2000, T::kInteger, L::kNone,
     F::kName, "", Q::kInteger, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeVarBinary, 0, "varbinary",
     S::kVariable, 0, true, false, V::k2000, T::kHex, L::kMaxRoot,
     F::kSized, "varbinary", Q::kBlob, Lit::kVerbatim, B::kBinary, ""},
    {kTypeVarChar, 0, "varchar",
     S::kVariable, 0, true, false, V::k2000, T::kText, L::kMaxRoot,
     F::kSized, "varchar", Q::kText, Lit::kQuoted, B::kText, ""},
    {kTypeBinary, 0, "binary",
     S::kFixed, 0, false, false, V::k2000, T::kHex, L::kNone,
     F::kSized, "varbinary", Q::kBlob, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeChar, 0, "char",
     S::kFixed, 0, false, false, V::k2000, T::kText, L::kNone,
     F::kSized, "varchar", Q::kText, Lit::kQuoted, B::kString, ""},
    // The row version (rowversion is its other name).
    {kTypeTimestamp, 0, "timestamp",
     S::kFixed, 8, false, false, V::k2000, T::kHex, L::kNone,
     F::kRowVersion, "", Q::kBlob, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeNVarChar, 0, "nvarchar",
     S::kVariable, 0, true, true, V::k2000, T::kUtf16, L::kMaxRoot,
     F::kSized, "nvarchar", Q::kText, Lit::kNQuoted, B::kText, ""},
    {kTypeNChar, 0, "nchar",
     S::kFixed, 0, false, true, V::k2000, T::kUtf16, L::kNone,
     F::kSized, "nvarchar", Q::kText, Lit::kNQuoted, B::kString, ""},
    // At most 892 bytes, always in the row.
    {kTypeClr, kUserTypeHierarchyId, "hierarchyid",
     S::kVariable, 0, false, false, V::k2008, T::kHex, L::kNone,
     F::kName, "", Q::kBlob, Lit::kVerbatim, B::kLiteral, ""},
    {kTypeClr, kUserTypeGeometry, "geometry",
     S::kVariable, 0, true, false, V::k2008, T::kUndecoded, L::kMaxRoot,
     F::kBytes, "", Q::kNone, Lit::kNone, B::kLiteral, kRefusalType240},
    {kTypeClr, kUserTypeGeography, "geography",
     S::kVariable, 0, true, false, V::k2008, T::kUndecoded, L::kMaxRoot,
     F::kBytes, "", Q::kNone, Lit::kNone, B::kLiteral, kRefusalType240},
    // A CLR type of the database's own assemblies (from 2005 on; (max)
    // from 2008 on).
    {kTypeClr, 0, "CLR user-defined type",
     S::kVariable, 0, true, false, V::k2005, T::kUndecoded, L::kMaxRoot,
     F::kBytes, "", Q::kNone, Lit::kNone, B::kLiteral, kRefusalType240},
    {kTypeXml, 0, "xml",
     S::kVariable, 0, true, false, V::k2005, T::kUndecoded, L::kMaxRoot,
     F::kName, "", Q::kNone, Lit::kNone, B::kLiteral, ""},
};
}  // namespace column_types_detail

inline constexpr std::span<const ColumnType> kColumnTypes = column_types_detail::kTable;

namespace column_types_detail {
// The row index of the first row of each code (-1: no type has the code),
// so that a look-up costs no search: the export asks per cell.
struct CodeIndex {
  int8_t first[256];
  constexpr CodeIndex() : first() {
    for (int8_t& f : first) f = -1;
    for (size_t i = kColumnTypes.size(); i-- > 0;) first[kColumnTypes[i].code] = int8_t(i);
  }
};
inline constexpr CodeIndex kCodeIndex{};
}  // namespace column_types_detail

// The first row of `code` (for 240 the hierarchyid row): what the code alone
// decides; null for a code no type has.
constexpr const ColumnType* FindColumnType(int32_t code) {
  if (code < 0 || code > 255) return nullptr;
  const int index = column_types_detail::kCodeIndex.first[code];
  return index < 0 ? nullptr : &kColumnTypes[size_t(index)];
}

// The row of a column: by its code and, for 240, by its user type (the
// catch-all row for a user type not built in); null for an unknown code.
constexpr const ColumnType* ColumnTypeOf(int32_t code, int32_t userType) {
  const ColumnType* type = FindColumnType(code);
  if (type == nullptr || code != kTypeClr) return type;
  // The rows of 240 follow one another, the catch-all last.
  for (const ColumnType* end = kColumnTypes.data() + kColumnTypes.size(); type != end && type->code == kTypeClr;
       ++type) {
    if (type->userType == userType || type->userType == 0) return type;
  }
  return nullptr;
}
inline const ColumnType* ColumnTypeOf(const ColumnDescriptor& column) {
  return ColumnTypeOf(column.xtype, column.xusertype);
}

// How a value of a column of `code` that is kept off the row is reached from
// its pointer: the rows of 240 differ (a hierarchyid always lies in the row,
// a geography need not), so this is the kind of any row of the code that
// has one; kNone when no row has.
constexpr LargeValue LargeValueOfCode(int32_t code) {
  for (const ColumnType& type : kColumnTypes) {
    if (type.code == code && type.large != LargeValue::kNone) return type.large;
  }
  return LargeValue::kNone;
}

// True when the layout `version` has the type (never under kUnknown).
constexpr bool TypeInLayout(const ColumnType& type, SqlVersion version) {
  return SqlVersionAtLeast(version, type.since);
}

// The SQLite column type's name ("INTEGER", "REAL", "TEXT", "BLOB"; empty
// for kNone).
constexpr std::string_view SqliteAffinityName(SqliteAffinity affinity) {
  switch (affinity) {
    case SqliteAffinity::kInteger: return "INTEGER";
    case SqliteAffinity::kReal: return "REAL";
    case SqliteAffinity::kText: return "TEXT";
    case SqliteAffinity::kBlob: return "BLOB";
    case SqliteAffinity::kNone: break;
  }
  return "";
}

// True for the types written as text (char, varchar, text and their UTF-16
// kin), whose empty value is the empty text and not an absent one.
constexpr bool IsCharacterText(ValueText text) { return text == ValueText::kText || text == ValueText::kUtf16; }

// The name of a column's type as the user knows it: the row's name, and for
// a CLR type of the database's own the user type id ("CLR user-defined type
// 257"); "type 37" for a code no row has.
std::string ColumnTypeName(const ColumnDescriptor& column);

// One note per column whose type the decoder cannot decode yet (ValueText
// kUndecoded), in column order:
//   column Shape of Places has type geography, which this program cannot
//   decode yet: written as its bytes in hexadecimal
std::vector<std::string> UndecodedColumnNotes(std::string_view tableName, const ColumnDescriptors& columns);

namespace column_types_detail {
// Every code is one byte; the rows of one code agree on what the code alone
// decides; the rows of 240 lie together, the catch-all last.
constexpr bool RowsOfACodeAgree() {
  for (const ColumnType& type : kColumnTypes) {
    if (type.code < 0 || type.code > 255) return false;  // a type code is one byte
    const ColumnType* first = FindColumnType(type.code);
    if (first->storage != type.storage || IsCharacterText(first->text) != IsCharacterText(type.text) ||
        first->utf16Length != type.utf16Length) {
      return false;
    }
    if (type.code != kTypeClr && first != &type) return false;  // one row per code but 240
  }
  // The rows of 240 one after the other, the catch-all (user type 0) last.
  const ColumnType* clr = FindColumnType(kTypeClr);
  const ColumnType* end = kColumnTypes.data() + kColumnTypes.size();
  while (clr != end && clr->code == kTypeClr && clr->userType != 0) ++clr;
  if (clr == end || clr->code != kTypeClr) return false;
  for (++clr; clr != end; ++clr) {
    if (clr->code == kTypeClr) return false;
  }
  return true;
}
static_assert(RowsOfACodeAgree());
}  // namespace column_types_detail

}  // namespace kelvaro
