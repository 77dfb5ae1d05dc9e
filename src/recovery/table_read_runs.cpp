#include "recovery/table_read_runs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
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
  std::exception_ptr fault;
  bool done = false;
};

// The runs of one unit, their workers and the order they are handed on in.
class UnitRuns {
 public:
  UnitRuns(const TableRowsContext& context, const ColumnDescriptors& columns, int32_t objectId,
           const std::vector<int32_t>& pages, const std::function<std::unique_ptr<RunRows>()>& makeRun, int jobs)
      : context_(context), columns_(columns), objectId_(objectId), pages_(pages), makeRun_(makeRun),
        window_(size_t(2 * jobs)) {
    workers_.reserve(size_t(jobs));
    for (int j = 0; j < jobs; ++j) workers_.emplace_back([this] { Work(); });
  }
  ~UnitRuns() { Stop(); }

  void Add(size_t first, size_t end) {
    runs_.push_back(std::make_unique<Run>());
    runs_.back()->first = first;
    runs_.back()->end = end;
  }
  // Called once after the last Add and before the first Next.
  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    ready_.notify_all();
  }
  size_t size() const { return runs_.size(); }

  // Waits for run `i` (taken in order from 0) and returns it.
  Run& Next(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return runs_[i]->done; });
    return *runs_[i];
  }
  // Run `i` is handed on: its memory goes and one more run may start.
  void Release(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Its rows (delivered, so empty) serve a later run: their memory stays.
    if (runs_[i]->rows != nullptr) spare_.push_back(std::move(runs_[i]->rows));
    runs_[i].reset();
    handedOn_ = i + 1;
    ready_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      ready_.notify_all();
    }
    for (std::thread& t : workers_) {
      if (t.joinable()) t.join();
    }
  }

 private:
  void Work() {
    TextConverter text(context_.text.pages());
    std::vector<int32_t> list;
    PageReadAhead reader(context_.files, list);
    for (;;) {
      Run* run = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] {
          return stopped_ || (started_ && (next_ >= runs_.size() || next_ < handedOn_ + window_));
        });
        if (stopped_ || next_ >= runs_.size()) return;
        run = runs_[next_++].get();
      }
      Parse(*run, text, list, reader);
      std::lock_guard<std::mutex> lock(mutex_);
      run->done = true;
      done_.notify_all();
    }
  }

  // The rows of a run handed on before, or new ones.
  std::unique_ptr<RunRows> TakeRows() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<RunRows> rows = std::move(spare_.back());
        spare_.pop_back();
        return rows;
      }
    }
    return makeRun_();
  }

  void Parse(Run& run, const TextConverter& text, std::vector<int32_t>& list, PageReadAhead& reader) {
    try {
      run.rows = TakeRows();
      list.assign(pages_.begin() + std::ptrdiff_t(run.first), pages_.begin() + std::ptrdiff_t(run.end));
      reader.Rebind(list);
      PageParseContext parse{context_.files, columns_, context_.shared, context_.skip,     context_.trace,
                             text,           context_.messages, run.rows->sink(), &run.damage};
      parse.traceLines = &run.traceLines;
      const bool toGrid =
          ChooseRowRoute(context_.shared.SqlVersion, context_.shared.CatalogMode, objectId_) == RowRoute::kGrid;
      for (size_t k = 0; k < list.size(); ++k) {
        const PageBuffer* buffer = reader.Fetch(list[k]);
        if (buffer == nullptr) {
          run.damage.Add(DamageReason::kPageNotRead, list[k], -1, objectId_);
          run.failedIndex = int64_t(run.first + k);
          return;
        }
        PageParseStats stats;
        ParseReadPage(parse, objectId_, list[k], *buffer, &stats);
        ++run.pagesParsed;
        if (toGrid) run.gridRows += stats.rows;
      }
    } catch (...) {
      run.fault = std::current_exception();
    }
  }

  const TableRowsContext& context_;
  const ColumnDescriptors& columns_;
  const int32_t objectId_;
  const std::vector<int32_t>& pages_;
  const std::function<std::unique_ptr<RunRows>()>& makeRun_;
  const size_t window_;
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<std::unique_ptr<RunRows>> spare_;  // rows of runs handed on, for reuse
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a run may be taken, or the workers stop
  std::condition_variable done_;   // a run is parsed
  size_t next_ = 0;                // the next run a worker takes
  size_t handedOn_ = 0;            // runs handed on by the calling thread
  bool started_ = false;
  bool stopped_ = false;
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
  UnitRuns runs(context, columns, objectId, state.PageList, makeRun, std::max(jobs, 1));
  for (size_t first = start; first < count; first += runPages) runs.Add(first, std::min(first + runPages, count));
  runs.Start();
  ProgressThrottle throttle;
  int64_t gridRows = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& run = runs.Next(i);
    if (run.fault) {
      const std::exception_ptr fault = run.fault;
      runs.Stop();
      std::rethrow_exception(fault);
    }
    for (const std::string& line : run.traceLines) context.trace.WritePage(line);
    run.rows->Deliver();
    if (context.damage != nullptr) context.damage->AddAll(run.damage);
    state.pagesParsed += run.pagesParsed;
    gridRows += run.gridRows;
    state.gridRows = gridRows;
    if (run.failedIndex >= 0) {
      const std::string& error = MessageText(context.messages, kMessageGetDataError);
      WriteTrace(context.trace, MessageText(context.messages, kMessageDataPage) + std::to_string(run.failedIndex) + error);
      context.host.ShowPrompt(error);
      state.failedPageIndex = int32_t(run.failedIndex);
      return;
    }
    const size_t end = run.end;
    runs.Release(i);
    if (throttle.Due() || end == count) {
      context.host.SetProgress(ProgressPercent(int64_t(end), int64_t(count)));
      context.host.PumpMessages();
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
  if (runPages == 0) runPages = 1;
  int64_t rows = 0;
  const bool is2000 = context.shared.SqlVersion == SqlVersion::k2000;
  for (const TableReadUnit& unit : plan.units) {
    const int32_t objectId = unit.objectPart;
    if (is2000) {
      BeginPageRun(state, SelectObjectPages(context.files.directory, unit.objectPart, options.skipFreePages),
                   options, context.text);
    } else {
      BeginPageRun(state,
                   SelectAllocUnitPages(context.files.directory, context.shared.SqlVersion,
                                        context.shared.CatalogMode, unit.objectPart, unit.indexPart,
                                        options.skipFreePages),
                   options, context.text);
    }
    ParseUnitInRuns(objectId, context, plan.columns, makeRun, state, jobs, runPages, rows);
    totals.pages += int32_t(state.PageList.size());
    totals.pagesParsed += state.pagesParsed;
    rows += state.gridRows;
    if (state.failedPageIndex >= 0) ++totals.failedPages;
    if (state.stoppedByUser) break;
  }
  totals.rows = rows;
  return totals;
}

}  // namespace kelvaro
