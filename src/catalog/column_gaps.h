#pragma once
// Columns of a table that a damaged catalog leaves unlocated.
//
// A table is read with whatever column rows the catalog kept. Two kinds of
// catalog damage leave a table readable but incomplete, and are said here so
// that a front end can tell the user (one line per column):
//  - a column whose layout row is missing (2005/2008: its descriptor has
//    neither an offset nor a null-bitmap position, see column_conversion.h)
//    reads "<NULL>" in every row:
//      column Fax of Customers has no layout row: read as <NULL>
//    (not for a table without a base rowset: it is read as one that has no
//    rowsets)
//  - a column whose column row is missing is not among the descriptors at
//    all, so it is left out of every row. It shows as a column id without a
//    column row: a gap in the ids 1..highest of the table's column rows, or
//    (2005/2008) a column of the table's base rowset past them:
//      column id 4 of Customers has no column row: left out of the rows
// An intact file gives no note.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"

namespace kelvaro {

// The notes for table `objectId`, named `tableName`, read with `columns`
// (the descriptors BuildColumnDescriptors gave it), in column order, the
// columns without layout row first. Empty for a system table with a built-in
// schema or known layout, and under an unknown version.
std::vector<std::string> MissingColumnNotes(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                                            std::string_view tableName, const ColumnDescriptors& columns);

}  // namespace kelvaro
