#include "catalog/page_runs.h"

#include <utility>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/page_reader.h"

namespace kelvaro {
namespace {

constexpr uint8_t kDataPage = 1;
constexpr uint8_t kCatalogTypeFlags2008 = 4;

constexpr int kMessageDataPage = 28;     // "data page"
constexpr int kMessageGetDataError = 31; // "get data error"

bool SkippedAsFree(const PageDirectoryEntry& e, bool skipFreePages) { return skipFreePages && e.allocated == 0; }

// Allocated by its PFS byte, or covered by no PFS page read (nothing says it is free).
bool MarkedAllocated(const PageDirectoryEntry& e) { return e.allocated != 0 || e.pfsMarked == 0; }

void ParseWithParsePage(int32_t pageObjectId, const PageRunContext& context, PageRunState& state) {
  const PageParseContext parse{context.files, context.columns, context.shared, context.skip,
                               context.trace, context.text,    context.messages, context.sink,
                               context.damage};
  // The rows a page hands to AppendGridRow are the rows its parse reports
  // when the page's rows go to the grid.
  int64_t gridRows = 0;
  PageRunLoop loop;
  // Consecutive pages of the list are read ahead, many with one read; each
  // page is traced and parsed as ParsePage would, and a page that cannot be
  // read in full fails as it would there.
  PageReadAhead reader(context.files, state.PageList);
  loop.parsePage = [&](int32_t page) {
    const PageBuffer* buffer = reader.Fetch(page);
    if (buffer == nullptr) {
      if (context.damage != nullptr) context.damage->Add(DamageReason::kPageNotRead, page, -1, pageObjectId);
      return false;
    }
    // The route as the parse takes it, before any row is handed on.
    const bool toGrid =
        ChooseRowRoute(context.shared.SqlVersion, context.shared.CatalogMode, pageObjectId) == RowRoute::kGrid;
    PageParseStats stats;
    ParseReadPage(parse, pageObjectId, page, *buffer, &stats);
    if (toGrid) {
      gridRows += stats.rows;
      state.gridRows = gridRows;
    }
    return true;
  };
  loop.dataRows = [&] { return context.rowsBefore + gridRows; };
  loop.rowLimit = context.rowLimit;
  ContinuePageRun(state, loop, context.messages, context.trace, context.host);
}

}  // namespace

bool IsAllocUnitDataPage(const PageDirectoryEntry& e, int32_t objectPart, int16_t indexPart) {
  if (e.pageType != kDataPage || e.objectId != objectPart) return false;
  if (e.indexId == static_cast<uint16_t>(indexPart)) return true;
  // Pages written before the upgrade say index 0; they are the leaf pages of
  // the heap (index part 0) or of the clustered index (index part 1). A
  // nonclustered index has no data pages, so its unit takes none of them.
  return (indexPart == 0 || indexPart == 1) && e.indexId == 0;
}

std::vector<int32_t> SelectObjectPages(const PageDirectory& directory, int32_t objectId, bool skipFreePages) {
  std::vector<int32_t> pages;
  const int32_t total = static_cast<int32_t>(directory.size());
  for (int32_t g = 0; g < total; ++g) {
    const PageDirectoryEntry& e = directory[static_cast<size_t>(g)];
    if (SkippedAsFree(e, skipFreePages)) continue;
    if (e.pageType == kDataPage && e.objectId == objectId) pages.push_back(g);
  }
  return pages;
}

std::vector<int32_t> SelectAllocUnitPages(const PageDirectory& directory, SqlVersion sqlVersion,
                                          bool catalogMode, int32_t objectPart, int16_t indexPart,
                                          bool skipFreePages) {
  std::vector<int32_t> pages;
  if (!HasRowsets(sqlVersion)) return pages;
  const bool is2005 = sqlVersion == SqlVersion::k2005;
  // From 2012 on a catalog page no longer carries 4 in header byte 2, and a
  // table's pages are told from the stale pages of its past (which keep its
  // header) by the PFS allocation; a page no PFS page covered is taken.
  const bool byAllocation = PagesByAllocation(sqlVersion);
  // Allocation unit 0 is what the lookups give for a table without rowsets:
  // it owns no page, whatever a stray header may hold.
  if (objectPart == 0 && indexPart == 0) return pages;
  const uint16_t indexId = static_cast<uint16_t>(indexPart);
  const int32_t total = static_cast<int32_t>(directory.size());
  for (int32_t g = 0; g < total; ++g) {
    const PageDirectoryEntry& e = directory[static_cast<size_t>(g)];
    bool take;
    if (catalogMode) {
      take = e.pageType == kDataPage && e.objectId == objectPart && e.indexId == indexId &&
             (byAllocation ? MarkedAllocated(e) : is2005 || e.typeFlags == kCatalogTypeFlags2008);
    } else {
      take = !SkippedAsFree(e, skipFreePages) && IsAllocUnitDataPage(e, objectPart, indexPart) &&
             (!byAllocation || MarkedAllocated(e));
    }
    if (take) pages.push_back(g);
  }
  return pages;
}

void BeginPageRun(PageRunState& state, std::vector<int32_t> pages, const PageRunOptions& options,
                  const TextConverter& text) {
  state.PageList = std::move(pages);
  state.PageTotalText = text.Utf8ToSystem("共计") + std::to_string(state.PageList.size());
  state.pagesParsed = 0;
  state.failedPageIndex = -1;
  state.stoppedAtLimit = false;
  state.stoppedByUser = false;
  state.NextPageIndex = 0;
  state.stepPagesBefore = 0;
  if (options.startFromPageOn) {
    const int32_t start = StrToInt(options.startFromPage);
    // A negative start would index before the list: start at its first page.
    state.NextPageIndex = start < 0 ? 0 : start;
  }
}

void ContinuePageRun(PageRunState& state, const PageRunLoop& loop, const MessageTables& messages, TraceLog& trace,
                     Host& host) {
  state.pagesParsed = 0;
  state.gridRows = 0;
  state.failedPageIndex = -1;
  state.stoppedAtLimit = false;
  state.stoppedByUser = false;
  const int64_t count = static_cast<int64_t>(state.PageList.size());
  ProgressThrottle throttle;
  for (int64_t i = state.NextPageIndex < 0 ? 0 : state.NextPageIndex; i < count; ++i) {
    if (!loop.parsePage(state.PageList[static_cast<size_t>(i)])) {
      const std::string& error = MessageText(messages, kMessageGetDataError);
      WriteTrace(trace, MessageText(messages, kMessageDataPage) + std::to_string(i) + error);
      host.ShowPrompt(error);
      state.failedPageIndex = static_cast<int32_t>(i);
      return;
    }
    ++state.pagesParsed;
    const int64_t rows = loop.dataRows ? loop.dataRows() : 0;
    if (loop.rowLimit >= 0 && rows > loop.rowLimit) {
      state.NextPageIndex = static_cast<int32_t>(i + 1);
      state.MorePages = i + 1 < count;
      state.RowCount = rows;
      state.stoppedAtLimit = true;
      host.SetProgress(ProgressPercent(i + 1, count));
      host.StepPages(state.stepPagesBefore + i + 1);
      return;
    }
    if (throttle.Due() || i + 1 == count) {
      host.SetProgress(ProgressPercent(i + 1, count));
      host.StepPages(state.stepPagesBefore + i + 1);
      host.PumpMessages();
      // A stop asked for during the pump ends the run here, as the row
      // limit does: the rows so far stay and the next page is where a
      // continuation would start.
      if (host.StopRequested() && i + 1 < count) {
        state.NextPageIndex = static_cast<int32_t>(i + 1);
        state.MorePages = true;
        state.RowCount = rows;
        state.stoppedByUser = true;
        return;
      }
    }
  }
  // Every page is parsed: the next one not yet parsed lies past the list, so
  // a further continuation reads nothing instead of the last pages again.
  state.NextPageIndex = static_cast<int32_t>(count);
  state.RowCount = loop.dataRows ? loop.dataRows() : 0;
  state.MorePages = false;
}

void RunObjectPages(int32_t objectId, const PageRunOptions& options, const PageRunContext& context,
                    PageRunState& state) {
  BeginPageRun(state, SelectObjectPages(context.files.directory, objectId, options.skipFreePages), options,
               context.text);
  ParseWithParsePage(objectId, context, state);
}

void RunAllocUnitPages(int32_t objectPart, int16_t indexPart, const PageRunOptions& options,
                       const PageRunContext& context, PageRunState& state) {
  BeginPageRun(state,
               SelectAllocUnitPages(context.files.directory, context.shared.SqlVersion, context.shared.CatalogMode,
                                    objectPart, indexPart, options.skipFreePages),
               options, context.text);
  ParseWithParsePage(objectPart, context, state);
}

void ContinueParsePageRun(int32_t pageObjectId, const PageRunContext& context, PageRunState& state) {
  ParseWithParsePage(pageObjectId, context, state);
}

}  // namespace kelvaro
