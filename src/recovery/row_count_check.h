#pragma once
// Rows a table read got against the rows the catalog keeps for the table.
//
// From 2005 on every rowset row keeps the number of rows of its rowset
// (sysrowsets.rcrows), and the row counts of every fixture equal what a
// whole read gives. A read that gets fewer rows lost some: the table's
// pages are zeroed, lie past the end of a file cut short, or could not be
// read. That is told, never left to look like a short table.
//
// SQL Server 2000 keeps a count per heap or clustered index in
// sysindexes.rowcnt, which the server does not always bring up to date: a
// read that gets fewer rows is told as a note (KeptRowsLagNote), not as lost
// rows.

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

// The rows SQL Server 2000 keeps for table `objectId`: rowcnt of its heap
// (index id 0) or clustered index (1) row in sysindexes; nullopt when the
// catalog holds no such row, or under any other version.
std::optional<int64_t> KeptRowCount2000(int32_t objectId, const CatalogStore& store, SqlVersion sqlVersion);

// The note for a 2000 read with fewer rows than sysindexes counts, empty when
// nothing is missing: "Review: 18 of 19 rows read (the count SQL Server 2000
// keeps can lag behind the table)".
std::string KeptRowsLagNote(std::string_view table, int64_t read, int64_t kept);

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
