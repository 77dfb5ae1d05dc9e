#pragma once
// BuildColumnDescriptors: the column descriptors of one object, and the three
// table-shape values the deleted-row scan tests candidate records with.
//
// Contract:
//  - Objects with a built-in schema under the version (system_schemas.h) get
//    that schema. Every other object gets, in the order of `columnRows`, a
//    copy of each row whose `id` equals the object id and that passes the
//    version's column filter: 2000 keeps `colstat` != 4, 2005 and
//    2008 keep `colstat` < 144. No sorting takes place. An object with
//    no rows gets an empty list (success); so does every object under kUnknown.
//  - An object with a known layout (system_schemas.h: 2000 object 1,
//    2005/2008 objects 34 and 7) keeps the rows above when they match that
//    layout (MatchesLayout); when they are missing, incomplete or disagree
//    with it (a damaged column row, a rowset column row or rowset row that
//    cannot be found), it gets the known layout instead and the result says
//    so (knownLayout).
//  - 2008 refuses, at the first descriptor in list order that has one,
//    a column of a type the table of column types marks refused by that
//    layout (column_types.h): sql_variant (xtype 98), and an xtype-240
//    column whose `xusertype` is not 128 (hierarchyid, the one CLR type
//    decoded). The refusal carries the type's text, which the caller shows
//    in a plain message box (kRefusalSqlVariant / kRefusalType240); the
//    caller then reports the failure with DescriptorFailureText. From 2012
//    on these columns are read (sql_variant and the CLR types written as
//    their bytes). A caller that reads the columns as bytes itself (the
//    schema reader, whose sysobjvalues has a sql_variant column) passes
//    `typesAsBytes` and gets no refusal under 2008 either.
//  - On success `out` and `shape` are replaced. On a refusal both are left
//    exactly as they were, so the descriptors in force keep matching the
//    table whose rows are on screen and in the page list.
//  - Shape values, with F/V the column types the version's layout has
//    (column_types.h: storage fixed or variable, `since` at most the
//    version), except that 2008 leaves sql_variant out of V:
//    FixedDataLength: 2000 the largest xoffset + length - 4 over the
//      F columns (0 when none); 2005/2008 the summed length of the
//      F columns with the bit columns (104) packed eight to a byte.
//    MinFixedLength: the summed length of the F columns whose typestat has
//      bit 0 set, minus the length of every bit column after the first
//      (whatever its typestat); never below 0.
//    VariableColumnCount: the number of V columns.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_version.h"
#include "record/column_descriptor.h"
#include "record/column_types.h"
#include "localisation/message_table.h"

namespace kelvaro {

// Messages the caller joins around the object id when the build fails.
inline constexpr int kMessageGetTableId = 25;     // "get table ID"
inline constexpr int kMessageStructureError = 26; // "structure error"
inline constexpr int kMessageDataError = 27;      // "data error"

// Sizes of a record of the table, for telling real records from noise.
struct TableShape {
  // Bytes of the fixed-length part of a record without its 4-byte header.
  int32_t FixedDataLength = 0;
  // The smallest fixed-length part a record of the table can have.
  int32_t MinFixedLength = 0;
  // Number of variable-length columns.
  int32_t VariableColumnCount = 0;
};

// Outcome of BuildColumnDescriptors. `ok` false only for a 2008
// refusal; `refusal` is then the text to show, empty otherwise.
struct DescriptorBuild {
  bool ok = true;
  std::string refusal;
  // The file's own column rows did not give the known layout of the object;
  // the known layout was used.
  bool knownLayout = false;
};

DescriptorBuild BuildColumnDescriptors(int32_t objectId, SqlVersion sqlVersion,
                                       const std::vector<ColumnDescriptor>& columnRows,
                                       ColumnDescriptors& out, TableShape& shape, bool typesAsBytes = false);

// True when a column row passes the version's column filter.
bool PassesColumnFilter(SqlVersion sqlVersion, const ColumnDescriptor& row);

// The shape values of `columns` under `sqlVersion` (all 0 under kUnknown).
TableShape ComputeTableShape(SqlVersion sqlVersion, const ColumnDescriptors& columns);

// The failure report of a build: message 25, the object id in decimal and the
// tail message (26, or 27 where the caller says "data error"), joined with
// nothing between them.
inline std::string DescriptorFailureText(const MessageTables& tables, int32_t objectId,
                                         int tailMessage = kMessageStructureError) {
  return MessageText(tables, kMessageGetTableId) + std::to_string(objectId) +
         MessageText(tables, tailMessage);
}

}  // namespace kelvaro
