#pragma once
// The whole-table read on several threads: ReadTableRowsInRuns reads what
// ReadTableRows reads, with the same rows, trace lines, damage report,
// totals and page-run state, but parses the pages on worker threads.
//
// Each unit's page list (selected and begun as RunObjectPages /
// RunAllocUnitPages do) is cut into runs of consecutive list entries. Up to
// `jobs` workers take the runs in list order; each reads its run ahead
// (PageReadAhead), parses it with its own text converter into rows of its
// own (a RunRows made by `makeRun`), its own damage report and its own trace
// lines, and ends its run at a page that cannot be read. The calling thread
// hands the runs on strictly in list order: the trace lines, then
// RunRows::Deliver, then the damage; so the receiver sees the rows in the
// order of the single-threaded read. A run that ended at a page that could
// not be read ends the read there as ContinuePageRun does (trace line,
// message 31, failedPageIndex); the runs after it are dropped. Progress,
// the message pump and a stop request are handled between runs on the
// calling thread. At most 2 × jobs runs are parsed or waiting at a time, so
// memory holds a few runs, never the table. A fault on a worker (the
// page-skip text that is no integer, ConversionError) is raised again on the
// calling thread after the workers stopped.
//
// No row limit: the read in runs is for whole tables.

#include <cstdint>
#include <functional>
#include <memory>

#include "record/row_sink.h"
#include "recovery/whole_table_read.h"

namespace kelvaro {

// The rows of one run: filled on a worker thread through sink(), handed to
// the final receiver on the calling thread by Deliver (in list order), after
// which they are empty and may serve a later run.
class RunRows {
 public:
  virtual ~RunRows() = default;
  virtual RowSink& sink() = 0;
  virtual void Deliver() = 0;
};

// Pages per run: 256 pages, 2 MB of data pages.
inline constexpr size_t kRunPages = 256;

// `jobs` workers (at least one); the single-threaded road is ReadTableRows.
TableReadTotals ReadTableRowsInRuns(const TableReadPlan& plan, const PageRunOptions& options,
                                    const TableRowsContext& context, const std::function<std::unique_ptr<RunRows>()>& makeRun,
                                    PageRunState& state, int jobs, size_t runPages = kRunPages);

}  // namespace kelvaro
