#pragma once
// The 2005/2008 column conversion: the shared column rows (ColumnRows) and
// object rows (ObjectRows) built from the raw catalog rows of those layouts.
//
// ConvertColumnRows replaces ColumnRows with one ColumnDescriptor per column
// parameter row (object 41). Each entry takes name, id, xtype, length,
// precision, scale, colid and collationid from its column parameter row, the status into
// both typestat and colstat, utype into xusertype; where the column lies in
// a record comes from the base rowset of its object (FindBaseRowset):
//   2005: rowset column row (rowsetid, rowsetcolid = colid) gives the
//     hobt column id; hobt column row (hobtid = rowset, hobtcolumnid) gives
//     xoffset = offsetleaf, bitpos = bitposleaf, colorder = nullbitleaf.
//   2008: rowset column row (rsid = rowset, rscolid = colid) gives
//     xoffset = low 16 bits of offset and colorder = low 16 bits of nullbit
//     (both signed 16-bit; the high half of nullbit holds a second number for
//     the keys of a non-unique clustered index), bitpos = bitpos.
// A system table of the version's list whose rowset row is missing takes the
// rowset id every file gives it (its allocation unit's id: object part = id,
// index part as the list reads it).
// A column with no matching entry gets xoffset, bitpos and colorder 0, which
// the page parser reads as an absent column ("<NULL>"), never another
// column's bytes. Every other field is 0 or empty.
//
// The column rows of one object reach the store in page order, which is not
// column order when they span pages; SortColumnRows puts the entries of each
// object in (number, colid) order, keeping the order of equal keys, so that
// descriptors, grids and scripts list the columns in table order. The
// conversion sorts its result; the 2000 scan sorts the rows of object 3.
//
// Lookups go through CatalogIndex, so the conversion is linear in the size
// of the catalog.

#include <string_view>

#include "catalog/catalog_store.h"

namespace kelvaro {

// Builds ColumnRows from ColParRows under 2005 or 2008 (any
// other version leaves the store unchanged).
void ConvertColumnRows(CatalogStore& store, SqlVersion sqlVersion);

// Stable sort of ColumnRows by (id, number, colid).
void SortColumnRows(ColumnDescriptors& columnRows);

// ObjectRows from SchObjRows: one entry per row, name, id, xtype (the type
// text) and crdate (created) copied, every other field 0 or empty.
void BuildObjectRows(CatalogStore& store);

}  // namespace kelvaro
