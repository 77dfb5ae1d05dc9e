/*
 * Recovers a table's deleted rows in two passes over its data pages. The first pass collects
 * record headers, a search mode is then chosen, and the second pass parses rows with that mode.
 * SelectDeletedRowPages picks global page indexes from the directory, and PagesMarkedFree reads
 * the PFS pages to flag unallocated pages. DeletedPageReader parses one page at a time and tallies
 * ghost and free rows, and DeletedRowScan feeds it to ContinuePageRun. LoadDeletedRows serves the
 * window command, while ForEachDeletedUnit and ReadDeletedTableRows repeat both passes for each
 * unit of a table plan. DeletedScanState carries the mode, headers and last answer between calls,
 * and PageRunState carries the page list and position.
 */
#include "recovery/deleted_rows.h"

#include "catalog/catalog_lookups.h"
#include "catalog/table_storage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "storage/pfs.h"

namespace kelvaro {

namespace {

constexpr uint8_t kDataPage = 1;
constexpr uint8_t kPfsPage = 11;
constexpr int kMessageDataPage = 28;
constexpr int kMessageSearchModeText = 46;
constexpr int kMessageSearchModeCaption = 47;
constexpr int16_t kOldStyleIndexLimit = 256;

bool Is2005Or2008(SqlVersion version) { return HasRowsets(version); }

// Both passes over the page list of `run`, the search mode chosen between
// them. False when a pass failed.
bool TwoPasses(const DeletedScanContext& scan, DeletedScanState& state, PageRunState& run, SharedValues& shared,
               const MessageTables& messages, Host& host, std::optional<DeletedScanMode> forced,
               const std::function<int64_t()>& dataRows) {
  // Headers and mode are reset so pass 1 starts empty; headers left from an earlier unit or scan
  // would otherwise steer the mode choice.
  state.Headers.clear();
  state.Mode = DeletedScanMode::kCollectHeaders;
  // The page run resumes from NextPageIndex, so each pass must rewind it to the first page.
  run.NextPageIndex = 0;
  if (!DeletedRowScan(scan, state, run, dataRows)) return false;
  bool stored = false;
  bool answer = true;
  // `stored` becomes true only when the host was asked, so a remembered or forced answer never
  // overwrites SearchModeAnswer.
  state.Mode = ChooseSearchMode(state, shared, messages, host, forced, stored, answer);
  if (stored) state.SearchModeAnswer = answer;
  run.NextPageIndex = 0;
  // Progress in the second pass is offset by the first pass's page count, so with 40 pages it
  // reports 41..80 of the 2 × 40 step.
  run.stepPagesBefore = int64_t(run.PageList.size());
  return DeletedRowScan(scan, state, run, dataRows);
}

}  // namespace

std::vector<int32_t> SelectDeletedRowPages(const PageDirectory& directory, SqlVersion sqlVersion,
                                           int32_t objectPart, int16_t indexPart) {
  std::vector<int32_t> pages;
  const bool is2000 = sqlVersion == SqlVersion::k2000;
  // Versions other than 2000 and those with rowsets give an empty page list.
  if (!is2000 && !Is2005Or2008(sqlVersion)) return pages;
  // Allocation unit 0 selects nothing under 2005/2008, but under 2000 object id 0 is still
  // scanned.
  if (!is2000 && objectPart == 0 && indexPart == 0) return pages;
  // A negative index part wraps here (-1 gives 65535) and is not old style, so only an exact index
  // id match can select a page.
  const uint16_t indexId = static_cast<uint16_t>(indexPart);
  const bool oldStyle = indexPart >= 0 && indexPart < kOldStyleIndexLimit;
  const int32_t total = static_cast<int32_t>(directory.size());
  for (int32_t g = 0; g < total; ++g) {
    const PageDirectoryEntry& e = directory[size_t(g)];
    if (e.pageType != kDataPage || e.objectId != objectPart) continue;
    // Under 2000 every data page of the object qualifies. Otherwise index part 1 accepts index id
    // 1 or 0, and index part 300 accepts only 300. The pushed value is the directory position g,
    // not the page id.
    if (is2000 || e.indexId == indexId || (oldStyle && e.indexId == 0)) pages.push_back(g);
  }
  return pages;
}

std::vector<uint8_t> PagesMarkedFree(const FileSet& files) {
  const size_t total = files.directory.size();
  std::vector<uint8_t> marked(total, 0);
  // A scratch copy: pages no PFS page covers stay allocated.
  PageDirectory scratch(total);
  // Every entry starts allocated, so pages outside every parsed PFS range are never reported free.
  for (PageDirectoryEntry& e : scratch) e.allocated = 1;
  bool any = false;
  PageBuffer buffer;
  for (size_t g = 0; g < total; ++g) {
    const PageDirectoryEntry& e = files.directory[g];
    if (e.pageType != kPfsPage || !IsPfsPageNumber(e.pageid)) continue;
    // An unreadable PFS page is skipped, and its range stays allocated.
    if (!ReadPage(files, int32_t(g), buffer)) continue;
    // ParsePfsPage is called before `|| any` so that every PFS page is still parsed after one has
    // succeeded.
    any = ParsePfsPage(buffer, int32_t(g), scratch) || any;
  }
  // When no PFS page parsed, the map stays all zeros and no page counts as unallocated.
  if (!any) return marked;
  for (size_t g = 0; g < total; ++g) marked[g] = scratch[g].allocated == 0 ? 1 : 0;
  return marked;
}

std::string DeletedPageTraceLine(const FileSet& files, const MessageTables& messages, int32_t objectId,
                                 int32_t page) {
  PageDirectoryEntry entry;
  // An out-of-range page keeps a default entry, so the line still carries that entry's slotcn.
  if (page >= 0 && size_t(page) < files.directory.size()) entry = files.directory[size_t(page)];
  std::string line = std::to_string(objectId);
  line += MessageText(messages, kMessageDataPage);
  line += std::to_string(page);
  line += "slotcn";
  line += std::to_string(entry.slotcn);
  return line;
}

DeletedPageReader::DeletedPageReader(const DeletedScanContext& context, DeletedScanState& state,
                                     const std::vector<int32_t>& pages)
    : context_(context),
      state_(state),
      parser_(context.columns, context.shape, context.text,
              ChooseDeletedRowRoute(context.shared.SqlVersion, context.shared.CatalogMode, state.pageObjectId),
              state.pageObjectId, context.sink, context.damage),
      reader_(context.files, pages),
      free_(PagesMarkedFree(context.files)) {
  // The row callback is assigned after construction because the parser constructor does not take
  // it.
  parser_.beforeRow = context.beforeRow;
}

bool DeletedPageReader::operator()(int32_t page) {
  const PageBuffer* buffer = reader_.Fetch(page);
  // A failed fetch records damage against the traced object id and returns false without parsing.
  if (buffer == nullptr) {
    if (context_.damage != nullptr) {
      context_.damage->Add(DamageReason::kPageNotRead, page, -1, state_.pageObjectId);
    }
    return false;
  }
  PageDirectoryEntry entry;
  if (page >= 0 && size_t(page) < context_.files.directory.size()) entry = context_.files.directory[size_t(page)];
  context_.trace.WritePage(DeletedPageTraceLine(context_.files, context_.messages, state_.pageObjectId, page));
  // The page counts as unallocated only when it lies inside the free map and is marked there.
  const bool unallocated = page >= 0 && size_t(page) < free_.size() && free_[size_t(page)] != 0;
  const DeletedPageStats stats = parser_.Parse(ByteView{buffer->data(), buffer->size()}, entry.slotcn, page,
                                               state_.Mode, state_.Headers, unallocated);
  // Counts accumulate from construction, across every page this reader parses.
  ghostRows_ += stats.ghostRows;
  freeRows_ += stats.freeRows;
  return true;
}

bool DeletedRowScan(const DeletedScanContext& context, DeletedScanState& state, PageRunState& run,
                    const std::function<int64_t()>& dataRows) {
  // A fresh reader per call means the counts and the free map cover this pass only.
  DeletedPageReader reader(context, state, run.PageList);
  PageRunLoop loop;
  loop.parsePage = [&reader](int32_t page) { return reader(page); };
  loop.dataRows = dataRows;
  loop.rowLimit = state.NoRowLimit ? kNoRowLimit : kGridRowLimit;
  ContinuePageRun(run, loop, context.messages, context.trace, context.host);
  // A negative failedPageIndex means no page of the run failed to read.
  return run.failedPageIndex < 0;
}

DeletedScanMode ChooseSearchMode(const DeletedScanState& state, SharedValues& shared, const MessageTables& messages,
                                 Host& host, std::optional<DeletedScanMode> forced, bool& answerStored,
                                 bool& answer) {
  answerStored = false;
  // With no headers the result is signature, even when a mode was forced.
  if (state.Headers.empty()) return DeletedScanMode::kSignature;
  // A forced kCollectHeaders is ignored, since it is not a search mode.
  if (forced.has_value() && *forced != DeletedScanMode::kCollectHeaders) return *forced;
  // While structure is kept, no question is asked: a dropped-table recovery answers YES, and
  // otherwise the last stored answer is reused.
  if (shared.CommandContext == CommandKind::kKeepStructure) {
    answer = shared.RecoveryMode == GridContent::kDroppedTable ? true : state.SearchModeAnswer;
  } else {
    answer = host.AskYesNo(MessageText(messages, kMessageSearchModeCaption),
                           MessageText(messages, kMessageSearchModeText));
    answerStored = true;
  }
  // YES gives kRestricted, NO gives kEasy.
  return answer ? DeletedScanMode::kRestricted : DeletedScanMode::kEasy;
}

std::vector<std::string> DeletedPartitionCaptions(size_t count) {
  std::vector<std::string> captions;
  captions.reserve(count);
  // For count 3 the captions are the prefix followed by 1, 2 and 3.
  for (size_t i = 0; i < count; ++i) captions.push_back(std::string(kDeletedPartitionPrefix) + std::to_string(i + 1));
  return captions;
}

DeletedRowsResult LoadDeletedRows(const DeletedRowsRequest& request, const TableReadContext& context,
                                  DeletedScanState& state,
                                  const std::function<void(const DeletedRowLocation&)>& beforeRow) {
  DeletedRowsResult result;
  SharedValues& shared = context.shared;
  const SqlVersion version = shared.SqlVersion;
  // A structure-keeping caller keeps its own command context, recovery mode and row-limit setting.
  const bool driven = KeepsStructure(shared.CommandContext);
  if (!driven) {
    shared.CommandContext = CommandKind::kDeletedRows;
    shared.RecoveryMode = GridContent::kDeletedRows;
    state.NoRowLimit = false;
  }
  const std::string type(TrimControl(request.objectType));
  const int32_t id = request.objectId;
  // Only type U or S on a supported version is read; anything else returns the default kNotRead
  // result.
  if ((type != "U" && type != "S") || (version != SqlVersion::k2000 && !Is2005Or2008(version))) return result;

  const DescriptorBuild build =
      BuildColumnDescriptors(id, version, context.store.ColumnRows, context.columns, context.shape);
  if (!build.ok) {
    result.outcome = TableDataOutcome::kDescriptorFailed;
    result.refusal = build.refusal;
    result.failureText = DescriptorFailureText(
        context.messages, id, version == SqlVersion::k2000 ? kMessageStructureError : kMessageDataError);
    return result;
  }
  // The grid is reset only after the descriptors were built, so a descriptor failure leaves the
  // previous grid shown.
  context.grid.ResetResultGrid(context.columns);

  int32_t objectPart = id;
  int16_t indexPart = 0;
  // Under 2000 the object id alone selects pages, and the index part of 0 is not consulted.
  if (version == SqlVersion::k2000) {
    shared.LastTableKey = std::to_string(id);
  } else if (request.givenIdOn || driven) {
    objectPart = request.givenObjectPart;
    indexPart = request.givenIndexPart;
  } else {
    // The partition list is rebuilt, and the first partition's allocation unit supplies the object
    // and index parts.
    context.store.PartitionList.clear();
    ListObjectRowsets(context.store, version, id);
    if (context.store.PartitionList.empty()) {
      result.outcome = TableDataOutcome::kNoRowsets;
      return result;
    }
    result.refusal = UnreadableStorageText(context.store, version, id, ObjectNameOf(context.store, id));
    if (!result.refusal.empty()) {
      result.outcome = TableDataOutcome::kUnreadableStorage;
      return result;
    }
    result.partitionsRebuilt = true;
    result.partitionCaptions = DeletedPartitionCaptions(context.store.PartitionList.size());
    // The partition choice is enabled only when at least two partitions exist.
    result.partitionChoiceEnabled = context.store.PartitionList.size() >= 2;
    const int64_t unit = FindAllocUnit(context.store, version, context.store.PartitionList.front());
    shared.LastTableKey = std::to_string(unit);
    const AllocUnitParts parts = SplitAllocUnitId(unit);
    objectPart = parts.objectPart;
    indexPart = parts.indexPart;
    result.partsChosen = true;
    result.allocUnitId = unit;
    result.objectPart = objectPart;
    result.indexPart = indexPart;
  }

  PageRunState& run = context.run;
  run.PageList = SelectDeletedRowPages(context.files.directory, version, objectPart, indexPart);
  run.NextPageIndex = 0;
  run.PageTotalText.clear();
  // Pages are traced and reported under the object part, which under 2000 is the object id.
  state.pageObjectId = objectPart;
  const DeletedScanContext scan{context.files, context.columns, context.shape,    shared,
                                context.trace, context.text,    context.messages, context.host,
                                context.grid,  context.damage,  beforeRow};
  // The row limit is checked against the grid's current data row count.
  const bool ok = TwoPasses(scan, state, run, shared, context.messages, context.host, request.forcedMode,
                            [&context] { return context.grid.DataRowCount(); });
  // The outcome is kRead even when a pass failed; scanFailed and failureText mark that case.
  result.outcome = TableDataOutcome::kRead;
  result.mode = state.Mode;
  result.rowCount = context.grid.DataRowCount();
  // More pages are offered only after a successful scan.
  result.morePages = ok && run.MorePages;
  if (!ok) {
    result.scanFailed = true;
    result.failureText = DescriptorFailureText(context.messages, id, kMessageDataError);
    context.host.ShowMessage(result.failureText);
  }
  return result;
}

DeletedTableTotals ForEachDeletedUnit(const TableReadPlan& plan, const TableRowsContext& context,
                                      DeletedScanState& state, PageRunState& run,
                                      const std::function<void(const DeletedRowLocation&)>& beforeRow,
                                      const DeletedUnitPasses& passes) {
  DeletedTableTotals totals;
  if (plan.status != TablePlanStatus::kReady) return totals;
  // The whole-table form reads every page in one run, with no grid limit.
  state.NoRowLimit = true;
  for (const TableReadUnit& unit : plan.units) {
    run.PageList =
        SelectDeletedRowPages(context.files.directory, context.shared.SqlVersion, unit.objectPart, unit.indexPart);
    state.pageObjectId = unit.objectPart;
    // Both passes read the unit's pages: the step counts them twice.
    context.host.BeginStep(run.stepName, 2 * int64_t(run.PageList.size()));
    // The first pass reports progress from zero within this unit's step.
    run.stepPagesBefore = 0;
    int64_t unitRows = 0;
    // Rows are counted as they are found (the receiver is the caller's).
    const std::function<void(const DeletedRowLocation&)> counted = [&](const DeletedRowLocation& where) {
      ++unitRows;
      if (where.place == DeletedRowPlace::kGhost) {
        ++totals.ghostRows;
      } else {
        ++totals.freeRows;
      }
      if (beforeRow) beforeRow(where);
    };
    // failedPages grows by one for each unit whose passes returned false.
    if (!passes(unit, counted)) ++totals.failedPages;
    totals.pages += int32_t(run.PageList.size());
    totals.rows += unitRows;
    // Headers are added from state after both passes, so this adds the unit's pass-1 header list.
    totals.headers += state.Headers.size();
    // Each unit overwrites the mode, leaving the last unit's mode.
    totals.mode = state.Mode;
  }
  return totals;
}

DeletedTableTotals ReadDeletedTableRows(const TableReadPlan& plan, const TableRowsContext& context, RowSink& sink,
                                        DeletedScanState& state, PageRunState& run,
                                        std::optional<DeletedScanMode> forcedMode,
                                        const std::function<void(const DeletedRowLocation&)>& beforeRow) {
  // The question is answered by `forcedMode` or the host, never by a
  // remembered answer: the shared values are not this read's to change.
  SharedValues shared = context.shared;
  // Only the local copy takes the deleted-rows context, so ChooseSearchMode asks the host instead
  // of reusing a remembered answer.
  shared.CommandContext = CommandKind::kDeletedRows;
  return ForEachDeletedUnit(
      plan, context, state, run, beforeRow,
      [&](const TableReadUnit&, const std::function<void(const DeletedRowLocation&)>& counted) {
        // The scan itself reads the caller's shared values, while the mode question uses the local
        // copy.
        const DeletedScanContext scan{context.files, plan.columns, plan.shape,       context.shared,
                                      context.trace, context.text, context.messages, context.host,
                                      sink,          context.damage, counted};
        return TwoPasses(scan, state, run, shared, context.messages, context.host, forcedMode,
                         [] { return int64_t(0); });
      });
}

}  // namespace kelvaro
