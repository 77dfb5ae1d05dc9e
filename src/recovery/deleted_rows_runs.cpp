#include "recovery/deleted_rows_runs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "recovery/ordered_runs.h"
#include "recovery/recorded_rows.h"
#include "storage/file_set.h"
#include "storage/page_reader.h"

namespace kelvaro {

namespace {

constexpr int kMessageDataPage = 28;      // "data page"
constexpr int kMessageGetDataError = 31;  // "get data error"

// One run of a pass and what its worker found. The rows carry marks: an
// even tag 2k where page k of the run starts (its trace line), an odd tag
// 2j + 1 right before the row found at places[j].
struct DeletedRun {
  size_t first = 0;  // index in PageList of its first page
  size_t end = 0;    // index past its last page
  RecordHeaderList headers;  // pass 1: the distinct headers, first seen first
  RecordedRows rows;         // pass 2
  std::vector<std::string> traceLines;
  std::vector<DeletedRowLocation> places;
  DamageReport damage{DamageReport::StoreAll{}};
  int32_t pagesParsed = 0;
  int64_t failedIndex = -1;  // index in PageList of the page that could not be read
};

// What every run of one pass reads.
struct PassInputs {
  const TableRowsContext& context;
  const TableReadPlan& plan;
  const std::vector<int32_t>& pages;
  const std::vector<uint8_t>& markedFree;
  RecordHeaderList& headers;  // the table's list, read only in the search modes
  DeletedScanMode mode;
  int32_t objectId;
};

// The parser of one worker: its own text converter, read-ahead buffer and
// page list.
class DeletedRunWorker {
 public:
  explicit DeletedRunWorker(const PassInputs& in)
      : in_(in), text_(in.context.text.pages()), reader_(in.context.files, list_),
        route_(ChooseDeletedRowRoute(in.context.shared.SqlVersion, in.context.shared.CatalogMode, in.objectId)) {}

  void Parse(DeletedRun& run) {
    list_.assign(in_.pages.begin() + std::ptrdiff_t(run.first), in_.pages.begin() + std::ptrdiff_t(run.end));
    reader_.Rebind(list_);
    DeletedRecordParser parser(in_.plan.columns, in_.plan.shape, text_, route_, in_.objectId, run.rows, &run.damage);
    parser.beforeRow = [&run](const DeletedRowLocation& where) {
      run.rows.Mark(uint32_t(2 * run.places.size() + 1));
      run.places.push_back(where);
    };
    const bool collect = in_.mode == DeletedScanMode::kCollectHeaders;
    RecordHeaderList& headers = collect ? run.headers : in_.headers;
    const PageDirectory& directory = in_.context.files.directory;
    for (size_t k = 0; k < list_.size(); ++k) {
      const int32_t page = list_[k];
      const PageBuffer* buffer = reader_.Fetch(page);
      if (buffer == nullptr) {
        run.damage.Add(DamageReason::kPageNotRead, page, -1, in_.objectId);
        run.failedIndex = int64_t(run.first + k);
        return;
      }
      run.rows.Mark(uint32_t(2 * run.traceLines.size()));
      run.traceLines.push_back(DeletedPageTraceLine(in_.context.files, in_.context.messages, in_.objectId, page));
      PageDirectoryEntry entry;
      if (page >= 0 && size_t(page) < directory.size()) entry = directory[size_t(page)];
      const bool unallocated = page >= 0 && size_t(page) < in_.markedFree.size() && in_.markedFree[size_t(page)] != 0;
      parser.Parse(ByteView{buffer->data(), buffer->size()}, entry.slotcn, page, in_.mode, headers, unallocated);
      ++run.pagesParsed;
    }
  }

