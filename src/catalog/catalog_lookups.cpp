/*
 * Linear lookups over a CatalogStore's catalog arrays: each walks its array in order and keeps
 * either the first or the last match, a choice CatalogIndex reproduces. Rowset and allocation unit
 * arrays are chosen by version, the 2005 layout or the 2008 one, and under other versions those
 * walks find nothing. SelectionSortByKey orders an object's rowset ids by index id with exactly
 * the exchanges of a selection sort, while SplitAllocUnitId and ObjectTableOf derive values
 * without reading the store.
 */
#include "catalog/catalog_lookups.h"

#include "common/number_forms.h"

#include <limits>
#include <utility>

namespace kelvaro {
namespace {

// Runs `visit` over the rowset array of the layout, in array order.
template <typename Visit>
void ForEachRowset(const CatalogStore& store, SqlVersion sqlVersion, Visit&& visit) {
  if (sqlVersion == SqlVersion::k2005) {
    for (const RowsetRow2005& r : store.RowsetRows2005) visit(r.rowsetid, r.idmajor, r.idminor);
  } else if (HasRsColRows(sqlVersion)) {
    for (const RowsetRow2008& r : store.RowsetRows2008) visit(r.rowsetid, r.idmajor, r.idminor);
  }
}

const std::vector<AllocUnitRow>* AllocUnitsOf(const CatalogStore& store, SqlVersion sqlVersion) {
  if (sqlVersion == SqlVersion::k2005) return &store.AllocUnitRows2005;
  if (HasRsColRows(sqlVersion)) return &store.AllocUnitRows2008;
  return nullptr;
}

}  // namespace

// Returns the rowset with the smallest idminor strictly below kBaseRowsetIndexBound, the first one
// on a tie, or 0 when there is none.
int64_t FindBaseRowset(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId) {
  int32_t best = kBaseRowsetIndexBound;
  int64_t result = 0;
  ForEachRowset(store, sqlVersion, [&](int64_t rowsetId, int32_t idmajor, int32_t idminor) {
    if (idmajor == objectId && idminor < best) {
      best = idminor;
      result = rowsetId;
    }
  });
  return result;
}

// Sorts the first n pairs, n the shorter length, by key; selection sort is not stable, so equal
// keys end up where the exchanges put them. Keys 3,1,1 with ids a,b,c: step 0 swaps positions 0
// and 1 giving 1,3,1 and b,a,c; step 1 swaps 1 and 2 giving 1,1,3 and b,c,a.
void SelectionSortByKey(std::vector<int64_t>& ids, std::vector<int32_t>& keys) {
  const std::size_t n = ids.size() < keys.size() ? ids.size() : keys.size();
  if (n < 64) {
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t j = i;
      for (std::size_t k = i + 1; k < n; ++k) {
        if (keys[k] < keys[j]) j = k;
      }
      if (j != i) {
        std::swap(ids[i], ids[j]);
        std::swap(keys[i], keys[j]);
      }
    }
    return;
  }
  // The same exchanges in O(n log n) for the many partitions of a large
  // partitioned table: a tournament tree over the positions yields, at each
  // step i, the first position of the smallest key among i to the end
  // (finished positions hold a key above every int32).
  constexpr int64_t kDone = std::numeric_limits<int64_t>::max();
  std::size_t size = 1;
  while (size < n) size <<= 1;
  std::vector<int64_t> leaf(size, kDone);
  for (std::size_t p = 0; p < n; ++p) leaf[p] = keys[p];
  // winner[v] is the position of the smallest key under node v, with the leaves at size..2*size-1
  // and the root at 1.
  std::vector<std::size_t> winner(2 * size);
  // Left subtrees hold the lower positions, so a tie keeps the left one.
  auto better = [&](std::size_t a, std::size_t b) { return leaf[b] < leaf[a] ? b : a; };
  for (std::size_t p = 0; p < size; ++p) winner[size + p] = p;
  // Built bottom up so each node compares winners its children already hold.
  for (std::size_t v = size - 1; v >= 1; --v) winner[v] = better(winner[2 * v], winner[2 * v + 1]);
  auto update = [&](std::size_t p) {
    for (std::size_t v = (size + p) / 2; v >= 1; v /= 2) winner[v] = better(winner[2 * v], winner[2 * v + 1]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    // The root names the first position of the smallest key from i on, the one the quadratic scan
    // picks, because finished positions hold kDone.
    const std::size_t j = winner[1];
    if (j != i) {
      std::swap(ids[i], ids[j]);
      std::swap(keys[i], keys[j]);
      // After the swap position j holds i's old key, so its leaf and path are refreshed before i
      // is retired.
      leaf[j] = keys[j];
      update(j);
    }
    // Retiring position i keeps it from winning again.
    leaf[i] = kDone;
    update(i);
  }
}

// Found ids are appended after whatever partitions already holds.
void AppendObjectRowsets(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                         std::vector<int64_t>& partitions) {
  std::vector<int64_t> ids;
  std::vector<int32_t> keys;
  ForEachRowset(store, sqlVersion, [&](int64_t rowsetId, int32_t idmajor, int32_t idminor) {
    if (idmajor == objectId) {
      ids.push_back(rowsetId);
      keys.push_back(idminor);
    }
  });
  SelectionSortByKey(ids, keys);
  partitions.insert(partitions.end(), ids.begin(), ids.end());
}

// Appends to the store's PartitionList without clearing it.
void ListObjectRowsets(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId) {
  AppendObjectRowsets(store, sqlVersion, objectId, store.PartitionList);
}

int64_t FindAllocUnit(const CatalogStore& store, SqlVersion sqlVersion, int64_t rowsetId) {
  const std::vector<AllocUnitRow>* units = AllocUnitsOf(store, sqlVersion);
  if (units == nullptr) return 0;
  // One pass: the lowest type in 1..10 wins, the first entry of it in array
  // order; the same unit as trying type 1, then 2, ... each in array order.
  int32_t bestType = kLastAllocUnitType + 1;
  int64_t result = 0;
  for (const AllocUnitRow& u : *units) {
    // Strict less keeps the first row of a type; types above the last are excluded by the starting
    // bestType.
    if (u.ownerid == rowsetId && u.type >= kFirstAllocUnitType && u.type < bestType) {
      bestType = u.type;
      result = u.auid;
    }
  }
  return result;
}

AllocUnitParts SplitAllocUnitId(int64_t allocUnitId) {
  // Bits 16 to 47 give objectPart and bits 48 to 63 indexPart, the low 16 bits are dropped:
  // 0x0001000000050000 gives objectPart 5 and indexPart 1.
  const uint64_t bits = static_cast<uint64_t>(allocUnitId);
  AllocUnitParts parts;
  parts.objectPart = static_cast<int32_t>(static_cast<uint32_t>((bits >> 16) & 0xFFFFFFFFu));
  parts.indexPart = static_cast<int16_t>(static_cast<uint16_t>(bits >> 48));
  return parts;
}

std::optional<ObjectMatch> FindObjectByName(const CatalogStore& store, SqlVersion sqlVersion,
                                            std::string_view name) {
  std::optional<ObjectMatch> match;
  if (sqlVersion == SqlVersion::k2000) {
    for (const ObjectRow& o : store.ObjectRows) {
      // No early return: a later equal name overwrites, so the last match wins.
      if (o.name == name) match = ObjectMatch{o.xtype, o.id};
    }
  } else if (HasRowsets(sqlVersion)) {
    for (const SchObjRow& o : store.SchObjRows) {
      if (o.name == name) match = ObjectMatch{o.type, o.id};
    }
  }
  return match;
}

std::string ObjectNameOf(const CatalogStore& store, int32_t objectId) {
  const ObjectRow* found = nullptr;
  for (const ObjectRow& o : store.ObjectRows) {
    // The last matching id wins; with none the id in decimal is the name, so 42 gives "42".
    if (o.id == objectId) found = &o;
  }
  return found != nullptr ? found->name : std::to_string(objectId);
}

// Only positive ids whose xtype after TrimControl is exactly "U".
bool IsUserTable(const ObjectRow& object) { return object.id > 0 && TrimControl(object.xtype) == "U"; }

// One fixed match for 2000 and another for any other known version; none when the version is
// unknown.
std::optional<ObjectMatch> ObjectTableOf(SqlVersion sqlVersion) {
  switch (sqlVersion) {
    case SqlVersion::k2000: return ObjectMatch{"S", 1};
    case SqlVersion::kUnknown: break;
    default: return ObjectMatch{"S", 34};
  }
  return std::nullopt;
}

const RowsetColumnRow* FindRowsetColumn(const CatalogStore& store, int64_t rowsetId, int32_t rowsetColId) {
  for (const RowsetColumnRow& r : store.RowsetColumnRows) {
    // Returns at the first match in array order.
    if (r.rowsetid == rowsetId && r.rowsetcolid == rowsetColId) return &r;
  }
  return nullptr;
}

const HobtColumnRow* FindHobtColumn(const CatalogStore& store, int64_t hobtId, int32_t hobtColumnId) {
  for (const HobtColumnRow& h : store.HobtColumnRows) {
    if (h.hobtid == hobtId && h.hobtcolumnid == hobtColumnId) return &h;
  }
  return nullptr;
}

const RsColRow* FindRsCol(const CatalogStore& store, int64_t rsid, int32_t rscolid) {
  for (const RsColRow& r : store.RsColRows) {
    if (r.rsid == rsid && r.rscolid == rscolid) return &r;
  }
  return nullptr;
}

}  // namespace kelvaro
