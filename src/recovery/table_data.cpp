/*
 * Selects the pages of one table, parses them into the result grid and reports what the window
 * should show. LoadTableData picks the pages by version and object type: 2000 by object id,
 * 2005/2008 by the allocation unit of a rowset from PartitionList. It builds the column
 * descriptors unless they are kept, resets the grid and runs the pages into `context.run`.
 * NextRowsPage later resumes that same run state for the following grid page. BrowsePartition
 * turns a partition-list entry into allocation-unit parts. SharedValues (CommandContext,
 * RecoveryMode, LastTableKey) is read and updated across these calls.
 */
#include "recovery/table_data.h"

#include "catalog/catalog_lookups.h"
#include "catalog/table_storage.h"
#include "recovery/row_count_check.h"
#include "common/number_forms.h"

namespace kelvaro {

namespace {

bool Is2000(SqlVersion version) { return version == SqlVersion::k2000; }
// A version counts as 2005/2008 here exactly when it has rowsets.
bool Is2005Or2008(SqlVersion version) { return HasRowsets(version); }

bool DrivenByOtherCommand(const SharedValues& shared) { return KeepsStructure(shared.CommandContext); }

// `rowsBefore` is how many rows the grid already holds. It is 0 after a reset and DataRowCount()
// when type "P" appends, so the grid-page limit counts the rows from the right start.
PageRunContext RunContextOf(const TableReadContext& c, int64_t rowsBefore) {
  return PageRunContext{c.files, c.columns, c.shared, c.skip, c.trace, c.text, c.messages,
                        c.host,  c.grid,    rowsBefore, kGridRowLimit, c.damage};
}

// Builds the descriptors of `objectId` unless they are kept; false, with the
// texts to show in `result`, when the build is refused.
bool BuildDescriptors(int32_t objectId, bool keep, const TableReadContext& context, TableDataResult& result) {
  // Kept descriptors are used as they stand; nothing is rebuilt.
  if (keep) return true;
  const DescriptorBuild build =
      BuildColumnDescriptors(objectId, context.shared.SqlVersion, context.store.ColumnRows, context.columns,
                             context.shape);
  // On refusal the caller returns before resetting the grid and before setting CommandContext, so
  // both stay as they were.
  if (build.ok) return true;
  result.outcome = TableDataOutcome::kDescriptorFailed;
  result.refusal = build.refusal;
  result.failureText = DescriptorFailureText(context.messages, objectId);
  return false;
}

void CopyRunState(const PageRunState& run, TableDataResult& result) {
  result.rowCount = run.RowCount;
  result.pageTotalText = run.PageTotalText;
  result.morePages = run.MorePages;
}

}  // namespace

// Numbering starts at 1, and every version other than 2005 gets the 2008 prefix: count 3 under
// 2005 gives "normpartion:1", "normpartion:2", "normpartion:3".
std::vector<std::string> PartitionCaptions(SqlVersion sqlVersion, size_t count) {
  const std::string_view prefix = sqlVersion == SqlVersion::k2005 ? kPartitionPrefix2005 : kPartitionPrefix2008;
  std::vector<std::string> captions;
  captions.reserve(count);
  for (size_t i = 0; i < count; ++i) captions.push_back(std::string(prefix) + std::to_string(i + 1));
  return captions;
}

// Matches the branches of LoadTableData: "U" and "S" under 2000 and the rowset versions, "P" under
// 2005 only.
bool ReadsObjectType(SqlVersion sqlVersion, std::string_view trimmedType) {
  if (!Is2000(sqlVersion) && !Is2005Or2008(sqlVersion)) return false;
  if (trimmedType == "U" || trimmedType == "S") return true;
  return sqlVersion == SqlVersion::k2005 && trimmedType == "P";
}

std::string NoRowsetsText(std::string_view tableName, int32_t objectId) {
  std::string text = "table \"";
  text.append(tableName);
  text += "\" (id ";
  text += std::to_string(objectId);
  text += ") has no rowsets in the catalog";
  return text;
}


TableDataResult LoadTableData(const TableDataRequest& request, const TableReadContext& context) {
  TableDataResult result;
  SharedValues& shared = context.shared;
  const SqlVersion version = shared.SqlVersion;
  // When another command drives the read, RecoveryMode keeps the value that command set.
  if (!DrivenByOtherCommand(shared)) shared.RecoveryMode = GridContent::kTableData;
  const std::string type(TrimControl(request.objectType));
  int32_t id = request.objectId;

  if (Is2000(version)) {
    // Set from the request's id before the type is checked, so even a type that reads nothing
    // under 2000 updates LastTableKey.
    shared.LastTableKey = std::to_string(id);
    if (type == "U" || type == "S") {
      const bool keep = shared.CommandContext == CommandKind::kKeepStructure || shared.KeepColumnDescriptors;
      if (!BuildDescriptors(id, keep, context, result)) return result;
      // The grid is reset to the new header before any page runs, which is why the run starts with
      // 0 rows before.
      context.grid.ResetResultGrid(context.columns);
      // The given id replaces the id only for matching page headers; the descriptors above were
      // already built from the request's object id.
      if (request.givenIdOn) id = request.givenObjectPart;
      RunObjectPages(id, request.pages, RunContextOf(context, 0), context.run);
      result.outcome = TableDataOutcome::kRead;
      CopyRunState(context.run, result);
      // A table read whole is compared with the count sysindexes keeps,
      // which can lag: a difference is a note.
      const bool whole = !request.givenIdOn && !context.run.MorePages && !request.pages.startFromPageOn &&
                         !context.skip.skipPagesUpToOn && !context.skip.skipPageListOn &&
                         context.run.failedPageIndex < 0;
      // A missing-rows note reaches the damage report only when it is non-empty and a report was
      // given.
      if (whole) {
        if (const std::optional<int64_t> kept = KeptRowCount2000(id, context.store, version)) {
          result.missingRows = KeptRowsLagNote(ObjectNameOf(context.store, id), context.run.RowCount, *kept);
          if (!result.missingRows.empty() && context.damage != nullptr) {
            context.damage->AddMissingRows(result.missingRows);
          }
        }
      }
    }
  } else if (Is2005Or2008(version) && (type == "U" || type == "S")) {
    // Computed once because it controls three things: keeping the descriptors, keeping
    // PartitionList, and taking the parts from the request.
    const bool driven = DrivenByOtherCommand(shared);
    if (!BuildDescriptors(id, driven || shared.KeepColumnDescriptors, context, result)) return result;
    context.grid.ResetResultGrid(context.columns);
    if (!driven) {
      // Cleared first so that entries of a previously read table cannot remain in the list.
      context.store.PartitionList.clear();
      ListObjectRowsets(context.store, version, id);
      // The early return leaves the grid showing only the header and skips the CommandContext
      // update at the end.
      if (context.store.PartitionList.empty()) {
        result.outcome = TableDataOutcome::kNoRowsets;
        return result;
      }
      result.refusal = UnreadableStorageText(context.store, version, id, ObjectNameOf(context.store, id));
      if (!result.refusal.empty()) {
        result.outcome = TableDataOutcome::kUnreadableStorage;
        return result;
      }
      // The first entry is always the one selected; a choice is offered only with two or more
      // entries.
      result.partitionsRebuilt = true;
      result.partitionCaptions = PartitionCaptions(version, context.store.PartitionList.size());
      result.selectedPartition = 0;
      result.partitionChoiceEnabled = context.store.PartitionList.size() >= 2;
    }
    int32_t objectPart = 0;
    int16_t indexPart = 0;
    // With request parts, LastTableKey and the part fields of the result are left untouched.
    if (request.givenIdOn || driven) {
      objectPart = request.givenObjectPart;
      indexPart = request.givenIndexPart;
    } else {
      // This branch runs only with `driven` false, so PartitionList was just refilled and checked
      // non-empty; index 0 is valid.
      const int64_t rowset = context.store.PartitionList[size_t(result.selectedPartition)];
      const int64_t unit = FindAllocUnit(context.store, version, rowset);
      shared.LastTableKey = std::to_string(unit);
      const AllocUnitParts parts = SplitAllocUnitId(unit);
      objectPart = parts.objectPart;
      indexPart = parts.indexPart;
      result.partsChosen = true;
      result.allocUnitId = unit;
      result.objectPart = objectPart;
      result.indexPart = indexPart;
    }
    RunAllocUnitPages(objectPart, indexPart, request.pages, RunContextOf(context, 0), context.run);
    result.outcome = TableDataOutcome::kRead;
    CopyRunState(context.run, result);
    // A table read whole in this run (no page option, no more pages) is
    // checked against the rows the catalog keeps for its rowset.
    const bool whole = result.partsChosen && !context.run.MorePages && !request.pages.startFromPageOn &&
                       !context.skip.skipPagesUpToOn && !context.skip.skipPageListOn &&
                       context.run.failedPageIndex < 0;
    // `partsChosen` is true only when the parts came from the list, so given-id and command-driven
    // reads are never compared with the catalog.
    if (whole) {
      // The same rowset that was read, since selectedPartition is still 0.
      const int64_t rowset = context.store.PartitionList[size_t(result.selectedPartition)];
      if (const std::optional<int64_t> kept = KeptRowsetRows(context.store, version, rowset)) {
        result.missingRows =
            MissingRowsText(ObjectNameOf(context.store, id), context.run.RowCount, *kept, context.run.pagesParsed);
        if (!result.missingRows.empty() && context.damage != nullptr) context.damage->AddMissingRows(result.missingRows);
      }
    }
  } else if (version == SqlVersion::k2005 && type == "P") {
    // Appended after the rows in the grid, decoded with the descriptors in force.
    RunAllocUnitPages(kProcedureObjectPart, kProcedureIndexPart, request.pages,
                      RunContextOf(context, context.grid.DataRowCount()), context.run);
    result.outcome = TableDataOutcome::kRead;
    CopyRunState(context.run, result);
  }
  // Reached by every path without an early return, including a type that read nothing (outcome
  // kNotRead).
  shared.CommandContext = CommandKind::kTableData;
  return result;
}

NextRowsResult NextRowsPage(int32_t pageKey, const TableReadContext& context,
                            const std::function<bool(int32_t page)>& otherParser) {
  context.grid.ClearDataRows();
  PageRunState& run = context.run;
  // The table data command, or a missing alternative parser, continues with ParsePage; any other
  // command uses its own parser.
  if (context.shared.CommandContext == CommandKind::kTableData || !otherParser) {
    ContinueParsePageRun(pageKey, RunContextOf(context, 0), run);
  } else {
    // The loop counts rows from the grid itself and stops at the same grid-page limit as the table
    // read.
    PageRunLoop loop;
    loop.parsePage = otherParser;
    loop.dataRows = [&context] { return context.grid.DataRowCount(); };
    loop.rowLimit = kGridRowLimit;
    ContinuePageRun(run, loop, context.messages, context.trace, context.host);
  }
  NextRowsResult result;
  result.failedPageIndex = run.failedPageIndex;
  // After a failed page the run's count may not match the grid, so the grid's own data-row count
  // is reported instead.
  result.rowCount = run.failedPageIndex >= 0 ? context.grid.DataRowCount() : run.RowCount;
  result.morePages = run.MorePages;
  return result;
}

BrowseResult BrowsePartition(int selectedIndex, std::string_view selectedCaption, CatalogStore& store,
                             SharedValues& shared, const std::function<int64_t(int64_t rowsetId)>& droppedAllocUnit) {
  BrowseResult result;
  // Only the first four characters decide the branch: "drop", "btnd", "norm" or "part".
  const std::string_view prefix = selectedCaption.substr(0, 4);
  // An index outside the list gives rowset 0, and a "drop" entry without a callback gives
  // allocation unit 0.
  const bool inList = selectedIndex >= 0 && size_t(selectedIndex) < store.PartitionList.size();
  const int64_t rowset = inList ? store.PartitionList[size_t(selectedIndex)] : 0;
  if (prefix == "drop") {
    result.allocUnitId = inList && droppedAllocUnit ? droppedAllocUnit(rowset) : 0;
  } else if (inList) {
    // "norm", "btnd", and "part" (the 2008 entries) alike.
    result.allocUnitId = FindAllocUnit(store, shared.SqlVersion, rowset);
  }
  // When no unit was found, the id 0 is split into parts like any other value.
  const AllocUnitParts parts = SplitAllocUnitId(result.allocUnitId);
  result.objectPart = parts.objectPart;
  result.indexPart = parts.indexPart;
  // Only "btnd" entries lead to the deleted-rows command; every other prefix leads to table data.
  result.next = prefix == "btnd" ? BrowseCommand::kDeletedRows : BrowseCommand::kTableData;
  shared.CommandContext = CommandKind::kPartitionBrowse;
  return result;
}

}  // namespace kelvaro
