#pragma once
// The whole-table deleted-row search on several threads:
// ReadDeletedTableRowsInRuns finds what ReadDeletedTableRows finds, with the
// same rows in the same order, the same places handed to `beforeRow`, trace
// lines, damage report, totals and page-run state, but parses the pages on
// worker threads (OrderedRuns).
//
// Per unit, both passes go over the page list in runs of consecutive
// entries:
//  - pass 1: each run collects the distinct record headers of its pages in
//    the order first seen; the calling thread adds the runs' lists in page
//    order, so the table's list holds the same headers in the same order as
//    the list one thread collects (each header first seen on the same page).
//  - the search mode is chosen on the calling thread, between the passes
//    (the question, when asked, is asked there).
//  - pass 2: each run searches its pages with the table's header list (read
//    by all workers, written by none) and keeps the rows it found with their
//    places (RecordedRows); the calling thread hands them on in page order,
//    each page's trace line before its rows, then the run's damage.
// Which pages the allocation map marks free is read once per call. A page
// that cannot be read ends its pass as on one thread (kPageNotRead, the
// trace line, message 31; the runs after it are dropped); progress, the
// message pump and a stop request are handled between runs.
//
// A receiver that throws while a row is handed on loses that row as on one
// thread; its damage entry then names the page but no slot (-1), and comes
// before the damage the parser found on that run.

#include <cstddef>
#include <functional>
#include <optional>

#include "recovery/deleted_rows.h"
#include "recovery/table_read_runs.h"

namespace kelvaro {

// `jobs` workers (at least one), runs of `runPages` pages (at least one).
DeletedTableTotals ReadDeletedTableRowsInRuns(const TableReadPlan& plan, const TableRowsContext& context,
                                              RowSink& sink, DeletedScanState& state, PageRunState& run,
                                              std::optional<DeletedScanMode> forcedMode,
                                              const std::function<void(const DeletedRowLocation&)>& beforeRow,
                                              int jobs, size_t runPages = kRunPages);

}  // namespace kelvaro
