/*
 * Plans and runs the whole-table read. PlanTableRead checks the version and object type, builds
 * the column descriptors, then picks the units. Under 2000 that is one object id; under 2005/2008
 * it is a given id, the K-th rowset, or every rowset of index id 0 or 1, each mapped to its
 * allocation unit. TableUnitPages selects one page list per unit in unit order. ReadTableRows
 * parses those lists one after another into a single sink, sharing the row count and progress
 * across units.
 */
#include "recovery/whole_table_read.h"

#include <utility>

#include "catalog/catalog_lookups.h"
#include "catalog/table_storage.h"
#include "common/number_forms.h"
#include "recovery/table_data.h"

namespace kelvaro {

namespace {

// The index id of a rowset (-1 when the rowset is not in the catalog).
int32_t RowsetIndexId(const CatalogStore& store, SqlVersion version, int64_t rowsetId) {
  // Only 2005 has its own rowset rows; every other version is looked up in the 2008 rows. A
  // missing rowset gives -1, which the all-partitions path skips.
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

}  // namespace

TableReadPlan PlanTableRead(const TableReadPlanRequest& request, SqlVersion sqlVersion, CatalogStore& store) {
  TableReadPlan plan;
  const bool is2000 = sqlVersion == SqlVersion::k2000;
  // Status stays kUnknownVersion, the plan's default.
  if (!is2000 && !HasRowsets(sqlVersion)) return plan;
  const std::string type(TrimControl(request.objectType));
  // Type "P" of 2005 reads a fixed unit with whatever descriptors are in
  // force, which a whole-table read does not have: tables only.
  if (type != "U" && type != "S") {
    plan.status = TablePlanStatus::kNotATable;
    return plan;
  }
  // Descriptors are built before any unit is chosen, so a refused column fails the plan under
  // every version.
  const DescriptorBuild build =
      BuildColumnDescriptors(request.objectId, sqlVersion, store.ColumnRows, plan.columns, plan.shape,
                             request.typesAsBytes);
  if (!build.ok) {
    plan.status = TablePlanStatus::kDescriptorFailed;
    plan.refusal = build.refusal;
    return plan;
  }
  if (is2000) {
    TableReadUnit unit;
    // Under 2000 the unit is just an object id, with the given one taking precedence.
    unit.objectPart = request.givenObjectPart.value_or(request.objectId);
    plan.units.push_back(unit);
    plan.lastTableKey = std::to_string(request.objectId);
    plan.status = TablePlanStatus::kReady;
    return plan;
  }
  // Cleared first so rowsets of an earlier object do not leak into this list.
  store.PartitionList.clear();
  ListObjectRowsets(store, sqlVersion, request.objectId);
  plan.partitions = store.PartitionList;
  plan.captions = PartitionCaptions(sqlVersion, plan.partitions.size());
  // A given id bypasses the rowset, index-id and storage checks; rowsetId and allocUnitId stay 0
  // and lastTableKey stays empty.
  if (request.givenObjectPart.has_value()) {
    TableReadUnit unit;
    unit.objectPart = *request.givenObjectPart;
    unit.indexPart = request.givenIndexPart.value_or(0);
    plan.units.push_back(unit);
    plan.status = TablePlanStatus::kReady;
    return plan;
  }
  if (plan.partitions.empty()) {
    plan.status = TablePlanStatus::kNoRowsets;
    return plan;
  }
  // Records of a compressed, columnstore or sparse table are no plain
  // records: decoded as such they would give wrong values.
  plan.refusal = UnreadableStorageText(store, sqlVersion, request.objectId, ObjectNameOf(store, request.objectId));
  if (!plan.refusal.empty()) {
    plan.status = TablePlanStatus::kUnreadableStorage;
    return plan;
  }
  auto addUnit = [&](int64_t rowset, int32_t indexId) {
    TableReadUnit unit;
    unit.rowsetId = rowset;
    unit.indexId = indexId;
    unit.allocUnitId = FindAllocUnit(store, sqlVersion, rowset);
    const AllocUnitParts parts = SplitAllocUnitId(unit.allocUnitId);
    unit.objectPart = parts.objectPart;
    unit.indexPart = parts.indexPart;
    plan.units.push_back(unit);
  };
  if (request.partition.has_value()) {
    const int k = *request.partition;
    // K counts from 1: with three partitions, K=2 reads partitions[1], whatever its index id.
    if (k < 1 || size_t(k) > plan.partitions.size()) {
      plan.status = TablePlanStatus::kNoSuchPartition;
      return plan;
    }
    const int64_t rowset = plan.partitions[size_t(k - 1)];
    addUnit(rowset, RowsetIndexId(store, sqlVersion, rowset));
  } else {
    for (int64_t rowset : plan.partitions) {
      const int32_t indexId = RowsetIndexId(store, sqlVersion, rowset);
      // Nonclustered indexes and rowsets missing from the catalog (-1) are skipped. If none
      // remains, the plan is ready with no units and reads nothing.
      if (indexId == 0 || indexId == 1) addUnit(rowset, indexId);
    }
  }
  if (!plan.units.empty()) plan.lastTableKey = std::to_string(plan.units.front().allocUnitId);
  plan.status = TablePlanStatus::kReady;
  return plan;
}

std::vector<std::vector<int32_t>> TableUnitPages(const TableReadPlan& plan, const PageRunOptions& options,
                                                 const TableRowsContext& context) {
  std::vector<std::vector<int32_t>> lists;
  const bool is2000 = context.shared.SqlVersion == SqlVersion::k2000;
  for (const TableReadUnit& unit : plan.units) {
    // One list per unit, in unit order, so ReadTableRows pairs lists[u] with units[u].
    lists.push_back(is2000 ? SelectObjectPages(context.files.directory, unit.objectPart, options.skipFreePages)
                           : SelectAllocUnitPages(context.files.directory, context.shared.SqlVersion,
                                                  context.shared.CatalogMode, unit.objectPart, unit.indexPart,
                                                  options.skipFreePages));
  }
  return lists;
}

TableReadTotals ReadTableRows(const TableReadPlan& plan, const PageRunOptions& options,
                              const TableRowsContext& context, RowSink& sink, PageRunState& state,
                              int64_t rowLimit) {
  TableReadTotals totals;
  if (plan.status != TablePlanStatus::kReady) return totals;
  // Rows handed to the receiver so far, for the row limit of the next unit.
  int64_t rows = 0;
  std::vector<std::vector<int32_t>> lists = TableUnitPages(plan, options, context);
  int64_t stepPages = 0;
  for (const std::vector<int32_t>& list : lists) stepPages += int64_t(list.size());
  context.host.BeginStep(state.stepName, stepPages);
  int64_t pagesBefore = 0;
  for (size_t u = 0; u < plan.units.size(); ++u) {
    const TableReadUnit& unit = plan.units[u];
    // Rebuilt for each unit so it carries the rows counted so far, letting the row limit span
    // units.
    const PageRunContext run{context.files, plan.columns, context.shared, context.skip, context.trace,
                             context.text,  context.messages, context.host, sink, rows, rowLimit,
                             context.damage};
    // Moves the unit's list into state, so lists[u] is empty afterwards.
    BeginPageRun(state, std::move(lists[u]), options, context.text);
    state.stepPagesBefore = pagesBefore;
    ContinueParsePageRun(unit.objectPart, run, state);
    pagesBefore += int64_t(state.PageList.size());
    totals.pages += int32_t(state.PageList.size());
    totals.pagesParsed += state.pagesParsed;
    rows += state.gridRows;
    if (state.failedPageIndex >= 0) ++totals.failedPages;
    // A failed page does not stop the read; the row limit or a user stop does.
    if (state.stoppedAtLimit || state.stoppedByUser) break;
  }
  totals.rows = rows;
  return totals;
}

}  // namespace kelvaro
