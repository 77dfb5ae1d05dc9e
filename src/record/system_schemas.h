#pragma once
// The built-in schemas of the catalog system tables.
//
// Before anything is known about a database, the reader must decode the rows
// of the system tables that describe every other table. Their layouts are
// fixed per on-disk version and built into the program:
//
//   2000: object 3 (column rows, 21 columns)
//   2005: object 41 (column parameter rows), 13 (hobt column rows),
//         5 (rowset rows, 8 columns), 4 (rowset column rows)
//   2008: object 41 (column parameter rows), 3 (rowset column rows),
//         5 (rowset rows, 18 columns)
//
// Every other object (including the object rows of 2000 and objects 34 and 7
// of 2005/2008) is described by the database's own column rows. The object
// rows (2000: 1) and the schema objects and allocation units (2005/2008: 34,
// 7) also have a known layout, the one every intact file of the version
// gives them; it stands in for the file's own column rows when those do not
// agree with it (see BuildColumnDescriptors). The schemas
// are data of the per-version system-table lists (system_tables.h); this
// file expands them into descriptors.
//
// A schema is a list of SchemaColumn rows; BuiltInSchemaDescriptors expands it
// into whole ColumnDescriptors by these rules: `id` is the object id; `colid`
// and `colorder` are the row number (1-based); `typestat` is 1 for a
// fixed-length column and 2 for a variable-length one (the `name` column of
// object 3 under 2000 has 1); `xusertype` equals `xtype`, except 256 for
// nvarchar (231); `xprec` is 10 for int (56), 3 for tinyint (48), 5 for
// smallint (52), 19 for bigint (127), 23 for datetime (61), 0 otherwise;
// `xscale` is 3 for datetime, 0 otherwise; `autoval` is "NULL"; every
// other number is 0. The tables are immutable program data, not state.
// docs/formats/system-tables.md shows each schema as a byte layout.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/sql_version.h"
#include "record/column_descriptor.h"
#include "record/column_types.h"

namespace kelvaro {

// Type codes used by the columns of the catalog tables (short names of the
// codes of column_types.h for the schema lists).
namespace schema_type {
inline constexpr int32_t kTinyint = kTypeTinyInt;
inline constexpr int32_t kSmallint = kTypeSmallInt;
inline constexpr int32_t kInt = kTypeInt;
inline constexpr int32_t kBigint = kTypeBigInt;
inline constexpr int32_t kVarbinary = kTypeVarBinary;
inline constexpr int32_t kNvarchar = kTypeNVarChar;
inline constexpr int32_t kDatetime = kTypeDateTime;
inline constexpr int32_t kBinary = kTypeBinary;
inline constexpr int32_t kChar = kTypeChar;
}  // namespace schema_type

// One row of a built-in schema. `xoffset` is the byte offset from the record
// start of a fixed-length column, or minus the 1-based index of a
// variable-length column among the variable-length columns.
struct SchemaColumn {
  std::string_view name;
  int32_t xtype;
  int32_t length;
  int32_t xoffset;
};

// The rows of the built-in schema of `objectId` under `sqlVersion`, in column
// order; empty when that object has none under that version (always under
// kUnknown).
std::span<const SchemaColumn> BuiltInSchemaColumns(SqlVersion sqlVersion, int32_t objectId);

// True when `objectId` is described by a built-in schema under `sqlVersion`.
bool HasBuiltInSchema(SqlVersion sqlVersion, int32_t objectId);

// Replaces `out` with the expanded descriptors of the built-in schema and
// returns true; returns false and leaves `out` untouched when there is none.
bool BuiltInSchemaDescriptors(SqlVersion sqlVersion, int32_t objectId,
                              ColumnDescriptors& out);

// The known layout of `objectId` under `sqlVersion` (empty when it has none),
// and its descriptors, expanded by the rules above (a datetime column gets
// xprec 23 and xscale 3). The descriptors function returns false and leaves
// `out` untouched when there is no known layout.
std::span<const SchemaColumn> KnownLayoutColumns(SqlVersion sqlVersion, int32_t objectId);
bool KnownLayoutDescriptors(SqlVersion sqlVersion, int32_t objectId, ColumnDescriptors& out);

// True when `columns` locate and decode the columns of `layout` exactly as
// the layout does: the same number of columns and, position by position, the
// same name, xtype, length, xoffset and colorder, and bitpos 0.
bool MatchesLayout(const ColumnDescriptors& columns, std::span<const SchemaColumn> layout);

}  // namespace kelvaro
