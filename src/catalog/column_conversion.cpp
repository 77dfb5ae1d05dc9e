/*
 * Builds the 2005/2008 shared column and object rows from the raw catalog arrays, so those arrays
 * must be loaded first. ConvertColumnRows orders the column parameter rows and copies each into a
 * descriptor. It then finds the descriptor's place in a record through a CatalogIndex built over
 * the store. BuildObjectRows copies the schema object rows.
 */
#include "catalog/column_conversion.h"

#include <algorithm>
#include <tuple>

#include "catalog/catalog_index.h"
#include "record/system_tables.h"

namespace kelvaro {
namespace {

// Keeps the low 16 bits and reads them as signed, e.g. 0x0001FFFC becomes 0xFFFC, which is -4.
int32_t LowSigned16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

// The base rowset of an object; for a system table of the version's list
// whose rowset row cannot be found (damaged), the rowset id it has in every
// file: its allocation unit's id, object part = id, index part as listed.
int64_t BaseRowsetOf(const CatalogIndex& index, SqlVersion sqlVersion, int32_t objectId) {
  const int64_t rowset = index.FindBaseRowset(objectId);
  // A rowset found in the catalog wins; 0 means none was found.
  if (rowset != 0) return rowset;
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  if (table == nullptr || table->pages != SystemTablePages::kByAllocationUnit) return 0;
  // Index part in bits 48-63, object id in bits 16-47, e.g. object 34 with index part 1 gives
  // 0x0001000000220000.
  const uint64_t id = (uint64_t{static_cast<uint16_t>(table->indexPart)} << 48) |
                      (uint64_t{static_cast<uint32_t>(objectId)} << 16);
  return static_cast<int64_t>(id);
}

}  // namespace

void SortColumnRows(ColumnDescriptors& columnRows) {
  std::stable_sort(columnRows.begin(), columnRows.end(), [](const ColumnDescriptor& a, const ColumnDescriptor& b) {
    return std::tie(a.id, a.number, a.colid) < std::tie(b.id, b.number, b.colid);
  });
}

void ConvertColumnRows(CatalogStore& store, SqlVersion sqlVersion) {
  const bool is2005 = sqlVersion == SqlVersion::k2005;
  const bool is2008 = HasRsColRows(sqlVersion);
  if (!is2005 && !is2008) return;
  // Built once, so each column's lookups do not rescan the raw arrays.
  const CatalogIndex index(store, sqlVersion);

  // Column order: the parameter rows sorted by (id, number, colid), stably.
  std::vector<const ColParRow*> order;
  order.reserve(store.ColParRows.size());
  for (const ColParRow& c : store.ColParRows) order.push_back(&c);
  // Sorts pointers so ColParRows stays in page order; stable, so equal keys keep that order.
  std::stable_sort(order.begin(), order.end(), [](const ColParRow* a, const ColParRow* b) {
    return std::tie(a->id, a->number, a->colid) < std::tie(b->id, b->number, b->colid);
  });

  ColumnDescriptors rows;
  rows.reserve(order.size());
  for (const ColParRow* c : order) {
    ColumnDescriptor& d = rows.emplace_back();
    d.name = c->name;
    d.id = c->id;
    d.xtype = c->xtype;
    d.typestat = c->status;
    d.xusertype = c->utype;
    d.length = c->length;
    d.xprec = c->prec;
    d.xscale = c->scale;
    d.colid = c->colid;
    d.colstat = c->status;
    d.collationid = c->collationid;
    const int64_t rowset = BaseRowsetOf(index, sqlVersion, c->id);
    if (is2005) {
      const RowsetColumnRow* rc = index.FindRowsetColumn(rowset, d.colid);
      // The hobt column row needs the hobt column id from the rowset column row; if either row is
      // missing, xoffset, bitpos and colorder stay 0.
      const HobtColumnRow* h = rc != nullptr ? index.FindHobtColumn(rowset, rc->hobtcolid) : nullptr;
      if (h != nullptr) {
        d.xoffset = h->offsetleaf;
        d.bitpos = h->bitposleaf;
        d.colorder = h->nullbitleaf;
      }
    } else if (const RsColRow* rs = index.FindRsCol(rowset, d.colid)) {
      d.xoffset = LowSigned16(rs->offset);
      d.bitpos = rs->bitpos;
      d.colorder = LowSigned16(rs->nullbit);
    }
  }
  // The result is already in (id, number, colid) order.
  store.ColumnRows = std::move(rows);
}

void BuildObjectRows(CatalogStore& store) {
  // Without the clear, a rebuild would append onto the earlier entries.
  store.ObjectRows.clear();
  store.ObjectRows.reserve(store.SchObjRows.size());
  for (const SchObjRow& e : store.SchObjRows) {
    ObjectRow& o = store.ObjectRows.emplace_back();
    o.name = e.name;
    o.id = e.id;
    o.xtype = e.type;
    o.crdate = e.created;
  }
}

}  // namespace kelvaro
