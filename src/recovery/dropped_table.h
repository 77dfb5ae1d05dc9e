#pragma once
// Dropped-table recovery: the structure and page keys of a table that is no
// longer in the catalog, found by name (letter case ignored), in one of two
// ways, as a TableReadPlan that ReadTableRows (or the window's table-data
// command with CommandContext 100) reads from the open file set.
//
// From deleted catalog rows (PlanFromDeletedCatalog): the deleted records
// still lying in the pages of the system tables are searched (ghost records
// and free space, restricted search when record headers are found) and
// stored into a scratch CatalogStore:
//   2000       1 (objects), 3 (columns)
//   2005/2008  34/1 (objects), 41/1 (columns), 5/0 (rowsets),
//              7/0 (allocation units), 13/0 (2005) or 3/0 (2008) (column
//              layout)   (object id / index part of the pages read)
// Of the deleted object rows with the name, the one with the latest creation
// date after 1900-01-01 gives the object id; rows with the name but no such
// date fail the attempt. The column rows of the id (2000: colstat != 4;
// 2005/2008: status < 144) repeat when page splits left copies and the
// free-space search finds a record more than once: the first row per colid
// is kept and the list is put in colid order. Under 2005/2008 the rowsets of
// the object are ordered by index id (when both a heap and a clustered
// rowset were deleted, one replaced the other: the kind with the larger
// rowset id is kept, rowset ids growing as they are handed out); the heap or clustered rowsets
// (index id 0 or 1) are read through their in-row allocation unit (type 1),
// and each column takes its place from the column-layout row of the first
// such rowset whose column id equals its colid: xoffset and bitpos
// (offsetleaf / bitposleaf under 2005, the low 16 bits of offset as a
// signed number and bitpos under 2008) and the null-bit position in
// colorder (nullbitleaf under 2005, the low 16 bits of nullbit under 2008:
// the keys of a non-unique clustered index have null bits that are not
// their colid). Any missing piece (name, columns, rowset, allocation unit,
// layout row) fails the attempt with the piece named.
//
// From an early copy (PlanFromEarlyCatalog): the catalog store of an early
// copy of the database that still held the table; the first object whose
// trimmed name equals the name (case ignored) is planned as `rows` plans a
// table, its column rows put in colid order with the first per colid kept;
// an object without column rows fails the attempt.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"
#include "recovery/deleted_rows.h"
#include "recovery/whole_table_read.h"

namespace kelvaro {

// The route a dropped-table recovery took.
enum class DroppedRoute { kDeletedCatalog, kEarlyFile };

struct DroppedPlan {
  bool ok = false;
  // Why the attempt failed ("no deleted object row named ...", ...), empty on success.
  std::string failure;
  int32_t objectId = 0;
  std::string objectType = "U";
  // Ready to read (status kReady) when ok.
  TableReadPlan plan;
  // 2005/2008: the allocation-unit rows the structure was found with (the
  // deleted ones, or the early file's), in which the window looks up the
  // in-row unit of each "droppartion:" entry.
  std::vector<AllocUnitRow> allocUnits;
};

// True when `a` and `b`, trimmed of codes 0..32, are equal ignoring ASCII letter case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Keeps the first column row per colid and orders the rest by colid (stable).
void FirstColumnPerColid(ColumnDescriptors& columns);

// The attempt from deleted catalog rows in the file set of `context`, whose
// catalog has been scanned into `liveStore` (the descriptors of the system
// tables come from it). `deleted` is the deleted-row state the searches use.
DroppedPlan PlanFromDeletedCatalog(std::string_view name, const TableRowsContext& context,
                                   const CatalogStore& liveStore, DeletedScanState& deleted, PageRunState& run);

// The attempt from the scanned catalog of an early copy. PartitionList of
// `earlyStore` is refilled.
DroppedPlan PlanFromEarlyCatalog(std::string_view name, SqlVersion sqlVersion, CatalogStore& earlyStore);

}  // namespace kelvaro
