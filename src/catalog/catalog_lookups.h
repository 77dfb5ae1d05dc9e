#pragma once
// Catalog lookups: from an object to its rowsets (partitions), from a rowset
// to its allocation unit, and from an allocation unit to the two numbers its
// data pages carry in their headers; plus the name lookup of the table tree
// and the first-match joins that turn the 2005/2008 column rows into
// ColumnRows.
//
// Every lookup here is a linear walk of a CatalogStore array in array order;
// the first match decides unless a function says otherwise. Values are
// compared as stored (-10 included). A lookup that finds nothing returns 0
// (or null / nullopt); callers treat rowset or allocation unit 0 as one that
// matches no page. Under a layout that has no rowsets (2000, or an
// unknown version) the rowset lookups find nothing.
//
// For repeated lookups over a large catalog see CatalogIndex
// (catalog_index.h), which gives identical results in constant time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"

namespace kelvaro {

// Index ids at or above this bound are never an object's base rowset.
inline constexpr int32_t kBaseRowsetIndexBound = 1000;
// Allocation-unit types tried by FindAllocUnit, lowest first.
inline constexpr int32_t kFirstAllocUnitType = 1;
inline constexpr int32_t kLastAllocUnitType = 10;

// The rowset that holds an object's rows: among the rowsets of the layout's
// rowset array whose idmajor is `objectId` and whose idminor (index id) is
// below 1000, the one with the lowest idminor; on equal idminor the first in
// array order. So the heap (index id 0) or else the clustered index (1).
// 0 when none qualifies.
int64_t FindBaseRowset(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId);

// Appends the rowset ids of every rowset whose idmajor is `objectId` to
// `store.PartitionList`, then orders the appended ids by index id (idminor)
// with a selection sort: for each position i, the first position j >= i
// holding the smallest key is exchanged with i. That sort is not stable, and
// the order of rowsets with equal index ids (the partitions of a partitioned
// table) is the one it produces; the data commands number partitions in it.
// Elements already in the list before the call are left where they are.
// Cost: one walk of the rowset array, then O(k log k) for the k rowsets found.
void ListObjectRowsets(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId);
// The same, appending to `partitions` instead of store.PartitionList.
void AppendObjectRowsets(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                         std::vector<int64_t>& partitions);

// The allocation unit whose pages hold a rowset's rows: the first unit owned
// by `rowsetId` of type 1; failing that the first of type 2, then 3, and so
// on up to 10. 0 when the rowset owns no unit of a type 1 to 10.
int64_t FindAllocUnit(const CatalogStore& store, SqlVersion sqlVersion, int64_t rowsetId);

// The two numbers under which the pages of an allocation unit carry it in
// their headers: the object id (4 bytes at header offset 24) and the index
// id (2 bytes at header offset 6).
struct AllocUnitParts {
  int32_t objectPart = 0;  // bits 16 to 47 of the id, signed
  int16_t indexPart = 0;   // bits 48 to 63 of the id, signed
};
// Splits an allocation-unit id; bits 0 to 15 are dropped.
// 72057594040614912 (0x0100000000290000) gives objectPart 41, indexPart 256.
AllocUnitParts SplitAllocUnitId(int64_t allocUnitId);

// A user table of the object list: trimmed type "U" and an id above 0. The
// catalogs of 2012 and later also list internal tables of the sys schema
// with type "U" and negative ids (trace_xe_action_map, ...): they are not
// the user's.
bool IsUserTable(const ObjectRow& object);

// The name of object `objectId` in ObjectRows, for messages (the last row
// with the id, as the lookups by name take the last); its number as text
// when no row has it.
std::string ObjectNameOf(const CatalogStore& store, int32_t objectId);

// What the table tree shows for a chosen object name.
struct ObjectMatch {
  std::string type;  // object type text as stored, e.g. "U "
  int32_t id = 0;
};
// Looks an object up by name: 2000 walks ObjectRows (type = xtype),
// 2005/2008 walk SchObjRows (type = type). Names are compared
// exactly (case matters, no trimming); every entry is visited and the LAST
// equal one wins, so of two objects with one name the one stored later is
// chosen. nullopt when none is equal (or the version is unknown).
std::optional<ObjectMatch> FindObjectByName(const CatalogStore& store, SqlVersion sqlVersion,
                                            std::string_view name);

// The system table that holds the objects of the layout, read under the tree's
// root "sysobjects": object 1 (sysobjects) under 2000, the base table
// sysschobjs (id 34) under 2005/2008, both of type "S"; its columns
// are the built-in ones the catalog scan reads it with. nullopt for an
// unknown version.
std::optional<ObjectMatch> ObjectTableOf(SqlVersion sqlVersion);

// First-match joins of the 2005/2008 column conversion; null when nothing
// matches. Each returns the first entry, in array order, with both keys.
const RowsetColumnRow* FindRowsetColumn(const CatalogStore& store, int64_t rowsetId, int32_t rowsetColId);
const HobtColumnRow* FindHobtColumn(const CatalogStore& store, int64_t hobtId, int32_t hobtColumnId);
const RsColRow* FindRsCol(const CatalogStore& store, int64_t rsid, int32_t rscolid);

// The ordering step of ListObjectRowsets on its own: orders `ids` by `keys`
// (same length, exchanged together) with the selection sort described there.
void SelectionSortByKey(std::vector<int64_t>& ids, std::vector<int32_t>& keys);

}  // namespace kelvaro
