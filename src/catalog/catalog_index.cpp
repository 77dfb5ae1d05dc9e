/*
 * Builds hash maps over the rowset, allocation unit, column and object arrays of a CatalogStore so
 * the catalog lookups run in constant time while choosing exactly what the linear lookups choose.
 * The constructor records each array's size at build time; every lookup first compares the current
 * size with the recorded one and calls the linear function of the same name when they differ. The
 * 2005 and 2008 layouts keep rowsets and allocation units in separate arrays, which the helpers
 * pick by version, so under any other version those maps stay empty.
 */
#include "catalog/catalog_index.h"

namespace kelvaro {
namespace {

// The three rowset fields the index reads, common to both layout rows.
struct RowsetView {
  int64_t rowsetid;
  int32_t idmajor;
  int32_t idminor;
};

// Zero for versions without a rowset array, so for them the rowset maps stay empty and the size
// check still passes.
std::size_t RowsetSize(const CatalogStore& store, SqlVersion sqlVersion) {
  if (sqlVersion == SqlVersion::k2005) return store.RowsetRows2005.size();
  if (HasRsColRows(sqlVersion)) return store.RowsetRows2008.size();
  return 0;
}

// Precondition: i is below RowsetSize; any version other than 2005 reads the 2008 array.
RowsetView RowsetAt(const CatalogStore& store, SqlVersion sqlVersion, std::size_t i) {
  if (sqlVersion == SqlVersion::k2005) {
    const RowsetRow2005& r = store.RowsetRows2005[i];
    return {r.rowsetid, r.idmajor, r.idminor};
  }
  const RowsetRow2008& r = store.RowsetRows2008[i];
  return {r.rowsetid, r.idmajor, r.idminor};
}

const std::vector<AllocUnitRow>* AllocUnitsOf(const CatalogStore& store, SqlVersion sqlVersion) {
  if (sqlVersion == SqlVersion::k2005) return &store.AllocUnitRows2005;
  if (HasRsColRows(sqlVersion)) return &store.AllocUnitRows2008;
  return nullptr;
}

std::size_t AllocUnitSize(const CatalogStore& store, SqlVersion sqlVersion) {
  const std::vector<AllocUnitRow>* units = AllocUnitsOf(store, sqlVersion);
  return units == nullptr ? 0 : units->size();
}

}  // namespace

// Mixes the 64-bit first part by multiplying and shifting, then folds in the second part
// zero-extended through uint32 so a negative id does not sign-extend into the high bits.
std::size_t CatalogIndex::PairKeyHash::operator()(const PairKey& k) const {
  uint64_t h = static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(k.second)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  return static_cast<std::size_t>(h);
}

CatalogIndex::CatalogIndex(const CatalogStore& store, SqlVersion sqlVersion)
    : store_(store), sqlVersion_(sqlVersion) {
  rowsetSize_ = RowsetSize(store, sqlVersion_);
  // Base rowset per object: the lowest index id below the bound, the first
  // entry on a tie, exactly as the linear walk keeps it.
  std::unordered_map<int32_t, int32_t> bestKey;
  for (std::size_t i = 0; i < rowsetSize_; ++i) {
    const RowsetView r = RowsetAt(store, sqlVersion_, i);
    // Every rowset position is listed per object in array order, which decides how equal keys end
    // up after AppendObjectRowsets' sort.
    rowsets_[r.idmajor].push_back(i);
    auto [it, inserted] = bestKey.try_emplace(r.idmajor, kBaseRowsetIndexBound);
    if (r.idminor < it->second) {
      it->second = r.idminor;
      baseRowset_[r.idmajor] = r.rowsetid;
    }
  }

  if (const std::vector<AllocUnitRow>* units = AllocUnitsOf(store, sqlVersion_)) {
    allocUnitSize_ = units->size();
    std::unordered_map<int64_t, int32_t> bestType;
    for (const AllocUnitRow& u : *units) {
      // Types outside the first..last range are skipped; among the rest the lowest type wins and a
      // later row of the same type does not replace the first, as in the one-pass FindAllocUnit.
      if (u.type < kFirstAllocUnitType || u.type > kLastAllocUnitType) continue;
      auto [it, inserted] = bestType.try_emplace(u.ownerid, kLastAllocUnitType + 1);
      if (u.type < it->second) {
        it->second = u.type;
        allocUnit_[u.ownerid] = u.auid;
      }
    }
  }

  rowsetColumnSize_ = store.RowsetColumnRows.size();
  for (std::size_t i = 0; i < rowsetColumnSize_; ++i) {
    const RowsetColumnRow& r = store.RowsetColumnRows[i];
    // try_emplace keeps the first position of a duplicate key, matching the linear search that
    // returns at its first match.
    rowsetColumn_.try_emplace(PairKey{r.rowsetid, r.rowsetcolid}, i);
  }
  hobtColumnSize_ = store.HobtColumnRows.size();
  for (std::size_t i = 0; i < hobtColumnSize_; ++i) {
    const HobtColumnRow& h = store.HobtColumnRows[i];
    hobtColumn_.try_emplace(PairKey{h.hobtid, h.hobtcolumnid}, i);
  }
  objectSize_ = ObjectSize();
  // Plain assignment lets a later equal name overwrite, so the last position wins as in the linear
  // name search.
  for (std::size_t i = 0; i < objectSize_; ++i) {
    // Objects come from ObjectRows under 2000 and from SchObjRows otherwise; ObjectSize is zero
    // for versions with neither, so nothing is read then.
    const std::string& name = sqlVersion_ == SqlVersion::k2000 ? store.ObjectRows[i].name : store.SchObjRows[i].name;
    objectByName_[name] = i;
  }

  rsColSize_ = store.RsColRows.size();
  for (std::size_t i = 0; i < rsColSize_; ++i) {
    const RsColRow& r = store.RsColRows[i];
    rsCol_.try_emplace(PairKey{r.rsid, r.rscolid}, i);
  }
}

bool CatalogIndex::RowsetsCurrent() const { return RowsetSize(store_, sqlVersion_) == rowsetSize_; }

bool CatalogIndex::AllocUnitsCurrent() const { return AllocUnitSize(store_, sqlVersion_) == allocUnitSize_; }

std::size_t CatalogIndex::ObjectSize() const {
  if (sqlVersion_ == SqlVersion::k2000) return store_.ObjectRows.size();
  if (HasRowsets(sqlVersion_)) return store_.SchObjRows.size();
  return 0;
}

std::optional<ObjectMatch> CatalogIndex::FindObjectByName(std::string_view name) const {
  // A changed object array size sends the call to the linear walk.
  if (ObjectSize() != objectSize_) return kelvaro::FindObjectByName(store_, sqlVersion_, name);
  const auto it = objectByName_.find(std::string(name));
  if (it == objectByName_.end()) return std::nullopt;
  if (sqlVersion_ == SqlVersion::k2000) {
    const ObjectRow& o = store_.ObjectRows[it->second];
    return ObjectMatch{o.xtype, o.id};
  }
  const SchObjRow& o = store_.SchObjRows[it->second];
  return ObjectMatch{o.type, o.id};
}

int64_t CatalogIndex::FindBaseRowset(int32_t objectId) const {
  if (!RowsetsCurrent()) return kelvaro::FindBaseRowset(store_, sqlVersion_, objectId);
  const auto it = baseRowset_.find(objectId);
  // 0 when the object has no rowset below the bound, as the linear search returns.
  return it == baseRowset_.end() ? 0 : it->second;
}

void CatalogIndex::AppendObjectRowsets(int32_t objectId, std::vector<int64_t>& partitions) const {
  if (!RowsetsCurrent()) {
    kelvaro::AppendObjectRowsets(store_, sqlVersion_, objectId, partitions);
    return;
  }
  const auto it = rowsets_.find(objectId);
  if (it == rowsets_.end()) return;
  std::vector<int64_t> ids;
  std::vector<int32_t> keys;
  ids.reserve(it->second.size());
  keys.reserve(it->second.size());
  // Gathers ids and idminor keys in array order and sorts them with the same SelectionSortByKey as
  // the linear path, so equal keys come out in the same order.
  for (std::size_t i : it->second) {
    const RowsetView r = RowsetAt(store_, sqlVersion_, i);
    ids.push_back(r.rowsetid);
    keys.push_back(r.idminor);
  }
  SelectionSortByKey(ids, keys);
  partitions.insert(partitions.end(), ids.begin(), ids.end());
}

int64_t CatalogIndex::FindAllocUnit(int64_t rowsetId) const {
  if (!AllocUnitsCurrent()) return kelvaro::FindAllocUnit(store_, sqlVersion_, rowsetId);
  const auto it = allocUnit_.find(rowsetId);
  return it == allocUnit_.end() ? 0 : it->second;
}

const RowsetColumnRow* CatalogIndex::FindRowsetColumn(int64_t rowsetId, int32_t rowsetColId) const {
  // Appended or removed rows change the size and go through the linear walk.
  if (store_.RowsetColumnRows.size() != rowsetColumnSize_) {
    return kelvaro::FindRowsetColumn(store_, rowsetId, rowsetColId);
  }
  const auto it = rowsetColumn_.find(PairKey{rowsetId, rowsetColId});
  return it == rowsetColumn_.end() ? nullptr : &store_.RowsetColumnRows[it->second];
}

const HobtColumnRow* CatalogIndex::FindHobtColumn(int64_t hobtId, int32_t hobtColumnId) const {
  if (store_.HobtColumnRows.size() != hobtColumnSize_) {
    return kelvaro::FindHobtColumn(store_, hobtId, hobtColumnId);
  }
  const auto it = hobtColumn_.find(PairKey{hobtId, hobtColumnId});
  return it == hobtColumn_.end() ? nullptr : &store_.HobtColumnRows[it->second];
}

const RsColRow* CatalogIndex::FindRsCol(int64_t rsid, int32_t rscolid) const {
  if (store_.RsColRows.size() != rsColSize_) return kelvaro::FindRsCol(store_, rsid, rscolid);
  const auto it = rsCol_.find(PairKey{rsid, rscolid});
  return it == rsCol_.end() ? nullptr : &store_.RsColRows[it->second];
}

}  // namespace kelvaro
