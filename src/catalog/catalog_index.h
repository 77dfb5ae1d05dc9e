#pragma once
// CatalogIndex: the catalog lookups in constant time, for loops that ask
// once per column, per table or per page of a large catalog.
//
// Built once over a loaded CatalogStore and a layout (2005/2008;
// under any other version the rowset lookups find nothing). Every lookup gives
// exactly the result of its linear counterpart in catalog_lookups.h, first
// match in array order included. The index keeps a reference to the store
// and remembers the size of each array it covers: when an array has since
// grown or shrunk, that lookup falls back to the linear walk, so a stale
// index is slow, never wrong about appended or removed rows. Rows edited in
// place are not noticed: rebuild the index after such a change. The store
// must outlive the index.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_store.h"

namespace kelvaro {

class CatalogIndex {
 public:
  CatalogIndex(const CatalogStore& store, SqlVersion sqlVersion);

  int64_t FindBaseRowset(int32_t objectId) const;
  // Appends the object's rowsets, ordered as ListObjectRowsets orders them.
  void AppendObjectRowsets(int32_t objectId, std::vector<int64_t>& partitions) const;
  int64_t FindAllocUnit(int64_t rowsetId) const;
  const RowsetColumnRow* FindRowsetColumn(int64_t rowsetId, int32_t rowsetColId) const;
  const HobtColumnRow* FindHobtColumn(int64_t hobtId, int32_t hobtColumnId) const;
  const RsColRow* FindRsCol(int64_t rsid, int32_t rscolid) const;
  // The name lookup of the table tree (last equal entry wins).
  std::optional<ObjectMatch> FindObjectByName(std::string_view name) const;

 private:
  struct PairKey {
    int64_t first;
    int32_t second;
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const;
  };

  bool RowsetsCurrent() const;
  bool AllocUnitsCurrent() const;
  std::size_t ObjectSize() const;

  const CatalogStore& store_;
  SqlVersion sqlVersion_;
  std::size_t rowsetSize_ = 0;
  std::size_t allocUnitSize_ = 0;
  std::size_t rowsetColumnSize_ = 0;
  std::size_t hobtColumnSize_ = 0;
  std::size_t rsColSize_ = 0;
  std::size_t objectSize_ = 0;

  std::unordered_map<int32_t, int64_t> baseRowset_;                // object id -> rowset id
  std::unordered_map<int32_t, std::vector<std::size_t>> rowsets_;   // object id -> rowset positions
  std::unordered_map<int64_t, int64_t> allocUnit_;                  // rowset id -> allocation unit
  std::unordered_map<PairKey, std::size_t, PairKeyHash> rowsetColumn_;
  std::unordered_map<PairKey, std::size_t, PairKeyHash> hobtColumn_;
  std::unordered_map<PairKey, std::size_t, PairKeyHash> rsCol_;
  std::unordered_map<std::string, std::size_t> objectByName_;  // name -> last position
};

}  // namespace kelvaro
