/*
 * Parses a table's page lists on worker threads while the calling thread hands the results on in
 * list order. ParseUnitInRuns cuts one unit's page list into Run records, and OrderedRuns drives
 * one RunWorker per worker over them. The calling thread waits on each run in turn to write its
 * trace lines, deliver its rows and merge its damage. Emptied RunRows go to a mutex-guarded spare
 * list that workers reuse. ReadTableRowsInRuns loops over a plan's units and keeps page and row
 * counts cumulative across units.
 */
#include "recovery/table_read_runs.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "recovery/ordered_runs.h"
#include "storage/file_set.h"
#include "storage/page_reader.h"

namespace kelvaro {

namespace {

constexpr int kMessageDataPage = 28;      // "data page"
constexpr int kMessageGetDataError = 31;  // "get data error"

// One run of the page list and what its worker made of it.
struct Run {
  size_t first = 0;  // index in PageList of its first page
  size_t end = 0;    // index past its last page
  std::unique_ptr<RunRows> rows;
  DamageReport damage{DamageReport::StoreAll{}};
  std::vector<std::string> traceLines;
  int32_t pagesParsed = 0;
  int64_t gridRows = 0;
  int64_t failedIndex = -1;  // index in PageList of the page that could not be read
};

// The parser of one worker: its own text converter, read-ahead buffer and
// page list, and the runs' rows it takes from those handed on.
class RunWorker {
 public:
  // Holds only references, so context, columns, pages, makeRun, spare and spareMutex must outlive
  // the worker. Each worker owns its converter, page list and reader, so workers share no parse
  // state.
  RunWorker(const TableRowsContext& context, const ColumnDescriptors& columns, int32_t objectId,
            const std::vector<int32_t>& pages, const std::function<std::unique_ptr<RunRows>()>& makeRun,
            std::vector<std::unique_ptr<RunRows>>& spare, std::mutex& spareMutex)
      : context_(context), columns_(columns), objectId_(objectId), pages_(pages), makeRun_(makeRun), spare_(spare),
        spareMutex_(spareMutex), text_(context.text.pages()), reader_(context.files, list_) {}

  void Parse(Run& run) {
    run.rows = TakeRows();
    list_.assign(pages_.begin() + std::ptrdiff_t(run.first), pages_.begin() + std::ptrdiff_t(run.end));
    // reader_ was built over list_, so after the copy it is rebound to the new contents before any
    // Fetch.
    reader_.Rebind(list_);
    PageParseContext parse{context_.files, columns_, context_.shared, context_.skip,     context_.trace,
                           text_,          context_.messages, run.rows->sink(), &run.damage};
    parse.traceLines = &run.traceLines;
    const bool toGrid =
        ChooseRowRoute(context_.shared.SqlVersion, context_.shared.CatalogMode, objectId_) == RowRoute::kGrid;
    for (size_t k = 0; k < list_.size(); ++k) {
      const PageBuffer* buffer = reader_.Fetch(list_[k]);
      if (buffer == nullptr) {
        run.damage.Add(DamageReason::kPageNotRead, list_[k], -1, objectId_);
        // This is an absolute index into PageList, not an index within the run; the pages after it
        // in this run stay unparsed.
        run.failedIndex = int64_t(run.first + k);
        return;
      }
      PageParseStats stats;
      ParseReadPage(parse, objectId_, list_[k], *buffer, &stats);
      ++run.pagesParsed;
      // Only the grid route adds to gridRows, while pagesParsed counts every parsed page.
      if (toGrid) run.gridRows += stats.rows;
    }
  }

 private:
  // The rows of a run handed on before, or new ones.
  std::unique_ptr<RunRows> TakeRows() {
    {
      // Workers call this concurrently while the calling thread pushes to spare, hence the lock;
      // when spare is empty, a fresh RunRows comes from makeRun.
      std::lock_guard<std::mutex> lock(spareMutex_);
      if (!spare_.empty()) {
        std::unique_ptr<RunRows> rows = std::move(spare_.back());
        spare_.pop_back();
        return rows;
      }
    }
    return makeRun_();
  }

