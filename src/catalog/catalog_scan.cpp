#include "catalog/catalog_scan.h"

#include <span>

#include "catalog/column_conversion.h"
#include "storage/mount.h"

namespace kelvaro {
namespace {

// What follows the run of one system table.
enum class AfterRun { kNothing, kSortColumnRows, kConvertColumnRows, kBuildObjectRows };

struct CatalogStep {
  int32_t objectId;
  int16_t indexPart;  // 2005/2008 allocation-unit index part
  AfterRun after;
};

constexpr CatalogStep kSteps2000[] = {{3, 0, AfterRun::kSortColumnRows}, {1, 0, AfterRun::kNothing}};
constexpr CatalogStep kSteps2005[] = {{41, 1, AfterRun::kNothing},          {13, 0, AfterRun::kNothing},
                                      {5, 0, AfterRun::kNothing},           {4, 0, AfterRun::kConvertColumnRows},
                                      {34, 1, AfterRun::kNothing},          {7, 0, AfterRun::kBuildObjectRows}};
constexpr CatalogStep kSteps2008[] = {{41, 1, AfterRun::kNothing},
                                      {3, 0, AfterRun::kNothing},
                                      {5, 0, AfterRun::kConvertColumnRows},
                                      {34, 1, AfterRun::kNothing},
                                      {7, 0, AfterRun::kBuildObjectRows}};

std::span<const CatalogStep> StepsOf(std::string_view sqlVersion) {
  if (sqlVersion == "SQL2000") return kSteps2000;
  if (sqlVersion == "SQL2005") return kSteps2005;
  if (sqlVersion == "SQL2008") return kSteps2008;
  return {};
}

// Entries in the array that `objectId` fills under `sqlVersion`.
int32_t TableSize(const CatalogStore& store, std::string_view sqlVersion, int32_t objectId) {
  if (sqlVersion == "SQL2000") {
    if (objectId == 3) return store.ColumnRowCount();
    if (objectId == 1) return static_cast<int32_t>(store.ObjectRows.size());
    return 0;
  }
  const bool is2005 = sqlVersion == "SQL2005";
  switch (objectId) {
    case 41: return store.ColParCount();
    case 13: return store.HobtColumnCount();
    case 4: return store.RowsetColumnCount();
    case 3: return store.RsColCount();
    case 5: return is2005 ? store.RowsetCount2005() : store.RowsetCount2008();
    case 7: return is2005 ? store.AllocUnitCount2005() : store.AllocUnitCount2008();
    case 34: return store.SchObjCount();
    default: return 0;
  }
}

}  // namespace

CatalogScanResult CatalogScan(const CatalogScanRequest& request, const CatalogScanContext& context) {
  CatalogScanResult result;
  SharedValues& shared = context.shared;
  // The catalog mode routes the system tables' rows to the store; a scan run
  // again after an earlier one (which turned it off) needs it on as well.
  shared.CatalogMode = true;

  MountRequest mount;
  mount.primaryPath = request.primaryPath;
  mount.secondaryPaths = request.secondaryPaths;
  mount.readPfsAllocation = request.pages.skipFreePages;
  mount.forcedVersion = request.forcedVersion;
  if (!MountFileSet(mount, context.files, context.versionChoice, shared, context.messages, context.host)) {
    result.status = CatalogScanStatus::kMountFailed;
    return result;
  }

  // Pages the mount could not read in full are in no page list: reported
  // here, once, for the whole set.
  if (context.damage != nullptr) {
    for (int32_t page : context.files.unreadPageList) context.damage->Add(DamageReason::kPageNotRead, page, -1);
  }

  CatalogStoreSink sink(context.store, shared, context.gridRows);
  const PageRunContext runContext{context.files, context.columns, shared,           context.skip,
                                  context.trace, context.text,    context.messages, context.host,
                                  sink,          0,               kNoRowLimit,
                                  context.damage};
  const std::string version = shared.SqlVersion;
  for (const CatalogStep& step : StepsOf(version)) {
    ClearCatalogTable(context.store, version, step.objectId);
    const DescriptorBuild build =
        BuildColumnDescriptors(step.objectId, version, context.store.ColumnRows, context.columns, context.shape);
    if (!build.ok) {
      if (!build.refusal.empty()) context.host.ShowMessage(build.refusal);
      context.host.ShowPrompt(DescriptorFailureText(context.messages, step.objectId));
      result.status = CatalogScanStatus::kDescriptorFailed;
      result.failedObjectId = step.objectId;
      return result;
    }
    context.run.PageList.clear();
    if (version == "SQL2000") {
      RunObjectPages(step.objectId, request.pages, runContext, context.run);
    } else {
      RunAllocUnitPages(step.objectId, step.indexPart, request.pages, runContext, context.run);
    }
    switch (step.after) {
      case AfterRun::kNothing: break;
      case AfterRun::kSortColumnRows: SortColumnRows(context.store.ColumnRows); break;
      case AfterRun::kConvertColumnRows: ConvertColumnRows(context.store, version); break;
      case AfterRun::kBuildObjectRows: BuildObjectRows(context.store); break;
    }
    CatalogTableLoad load;
    load.objectId = step.objectId;
    load.pages = static_cast<int32_t>(context.run.PageList.size());
    load.pagesParsed = context.run.pagesParsed;
    load.failedPageIndex = context.run.failedPageIndex;
    load.rows = TableSize(context.store, version, step.objectId);
    result.tables.push_back(load);
  }

  shared.CatalogMode = false;
  result.treeNames.reserve(context.store.ObjectRows.size());
  for (const ObjectRow& o : context.store.ObjectRows) result.treeNames.push_back(o.name);
  return result;
}

}  // namespace kelvaro
