#include "catalog/column_gaps.h"

#include <algorithm>
#include <set>

#include "catalog/catalog_lookups.h"
#include "record/system_schemas.h"

namespace kelvaro {
namespace {

// Column ids past this are no column of a table (a table has at most 1024
// columns, a wide table 30000); a larger id in a damaged row names no gap.
constexpr int32_t kHighestColumnId = 30000;

// A dropped column keeps its rowset column row, with this bit or-ed into the
// id (the low bits count the drops, they are not the old column id), so that
// old records still find every other column in its place.
constexpr int32_t kDroppedColumnBit = 0x04000000;

// The column ids the base rowset of `objectId` holds columns for; counts the
// rows of dropped columns in `dropped`.
void AddRowsetColumnIds(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId, std::set<int32_t>& ids,
                        int32_t& dropped) {
  const int64_t rowset = FindBaseRowset(store, sqlVersion, objectId);
  if (rowset == 0) return;
  if (HasRsColRows(sqlVersion)) {
    for (const RsColRow& r : store.RsColRows) {
      if (r.rsid != rowset) continue;
      if ((r.rscolid & kDroppedColumnBit) != 0 && r.rscolid > kHighestColumnId) {
        ++dropped;
      } else {
        ids.insert(r.rscolid);
      }
    }
  } else if (sqlVersion == SqlVersion::k2005) {
    for (const RowsetColumnRow& r : store.RowsetColumnRows) {
      if (r.rowsetid == rowset) ids.insert(r.rowsetcolid);
    }
  }
}

}  // namespace

std::vector<std::string> MissingColumnNotes(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                                            std::string_view tableName, const ColumnDescriptors& columns) {
  std::vector<std::string> notes;
  if (sqlVersion == SqlVersion::kUnknown || HasBuiltInSchema(sqlVersion, objectId) ||
      !KnownLayoutColumns(sqlVersion, objectId).empty()) {
    return notes;
  }
  const bool rowsets = HasRowsets(sqlVersion);
  // A table without a base rowset is read as such (no rowsets): no column of
  // it has a layout, and no note per column says more.
  if (rowsets && FindBaseRowset(store, sqlVersion, objectId) != 0) {
    for (const ColumnDescriptor& d : columns) {
      if (d.xoffset == 0 && d.colorder == 0) {
        notes.push_back("column " + d.name + " of " + std::string(tableName) + " has no layout row: read as <NULL>");
      }
    }
  }

  std::set<int32_t> present;
  int32_t highest = 0;
  for (const ColumnDescriptor& row : store.ColumnRows) {
    if (row.id != objectId || row.number != 0) continue;
    present.insert(row.colid);
    if (row.colid <= kHighestColumnId) highest = std::max(highest, row.colid);
  }
  std::set<int32_t> expected;
  for (int32_t id = 1; id <= highest; ++id) expected.insert(id);
  int32_t dropped = 0;
  if (rowsets) AddRowsetColumnIds(store, sqlVersion, objectId, expected, dropped);
  std::vector<int32_t> gaps;
  for (int32_t id : expected) {
    if (id < 1 || id > kHighestColumnId || present.count(id) != 0) continue;
    gaps.push_back(id);
  }
  // Column ids freed by dropped columns are no loss: the rowset keeps a row
  // for each drop. Only more gaps than drops mean column rows went missing.
  if (static_cast<int64_t>(gaps.size()) <= dropped) return notes;
  for (int32_t id : gaps) {
    notes.push_back("column id " + std::to_string(id) + " of " + std::string(tableName) +
                    " has no column row: left out of the rows");
  }
  return notes;
}

}  // namespace kelvaro
