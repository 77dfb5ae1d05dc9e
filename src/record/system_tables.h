#pragma once
// The catalog system tables of each on-disk version: one table per version.
//
// Before anything is known about a database, the reader loads the system
// tables that describe every other table. SystemTables(version) lists them
// in the order the catalog scan reads them; each entry gives
//  - the object id;
//  - its built-in schema (system_schemas.h), or none when the database's own
//    column rows, loaded by an earlier entry, describe it;
//  - which catalog-store array its rows fill (SystemTableRows);
//  - how the scan selects its pages: by the object id in the page headers
//    (2000) or by its allocation unit with the given index part (2005 on);
//  - what the scan does once the table is read (AfterSystemTable).
//
// While the catalog mode is on, the rows of exactly these objects go to the
// catalog store (ChooseRowRoute); every other row of a version that has a
// table goes to the grid. The lists:
//   2000: 3 (column rows), 1 (object rows), 2 (index rows)
//   2005: 41, 13, 5, 4, 34, 7
//   2008: 41, 3, 5, 34, 7
// The tables described by column rows (2000: 1 and 2; 2005/2008: 34 and 7) have
// a known layout as well, taken from every intact file of the version: a
// damaged column row of one of them would otherwise lose every object.
// A further version is one more table in system_tables.cpp (and, for a row
// shape not seen before, a SystemTableRows value with its store array).
// The tables are immutable program data, not state.

#include <cstdint>
#include <span>

#include "common/sql_version.h"
#include "record/system_schemas.h"

namespace kelvaro {

// The catalog-store array that a system table's rows fill (the catalog layer
// maps each to its array). kColumnRows and kObjectRows are the 2000 column
// and object rows; the object rows and schema object rows are filled by
// column name, every other kind by position.
enum class SystemTableRows {
  kColumnRows,
  kObjectRows,
  kColParRows,
  kHobtColumnRows,
  kRowsetRows2005,
  kRowsetColumnRows,
  kAllocUnitRows2005,
  kRsColRows,
  kRowsetRows2008,
  kAllocUnitRows2008,
  kSchObjRows,
  kIndexRows2000,
};

// How the catalog scan selects a system table's pages.
enum class SystemTablePages {
  kByObjectId,        // pages whose header carries the object id
  kByAllocationUnit,  // pages of the allocation unit (object id, index part)
};

// What the catalog scan does after a system table's run.
enum class AfterSystemTable {
  kNothing,
  kSortColumnRows,     // put the 2000 column rows in column order
  kConvertColumnRows,  // derive the column rows from the 2005/2008 arrays
  kBuildObjectRows,    // derive the object rows from the schema objects
};

// One catalog system table of a version.
struct SystemTable {
  int32_t objectId;
  std::span<const SchemaColumn> schema;  // empty: described by the column rows
  SystemTableRows rows;
  SystemTablePages pages;
  int16_t indexPart;  // for kByAllocationUnit
  AfterSystemTable after;
  // For a table described by the column rows: the layout every intact file
  // of the version gives it, used when the file's own column rows for it are
  // missing, incomplete or disagree (BuildColumnDescriptors). Empty for a
  // table with a built-in schema.
  std::span<const SchemaColumn> knownLayout = {};
};

// The system tables of `version` in reading order; empty for kUnknown.
std::span<const SystemTable> SystemTables(SqlVersion version);

// The entry of `objectId` in the table of `version`; null when it lists no
// such object.
const SystemTable* FindSystemTable(SqlVersion version, int32_t objectId);

}  // namespace kelvaro
