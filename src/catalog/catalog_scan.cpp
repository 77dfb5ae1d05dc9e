/*
 * Loads a database's system tables into the catalog store: it mounts the file set, chooses every
 * system table's pages in advance, then reads each table in the version's list order through one
 * page run per table. Catalog mode stays on for the whole run, so the parser hands system-table
 * rows to a CatalogStoreSink, which fills the store. Descriptors for each later table can come
 * from the column rows that earlier tables left in the store. A refused descriptor build returns
 * early with catalog mode still on; otherwise catalog mode is switched off and the object names
 * are collected for the tree.
 */
#include "catalog/catalog_scan.h"

#include <span>
#include <utility>
#include <vector>

#include "catalog/column_conversion.h"
#include "catalog/page_chain.h"
#include "record/system_tables.h"
#include "storage/mount.h"

namespace kelvaro {
CatalogScanResult CatalogScan(const CatalogScanRequest& request, const CatalogScanContext& context) {
  CatalogScanResult result;
  SharedValues& shared = context.shared;
  // The catalog mode routes the system tables' rows to the store; a scan run
  // again after an earlier one (which turned it off) needs it on as well.
  shared.CatalogMode = true;

  MountRequest mount;
  mount.primaryPath = request.primaryPath;
  mount.secondaryPaths = request.secondaryPaths;
  // PFS allocation flags are needed only to tell free pages apart, so they are read only when free
  // pages are skipped.
  mount.readPfsAllocation = request.pages.skipFreePages;
  mount.forcedVersion = request.forcedVersion;
  mount.jobs = request.jobs;
  if (!MountFileSet(mount, context.files, context.versionChoice, shared, context.messages, context.host)) {
    result.status = CatalogScanStatus::kMountFailed;
    return result;
  }

  // Pages the mount could not read in full are in no page list: reported
  // here, once, for the whole set.
  if (context.damage != nullptr) {
    // The unread page list belongs to the whole mounted set, so it is reported once here rather
    // than per table.
    for (int32_t page : context.files.unreadPageList) context.damage->Add(DamageReason::kPageNotRead, page, -1);
  }

  CatalogStoreSink sink(context.store, shared, context.gridRows);
  // Every catalog run shares this context. It uses kNoRowLimit because every row must reach the
  // store.
  const PageRunContext runContext{context.files, context.columns, shared,           context.skip,
                                  context.trace, context.text,    context.messages, context.host,
                                  sink,          0,               kNoRowLimit,
                                  context.damage};
  const SqlVersion version = shared.SqlVersion;
  // Every system table's pages are chosen first (from the page directory
  // and the files alone), so the catalog step knows its pages in advance.
  const std::span<const SystemTable> tables = SystemTables(version);
  std::vector<std::vector<int32_t>> tablePages;
  std::vector<std::vector<int32_t>> tableChained;
  int64_t catalogPages = 0;
  for (const SystemTable& table : tables) {
    // Each system table's list entry chooses how its pages are found: by allocation unit (object
    // id plus index part) or by object id alone.
    const bool byUnit = table.pages == SystemTablePages::kByAllocationUnit;
    std::vector<int32_t> pages =
        byUnit ? SelectAllocUnitPages(context.files.directory, version, shared.CatalogMode, table.objectId,
                                      table.indexPart, request.pages.skipFreePages)
               : SelectObjectPages(context.files.directory, table.objectId, request.pages.skipFreePages);
    const CatalogPageMatch match{version, table.objectId, byUnit, table.indexPart};
    tableChained.push_back(AddChainedPages(context.files, match, pages));
    // The sum over all tables is the step total given to BeginStep, so progress covers the whole
    // catalog step.
    catalogPages += int64_t(pages.size());
    tablePages.push_back(std::move(pages));
  }
  context.host.BeginStep("catalog", catalogPages);
  int64_t pagesBefore = 0;
  for (size_t t = 0; t < tables.size(); ++t) {
    const SystemTable& table = tables[t];
    // The table's array is emptied first, so a repeated scan does not append to the rows of an
    // earlier one.
    ClearCatalogTable(context.store, version, table.objectId);
    // Descriptors can be built from ColumnRows filled by a table read earlier in the list, which
    // is why the list order matters.
    const DescriptorBuild build =
        BuildColumnDescriptors(table.objectId, version, context.store.ColumnRows, context.columns, context.shape);
    if (!build.ok) {
      if (!build.refusal.empty()) context.host.ShowMessage(build.refusal);
      context.host.ShowPrompt(DescriptorFailureText(context.messages, table.objectId));
      result.status = CatalogScanStatus::kDescriptorFailed;
      result.failedObjectId = table.objectId;
      return result;
    }
    // PageList is cleared before each run, so the page counts read after the run describe this
    // table only.
    context.run.PageList.clear();
    // The chained pages are moved out now and stored in this table's load once the run ends.
    std::vector<int32_t> chained = std::move(tableChained[t]);
    BeginPageRun(context.run, std::move(tablePages[t]), request.pages, context.text);
    // stepPagesBefore offsets this run's progress by the pages of earlier tables within the single
    // catalog step.
    context.run.stepPagesBefore = pagesBefore;
    ContinueParsePageRun(table.objectId, runContext, context.run);
    pagesBefore += int64_t(context.run.PageList.size());
    // The after-step runs once this table's rows are in the store. Column conversion and
    // ObjectRows building rely on the arrays of tables read before it.
    switch (table.after) {
      case AfterSystemTable::kNothing: break;
      case AfterSystemTable::kSortColumnRows: SortColumnRows(context.store.ColumnRows); break;
      case AfterSystemTable::kConvertColumnRows: ConvertColumnRows(context.store, version); break;
      case AfterSystemTable::kBuildObjectRows: BuildObjectRows(context.store); break;
    }
    CatalogTableLoad load;
    load.objectId = table.objectId;
    load.pages = static_cast<int32_t>(context.run.PageList.size());
    load.pagesParsed = context.run.pagesParsed;
    load.failedPageIndex = context.run.failedPageIndex;
    // The row count is taken after the after-step, so it reflects any sorting or building that
    // step did.
    load.rows = CatalogTableSize(context.store, version, table.objectId);
    load.knownLayout = build.knownLayout;
    load.chainedPages = std::move(chained);
    result.tables.push_back(load);
  }

  // Catalog mode is switched off only on this complete path; both early returns leave it on.
  shared.CatalogMode = false;
  result.treeNames.reserve(context.store.ObjectRows.size());
  // Every ObjectRows entry gives a tree name, in store order, whatever its type.
  for (const ObjectRow& o : context.store.ObjectRows) result.treeNames.push_back(o.name);
  return result;
}

}  // namespace kelvaro