 private:
  const PassInputs& in_;
  TextConverter text_;
  std::vector<int32_t> list_;
  PageReadAhead reader_;
  RowRoute route_;
};

// One pass over run.PageList from run.NextPageIndex with in.mode: the
// counterpart of DeletedRowScan with no row limit. Pass 1 adds the runs'
// headers to in.headers; pass 2 hands the rows to `sink`, each after
// `counted` was told where it was found. False when a page could not be
// read.
bool PassInRuns(const PassInputs& in, PageRunState& run, RowSink& sink,
                const std::function<void(const DeletedRowLocation&)>& counted, int jobs, size_t runPages) {
  const TableRowsContext& context = in.context;
  run.pagesParsed = 0;
  run.gridRows = 0;
  run.failedPageIndex = -1;
  run.stoppedAtLimit = false;
  run.stoppedByUser = false;
  const size_t count = run.PageList.size();
  const size_t start = run.NextPageIndex < 0 ? 0 : size_t(run.NextPageIndex);
  std::vector<std::unique_ptr<DeletedRun>> runs;
  for (size_t first = start; first < count; first += runPages) {
    runs.push_back(std::make_unique<DeletedRun>());
    runs.back()->first = first;
    runs.back()->end = std::min(first + runPages, count);
  }
  OrderedRuns order(runs.size(), jobs, [&]() -> OrderedRuns::RunParser {
    auto worker = std::make_shared<DeletedRunWorker>(in);
    return [worker, &runs](size_t i) { worker->Parse(*runs[i]); };
  });
  const bool collect = in.mode == DeletedScanMode::kCollectHeaders;
  ProgressThrottle throttle;
  for (size_t i = 0; i < runs.size(); ++i) {
    order.Wait(i);
    DeletedRun& r = *runs[i];
    if (collect) {
      for (const RecordHeaderList::Header& h : r.headers.entries()) in.headers.Add(h);
    }
    DeletedRowLocation where;
    r.rows.Replay(
        sink, in.plan.columns,
        [&](uint32_t tag) {
          if (tag % 2 == 0) {
            context.trace.WritePage(r.traceLines[tag / 2]);
            return;
          }
          where = r.places[tag / 2];
          counted(where);
        },
        [&] {
          if (context.damage == nullptr) return;
          try {
            throw;
          } catch (const CatalogRowRefused&) {
            context.damage->Add(DamageReason::kCatalogKeyMissing, where.page, -1, in.objectId);
          } catch (...) {
            context.damage->Add(DamageReason::kDecodeFault, where.page, -1, in.objectId);
          }
        });
    if (context.damage != nullptr) context.damage->AddAll(r.damage);
    run.pagesParsed += r.pagesParsed;
    if (r.failedIndex >= 0) {
      const std::string& error = MessageText(context.messages, kMessageGetDataError);
      WriteTrace(context.trace, MessageText(context.messages, kMessageDataPage) + std::to_string(r.failedIndex) + error);
      context.host.ShowPrompt(error);
      run.failedPageIndex = int32_t(r.failedIndex);
      return false;
    }
    const size_t end = r.end;
    runs[i].reset();
    order.Release(i);
    if (throttle.Due() || end == count) {
      context.host.SetProgress(ProgressPercent(int64_t(end), int64_t(count)));
      context.host.StepPages(run.stepPagesBefore + int64_t(end));
      context.host.PumpMessages();
      if (context.host.StopRequested() && end < count) {
        run.NextPageIndex = int32_t(end);
        run.MorePages = true;
        run.RowCount = 0;
        run.stoppedByUser = true;
        return true;
      }
    }
  }
  run.NextPageIndex = int32_t(count);
  run.RowCount = 0;
  run.MorePages = false;
  return true;
}

}  // namespace

DeletedTableTotals ReadDeletedTableRowsInRuns(const TableReadPlan& plan, const TableRowsContext& context,
                                              RowSink& sink, DeletedScanState& state, PageRunState& run,
                                              std::optional<DeletedScanMode> forcedMode,
                                              const std::function<void(const DeletedRowLocation&)>& beforeRow,
                                              int jobs, size_t runPages) {
  if (runPages == 0) runPages = 1;
  jobs = std::max(jobs, 1);
  // As on one thread: the question is answered by `forcedMode` or the host.
  SharedValues shared = context.shared;
  shared.CommandContext = CommandKind::kDeletedRows;
  const std::vector<uint8_t> markedFree =
      plan.status == TablePlanStatus::kReady ? PagesMarkedFree(context.files) : std::vector<uint8_t>{};
  return ForEachDeletedUnit(
      plan, context, state, run, beforeRow,
      [&](const TableReadUnit& unit, const std::function<void(const DeletedRowLocation&)>& counted) {
        state.Headers.clear();
        state.Mode = DeletedScanMode::kCollectHeaders;
        run.NextPageIndex = 0;
        bool ok = PassInRuns(
            PassInputs{context, plan, run.PageList, markedFree, state.Headers, state.Mode, unit.objectPart}, run,
            sink, counted, jobs, runPages);
        if (ok) {
          bool stored = false;
          bool answer = true;
          state.Mode = ChooseSearchMode(state, shared, context.messages, context.host, forcedMode, stored, answer);
          if (stored) state.SearchModeAnswer = answer;
          run.NextPageIndex = 0;
          run.stepPagesBefore = int64_t(run.PageList.size());
          ok = PassInRuns(
              PassInputs{context, plan, run.PageList, markedFree, state.Headers, state.Mode, unit.objectPart}, run,
              sink, counted, jobs, runPages);
        }
        return ok;
      });
}

}  // namespace kelvaro