  const TableRowsContext& context_;
  const ColumnDescriptors& columns_;
  const int32_t objectId_;
  const std::vector<int32_t>& pages_;
  const std::function<std::unique_ptr<RunRows>()>& makeRun_;
  std::vector<std::unique_ptr<RunRows>>& spare_;
  std::mutex& spareMutex_;
  TextConverter text_;
  std::vector<int32_t> list_;
  PageReadAhead reader_;
};

// The parse step of one unit in runs; the counterpart of ContinuePageRun
// for a run without a row limit.
void ParseUnitInRuns(int32_t objectId, const TableRowsContext& context, const ColumnDescriptors& columns,
                     const std::function<std::unique_ptr<RunRows>()>& makeRun, PageRunState& state, int jobs,
                     size_t runPages, int64_t rowsBefore) {
  state.pagesParsed = 0;
  state.gridRows = 0;
  state.failedPageIndex = -1;
  state.stoppedAtLimit = false;
  state.stoppedByUser = false;
  const size_t count = state.PageList.size();
  const size_t start = state.NextPageIndex < 0 ? 0 : size_t(state.NextPageIndex);
  std::vector<std::unique_ptr<Run>> runs;
  // Example: 600 pages from index 0 with runPages 256 give the runs [0,256), [256,512) and
  // [512,600).
  for (size_t first = start; first < count; first += runPages) {
    runs.push_back(std::make_unique<Run>());
    runs.back()->first = first;
    runs.back()->end = std::min(first + runPages, count);
  }
  // Rows of runs handed on (delivered, so empty) serve later runs: their
  // memory stays.
  std::vector<std::unique_ptr<RunRows>> spare;
  std::mutex spareMutex;
  // The factory makes one RunWorker per parser it hands out, and the shared_ptr keeps that worker
  // alive as long as its parser.
  OrderedRuns order(runs.size(), jobs, [&]() -> OrderedRuns::RunParser {
    auto worker = std::make_shared<RunWorker>(context, columns, objectId, state.PageList, makeRun, spare, spareMutex);
    return [worker, &runs](size_t i) { worker->Parse(*runs[i]); };
  });
  ProgressThrottle throttle;
  int64_t gridRows = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Runs are taken strictly in index order, so rows, trace lines and damage reach the receivers
    // in the order of the single-threaded read.
    order.Wait(i);
    Run& run = *runs[i];
    for (const std::string& line : run.traceLines) context.trace.WritePage(line);
    run.rows->Deliver();
    if (context.damage != nullptr) context.damage->AddAll(run.damage);
    state.pagesParsed += run.pagesParsed;
    gridRows += run.gridRows;
    state.gridRows = gridRows;
    if (run.failedIndex >= 0) {
      const std::string& error = MessageText(context.messages, kMessageGetDataError);
      // The trace line joins the data-page message text, the absolute page index and the error
      // text.
      WriteTrace(context.trace, MessageText(context.messages, kMessageDataPage) + std::to_string(run.failedIndex) + error);
      context.host.ShowPrompt(error);
      state.failedPageIndex = int32_t(run.failedIndex);
      // Returns with the later runs never handed on, so their rows and damage are not delivered.
      return;
    }
    const size_t end = run.end;
    {
      std::lock_guard<std::mutex> lock(spareMutex);
      // Taken under the lock because workers may be taking spare rows at this moment.
      spare.push_back(std::move(run.rows));
    }
    runs[i].reset();
    // Release comes after the rows went back to spare and the run was freed, so a later run can
    // reuse that memory.
    order.Release(i);
    if (throttle.Due() || end == count) {
      context.host.SetProgress(ProgressPercent(int64_t(end), int64_t(count)));
      context.host.StepPages(state.stepPagesBefore + int64_t(end));
      context.host.PumpMessages();
      // A stop after the last run is ignored. Otherwise NextPageIndex = end lets a later call
      // resume at the next run's first page.
      if (context.host.StopRequested() && end < count) {
        state.NextPageIndex = int32_t(end);
        state.MorePages = true;
        state.RowCount = rowsBefore + gridRows;
        state.stoppedByUser = true;
        return;
      }
    }
  }
  state.NextPageIndex = int32_t(count);
  state.RowCount = rowsBefore + gridRows;
  state.MorePages = false;
}

}  // namespace

TableReadTotals ReadTableRowsInRuns(const TableReadPlan& plan, const PageRunOptions& options,
                                    const TableRowsContext& context,
                                    const std::function<std::unique_ptr<RunRows>()>& makeRun, PageRunState& state,
                                    int jobs, size_t runPages) {
  TableReadTotals totals;
  if (plan.status != TablePlanStatus::kReady) return totals;
  // Zero pages per run would never advance the run-cutting loop, so it becomes one.
  if (runPages == 0) runPages = 1;
  int64_t rows = 0;
  std::vector<std::vector<int32_t>> lists = TableUnitPages(plan, options, context);
  int64_t stepPages = 0;
  for (const std::vector<int32_t>& list : lists) stepPages += int64_t(list.size());
  // One step covers all units' pages, and stepPagesBefore offsets each unit: with units of 300 and
  // 500 pages, the second reports 300 + end out of 800.
  context.host.BeginStep(state.stepName, stepPages);
  int64_t pagesBefore = 0;
  for (size_t u = 0; u < plan.units.size(); ++u) {
    const int32_t objectId = plan.units[u].objectPart;
    BeginPageRun(state, std::move(lists[u]), options, context.text);
    state.stepPagesBefore = pagesBefore;
    // rows, the count from earlier units, makes state.RowCount cumulative.
    ParseUnitInRuns(objectId, context, plan.columns, makeRun, state, jobs, runPages, rows);
    pagesBefore += int64_t(state.PageList.size());
    totals.pages += int32_t(state.PageList.size());
    totals.pagesParsed += state.pagesParsed;
    rows += state.gridRows;
    if (state.failedPageIndex >= 0) ++totals.failedPages;
    // A failed page ends only its own unit and the next unit is still read, while a stop ends the
    // whole read.
    if (state.stoppedByUser) break;
  }
  totals.rows = rows;
  return totals;
}

}  // namespace kelvaro
