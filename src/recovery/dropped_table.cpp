/*
 * Builds a TableReadPlan for a dropped table, either from deleted system-table rows or from an
 * early copy's catalog. Each system table's deleted rows are searched into one scratch
 * CatalogStore that grows over the calls, with ghost-record rows placed ahead of free-space rows.
 * The object row with the latest creation date picks the id. Column, rowset, allocation-unit and
 * layout rows are then filtered by that id in that order, and each step can fail with the missing
 * piece named. Finish must come last, since the shape is computed from the final columns.
 */
#include "recovery/dropped_table.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "catalog/catalog_lookups.h"
#include "common/number_forms.h"

namespace kelvaro {

namespace {

// Hands every deleted row of one system table to a scratch catalog store.
class ScratchCatalogSink final : public RowSink {
 public:
  ScratchCatalogSink(CatalogStore& store, SqlVersion version, int32_t objectId)
      : store_(store), version_(version), objectId_(objectId) {}
  // The objectId argument is ignored; rows are stored under the id given at construction, the
  // system table being searched.
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override {
    (void)objectId;
    Store(columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override { Store(columns, values); }

 private:
  // Only CatalogRowRefused is caught; any other exception thrown by the store leaves this method.
  void Store(const ColumnDescriptors& columns, const RowValues& values) {
    try {
      kelvaro::StoreCatalogRow(store_, version_, objectId_, columns, values);
    } catch (const CatalogRowRefused&) {
      // A deleted row without its key cannot be placed; it is left out.
    }
  }
  CatalogStore& store_;
  SqlVersion version_;
  int32_t objectId_;
};

// Hands each row to one of two receivers, as `ghost` says.
struct SwitchingSink final : RowSink {
  SwitchingSink(RowSink& g, RowSink& o) : ghostSink(g), olderSink(o) {}
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override {
    (ghost ? ghostSink : olderSink).StoreCatalogRow(objectId, columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    (ghost ? ghostSink : olderSink).AppendGridRow(columns, values);
  }
  RowSink& ghostSink;
  RowSink& olderSink;
  // Set before each row by the beforeRow callback in ReadDeletedSystemRows; a row handed on with
  // no callback before it goes to olderSink.
  bool ghost = false;
};

// Appends copies of `from`'s elements after `to`'s, keeping both orders.
template <typename Rows>
void Append(Rows& to, const Rows& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Appends every array of `from` that a dropped table is rebuilt from.
void AppendRows(CatalogStore& to, const CatalogStore& from) {
  // Ghosts are appended before older copies, so the first-match lookups below (IndexIdOf,
  // InRowAllocUnit, layout loops) find a ghost row before an older copy of it.
  Append(to.ColumnRows, from.ColumnRows);
  Append(to.ObjectRows, from.ObjectRows);
  Append(to.ColParRows, from.ColParRows);
  Append(to.HobtColumnRows, from.HobtColumnRows);
  Append(to.RowsetRows2005, from.RowsetRows2005);
  Append(to.RowsetColumnRows, from.RowsetColumnRows);
  Append(to.AllocUnitRows2005, from.AllocUnitRows2005);
  Append(to.RsColRows, from.RsColRows);
  Append(to.RowsetRows2008, from.RowsetRows2008);
  Append(to.AllocUnitRows2008, from.AllocUnitRows2008);
  Append(to.SchObjRows, from.SchObjRows);
}

// Searches the deleted rows of system table `objectId` (pages of
// `objectId` / `indexPart`) into `scratch`. False when the table has no
// descriptors.
bool ReadDeletedSystemRows(int32_t objectId, int16_t indexPart, const TableRowsContext& context,
                           const CatalogStore& liveStore, CatalogStore& scratch, DeletedScanState& deleted,
                           PageRunState& run) {
  const SqlVersion version = context.shared.SqlVersion;
  TableReadPlan plan;
  // Descriptors come from the live catalog's column rows; a failed build or an empty list means
  // the table cannot be parsed.
  if (!BuildColumnDescriptors(objectId, version, liveStore.ColumnRows, plan.columns, plan.shape).ok ||
      plan.columns.empty()) {
    return false;
  }
  TableReadUnit unit;
  unit.objectPart = objectId;
  // Under 2000 the pages are keyed by object id alone, so the index part is forced to 0.
  unit.indexPart = version == SqlVersion::k2000 ? 0 : indexPart;
  plan.units.push_back(unit);
  // The plan is built by hand rather than through PlanTableRead, so it is marked ready here.
  plan.status = TablePlanStatus::kReady;
  // Ghost records hold a row's last state; free space may hold older
  // copies of it (page splits, rewrites), so the ghosts come first.
  CatalogStore ghosts;
  CatalogStore older;
  ScratchCatalogSink toGhosts(ghosts, version, objectId);
  ScratchCatalogSink toOlder(older, version, objectId);
  SwitchingSink sink(toGhosts, toOlder);
  // The search mode is forced to restricted; `deleted` and `run` persist across every system table
  // searched for one name.
  ReadDeletedTableRows(plan, context, sink, deleted, run, DeletedScanMode::kRestricted,
                       [&sink](const DeletedRowLocation& where) { sink.ghost = where.place == DeletedRowPlace::kGhost; });
  // `scratch` keeps the rows of earlier calls; these are added after them.
  AppendRows(scratch, ghosts);
  AppendRows(scratch, older);
  return true;
}

// The digits of a date text ("2008-05-06 12:30:00.000" -> "20080506123000000"),
// padded with zeros to 17; empty when it does not start with a year.
std::string DateDigits(std::string_view text) {
  text = TrimControl(text);
  // Needs at least 10 characters starting with a digit; "2008-05-06" gives "20080506", padded to
  // "20080506000000000".
  if (text.size() < 10 || !std::isdigit(static_cast<unsigned char>(text[0]))) return {};
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  if (digits.size() < 8) return {};
  // Only pads: a text with more than 17 digits keeps them all.
  digits.resize(std::max<size_t>(digits.size(), 17), '0');
  return digits;
}

// Index of the row with the latest date after 1900-01-01 among `dates`
// (first of equal dates), -1 when none.
int LatestDate(const std::vector<std::string>& dates) {
  const std::string floor = "19000101000000000";
  int best = -1;
  std::string bestDigits;
  for (size_t i = 0; i < dates.size(); ++i) {
    const std::string digits = DateDigits(dates[i]);
    // Digit strings of equal length compare as strings in date order; the floor itself is
    // excluded.
    if (digits.empty() || digits <= floor) continue;
    // The strict comparison keeps the first of equal dates.
    if (best < 0 || digits > bestDigits) {
      best = int(i);
      bestDigits = digits;
    }
  }
  return best;
}

// Index id of a rowset of `store` (-1 when absent).
int32_t IndexIdOf(const CatalogStore& store, SqlVersion version, int64_t rowsetId) {
  // Any version other than 2005 uses the 2008 rowset rows; the first row with the id wins.
  if (version == SqlVersion::k2005) {
    for (const RowsetRow2005& r : store.RowsetRows2005) {
      if (r.rowsetid == rowsetId) return r.idminor;
    }
  } else {
    for (const RowsetRow2008& r : store.RowsetRows2008) {
      if (r.rowsetid == rowsetId) return r.idminor;
    }
  }
  return -1;
}

// The in-row allocation unit (type 1) owned by `rowsetId`, 0 when none.
int64_t InRowAllocUnit(const CatalogStore& store, SqlVersion version, int64_t rowsetId) {
  // The first type-1 row owned by the rowset wins; under 2005 only the 2005 rows are looked at,
  // otherwise only the 2008 ones.
  const auto& units = version == SqlVersion::k2005 ? store.AllocUnitRows2005 : store.AllocUnitRows2008;
  for (const AllocUnitRow& u : units) {
    if (u.ownerid == rowsetId && u.type == 1) return u.auid;
  }
  return 0;
}

// `ok` stays false; the plan is left empty.
DroppedPlan Fail(std::string why) {
  DroppedPlan result;
  result.failure = std::move(why);
  return result;
}

void Finish(DroppedPlan& result, SqlVersion version) {
  result.plan.shape = ComputeTableShape(version, result.plan.columns);
  result.plan.status = TablePlanStatus::kReady;
  result.ok = true;
}

DroppedPlan Deleted2000(std::string_view name, const TableRowsContext& context, const CatalogStore& liveStore,
                        DeletedScanState& deleted, PageRunState& run) {
  CatalogStore scratch;
  // Object table 1 is read first, since the object id it gives selects the column rows.
  if (!ReadDeletedSystemRows(1, 0, context, liveStore, scratch, deleted, run)) {
    return Fail("the object table has no column descriptors");
  }
  std::vector<const ObjectRow*> named;
  std::vector<std::string> dates;
  for (const ObjectRow& o : scratch.ObjectRows) {
    if (!SameNameIgnoringCase(o.name, name)) continue;
    named.push_back(&o);
    dates.push_back(o.crdate);
  }
  if (named.empty()) return Fail("no deleted object row is named " + std::string(name));
  const int chosen = LatestDate(dates);
  if (chosen < 0) return Fail("no deleted object row named " + std::string(name) + " has a creation date");
  DroppedPlan result;
  result.objectId = named[size_t(chosen)]->id;
  if (!ReadDeletedSystemRows(3, 0, context, liveStore, scratch, deleted, run)) {
    return Fail("the column table has no column descriptors");
  }
  for (const ColumnDescriptor& c : scratch.ColumnRows) {
    // Column rows of other objects, and rows with colstat 4, are left out.
    if (c.id != result.objectId || c.colstat == 4) continue;
    result.plan.columns.push_back(c);
  }
  FirstColumnPerColid(result.plan.columns);
  if (result.plan.columns.empty()) {
    return Fail("no deleted column row of object " + std::to_string(result.objectId));
  }
  TableReadUnit unit;
  unit.objectPart = result.objectId;
  // Only the object part is set: 2000 pages are keyed by object id.
  result.plan.units.push_back(unit);
  result.plan.lastTableKey = std::to_string(result.objectId);
  Finish(result, SqlVersion::k2000);
  return result;
}

DroppedPlan Deleted2005Or2008(std::string_view name, const TableRowsContext& context,
                              const CatalogStore& liveStore, DeletedScanState& deleted, PageRunState& run) {
  const SqlVersion version = context.shared.SqlVersion;
  const bool is2005 = version == SqlVersion::k2005;
  CatalogStore scratch;
  // Objects come from system table 34, index part 1; here a missing descriptor fails, but the
  // later reads below ignore their result, and an empty store then fails on the piece that is
  // missing.
  if (!ReadDeletedSystemRows(34, 1, context, liveStore, scratch, deleted, run)) {
    return Fail("the object table has no column descriptors");
  }
  std::vector<const SchObjRow*> named;
  std::vector<std::string> dates;
  for (const SchObjRow& o : scratch.SchObjRows) {
    if (!SameNameIgnoringCase(o.name, name)) continue;
    named.push_back(&o);
    dates.push_back(o.created);
  }
  if (named.empty()) return Fail("no deleted object row is named " + std::string(name));
  const int chosen = LatestDate(dates);
  if (chosen < 0) return Fail("no deleted object row named " + std::string(name) + " has a creation date");
  DroppedPlan result;
  result.objectId = named[size_t(chosen)]->id;
  const int32_t id = result.objectId;

  ReadDeletedSystemRows(41, 1, context, liveStore, scratch, deleted, run);
  ColumnDescriptors columns;
  for (const ColParRow& p : scratch.ColParRows) {
    // Rows with status 144 or more are left out.
    if (p.id != id || p.status >= 144) continue;
    ColumnDescriptor c;
    c.name = std::string(TrimControl(p.name));
    c.id = id;
    c.xtype = p.xtype;
    c.typestat = p.status;
    c.xusertype = p.utype;
    c.length = p.length;
    c.xprec = p.prec;
    c.xscale = p.scale;
    c.colid = p.colid;
    // colorder starts as the colid; the layout step below replaces it with the null-bit position.
    c.colstat = p.status;
    c.number = p.number;
    c.colorder = p.colid;
    c.collationid = p.collationid;
    columns.push_back(c);
  }
  FirstColumnPerColid(columns);
  if (columns.empty()) return Fail("no deleted column row of object " + std::to_string(id));

  ReadDeletedSystemRows(5, 0, context, liveStore, scratch, deleted, run);
  std::vector<int64_t> rowsets;
  // Every rowset row of the object is collected, copies included.
  AppendObjectRowsets(scratch, version, id, rowsets);
  // Copies of one rowset row count once.
  std::vector<int64_t> partitions;
  std::set<int64_t> seen;
  for (int64_t r : rowsets) {
    if (seen.insert(r).second) partitions.push_back(r);
  }
  // A table has a heap (index id 0) or a clustered index (1), never both:
  // when the deleted rows hold both, one replaced the other (a clustered
  // index built on a heap, or dropped from it) and its rows were deleted
  // then. Rowset ids grow as they are handed out, so the kind with the
  // larger id is the table's last; the other kind's rowsets are left out.
  int64_t newestHeap = 0;
  int64_t newestClustered = 0;
  for (int64_t r : partitions) {
    const int32_t indexId = IndexIdOf(scratch, version, r);
    if (indexId == 0) newestHeap = std::max(newestHeap, r);
    if (indexId == 1) newestClustered = std::max(newestClustered, r);
  }
  if (newestHeap != 0 && newestClustered != 0) {
    // The smaller newest id marks the replaced kind: newest heap 100 and newest clustered 200 give
    // 0, so every heap rowset is dropped.
    const int32_t replaced = newestHeap < newestClustered ? 0 : 1;
    partitions.erase(std::remove_if(partitions.begin(), partitions.end(),
                                    [&](int64_t r) { return IndexIdOf(scratch, version, r) == replaced; }),
                     partitions.end());
  }
  // Stable, so rowsets with equal index id keep their first-seen order; a rowset with no rowset
  // row gets -1 and sorts first.
  std::stable_sort(partitions.begin(), partitions.end(), [&](int64_t a, int64_t b) {
    return IndexIdOf(scratch, version, a) < IndexIdOf(scratch, version, b);
  });
  if (partitions.empty()) return Fail("no deleted rowset row of object " + std::to_string(id));

  ReadDeletedSystemRows(7, 0, context, liveStore, scratch, deleted, run);
  for (int64_t rowset : partitions) {
    const int32_t indexId = IndexIdOf(scratch, version, rowset);
    // Only heap and clustered rowsets are read; other indexes are skipped.
    if (indexId != 0 && indexId != 1) continue;
    TableReadUnit unit;
    unit.rowsetId = rowset;
    unit.indexId = indexId;
    unit.allocUnitId = InRowAllocUnit(scratch, version, rowset);
    // A rowset with no in-row allocation unit is skipped rather than failing.
    if (unit.allocUnitId == 0) continue;
    // The page keys come from the allocation-unit id.
    const AllocUnitParts parts = SplitAllocUnitId(unit.allocUnitId);
    unit.objectPart = parts.objectPart;
    unit.indexPart = parts.indexPart;
    result.plan.units.push_back(unit);
  }
  if (result.plan.units.empty()) return Fail("no deleted allocation-unit row of object " + std::to_string(id));

  // Every column's layout is taken from the first unit's rowset only.
  const int64_t first = result.plan.units.front().rowsetId;
  // The layout table is 13 under 2005 and 3 under 2008.
  ReadDeletedSystemRows(is2005 ? 13 : 3, 0, context, liveStore, scratch, deleted, run);
  for (ColumnDescriptor& c : columns) {
    bool placed = false;
    if (is2005) {
      for (const HobtColumnRow& h : scratch.HobtColumnRows) {
        if (h.hobtid != first || h.hobtcolumnid != c.colid) continue;
        c.xoffset = h.offsetleaf;
        c.bitpos = h.bitposleaf;
        c.colorder = h.nullbitleaf;
        placed = true;
        break;
      }
    } else {
      for (const RsColRow& r : scratch.RsColRows) {
        if (r.rsid != first || r.rscolid != c.colid) continue;
        // The low 16 bits are read as a signed number: offset 0x0000FFFC gives -4.
        c.xoffset = int16_t(uint16_t(uint32_t(r.offset) & 0xFFFF));
        c.bitpos = r.bitpos;
        c.colorder = int16_t(uint16_t(uint32_t(r.nullbit) & 0xFFFF));
        placed = true;
        break;
      }
    }
    // One column without a layout row fails the whole plan.
    if (!placed) return Fail("no deleted column-layout row for column " + c.name);
  }
  result.plan.columns = std::move(columns);
  result.plan.partitions = partitions;
  result.plan.captions.clear();
  for (size_t i = 0; i < partitions.size(); ++i) {
    // One caption per partition, numbered from 1 in partition order.
    result.plan.captions.push_back(std::string(kDroppedPartitionPrefix) + std::to_string(i + 1));
  }
  // The table key is the first unit's allocation-unit id as decimal text.
  result.plan.lastTableKey = std::to_string(result.plan.units.front().allocUnitId);
  // These are the deleted allocation-unit rows gathered in scratch, copies included.
  result.allocUnits = is2005 ? scratch.AllocUnitRows2005 : scratch.AllocUnitRows2008;
  Finish(result, version);
  return result;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // Both names are trimmed before their lengths are compared.
  a = TrimControl(a);
  b = TrimControl(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Example: colids 2, 1, 2 keep the first 2 and the 1, then sort to 1, 2.
void FirstColumnPerColid(ColumnDescriptors& columns) {
  ColumnDescriptors kept;
  std::set<int32_t> seen;
  for (const ColumnDescriptor& c : columns) {
    if (seen.insert(c.colid).second) kept.push_back(c);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ColumnDescriptor& x, const ColumnDescriptor& y) { return x.colid < y.colid; });
  columns = std::move(kept);
}

DroppedPlan PlanFromDeletedCatalog(std::string_view name, const TableRowsContext& context,
                                   const CatalogStore& liveStore, DeletedScanState& deleted, PageRunState& run) {
  // Every version other than 2000 and kUnknown takes the 2005/2008 route.
  switch (context.shared.SqlVersion) {
    case SqlVersion::k2000:
      return Deleted2000(name, context, liveStore, deleted, run);
    case SqlVersion::kUnknown:
      return Fail("the version of the files is not known");
    default:
      return Deleted2005Or2008(name, context, liveStore, deleted, run);
  }
}

DroppedPlan PlanFromEarlyCatalog(std::string_view name, SqlVersion sqlVersion, CatalogStore& earlyStore) {
  const ObjectRow* found = nullptr;
  // The first matching object row is taken, whatever its date.
  for (const ObjectRow& o : earlyStore.ObjectRows) {
    if (SameNameIgnoringCase(o.name, name)) {
      found = &o;
      break;
    }
  }
  if (found == nullptr) return Fail("the early file has no object named " + std::string(name));
  DroppedPlan result;
  result.objectId = found->id;
  // objectType is the trimmed xtype, while the request below gets it untrimmed.
  result.objectType = std::string(TrimControl(found->xtype));
  TableReadPlanRequest request;
  request.objectId = found->id;
  request.objectType = found->xtype;
  result.plan = PlanTableRead(request, sqlVersion, earlyStore);
  if (result.plan.status != TablePlanStatus::kReady) {
    // The failure is named, but the returned plan keeps PlanTableRead's status.
    result.failure = "the early file's structure of " + std::string(name) + " cannot be read";
    return result;
  }
  FirstColumnPerColid(result.plan.columns);
  // An object row whose column rows are not there gives no structure.
  if (result.plan.columns.empty()) {
    result.failure = "the early file has no column rows of " + std::string(name);
    return result;
  }
  // When HasRsColRows holds, the 2008 rows replace the 2005 ones; when neither test holds,
  // allocUnits stays empty.
  if (sqlVersion == SqlVersion::k2005) result.allocUnits = earlyStore.AllocUnitRows2005;
  if (HasRsColRows(sqlVersion)) result.allocUnits = earlyStore.AllocUnitRows2008;
  result.plan.captions.clear();
  for (size_t i = 0; i < result.plan.partitions.size(); ++i) {
    result.plan.captions.push_back(std::string(kDroppedPartitionPrefix) + std::to_string(i + 1));
  }
  Finish(result, sqlVersion);
  return result;
}

}  // namespace kelvaro
