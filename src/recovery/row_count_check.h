#pragma once
// Rows a table read got against the rows the catalog keeps for the table.
//
// From 2005 on every rowset row keeps the number of rows of its rowset
// (sysrowsets.rcrows), and the row counts of every fixture equal what a
// whole read gives. A read that gets fewer rows lost some: the table's
// pages are zeroed, lie past the end of a file cut short, or could not be
// read. That is told, never left to look like a short table. (SQL Server
// 2000 keeps its counts in sysindexes, which the catalog scan does not
// read; its reads are not checked.)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog_store.h"
#include "recovery/whole_table_read.h"

namespace kelvaro {

// The rows the catalog keeps for the heap or clustered units of `plan`: the
// sum of rcrows of their rowset rows. nullopt when the catalog keeps no
// count for them (2000, a read by a given id, a unit of a nonclustered
// index, a rowset row without a count).
std::optional<int64_t> KeptRowCount(const TableReadPlan& plan, const CatalogStore& store, SqlVersion sqlVersion);

// The rows the catalog keeps for one heap or clustered rowset (its rcrows);
// nullopt for another rowset, an unknown one, or a row without a count.
std::optional<int64_t> KeptRowsetRows(const CatalogStore& store, SqlVersion sqlVersion, int64_t rowsetId);

// The words for a read that got fewer rows than the catalog keeps, empty
// when nothing is missing:
//   "Orders: 0 of 830 rows read; its pages are zeroed or past the end of the file"
//   "Orders: 800 of 830 rows read"
// (the first when no page of the table could be selected or parsed).
std::string MissingRowsText(std::string_view table, int64_t read, int64_t kept, int64_t pagesParsed);

}  // namespace kelvaro
