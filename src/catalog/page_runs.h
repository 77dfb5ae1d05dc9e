#pragma once
// Page runs: choose the data pages of one table from the page directory and
// parse them, page by page, into a row receiver.
//
// A run has three steps:
//  1. Select: one linear pass over the page directory, in ascending global
//     page number, collects the table's data pages into PageList (the
//     files are not touched). SelectObjectPages takes pages by the object id
//     in their header (SQL Server 2000); SelectAllocUnitPages by the two
//     header parts of an allocation-unit id (2005, 2008); the page rules are
//     documented at each function.
//  2. Begin: the page total text ("共计" followed by the number of pages) is
//     set and NextPageIndex is 0, or the start index the user typed when the
//     start-from-page option is on (a text that is no integer raises
//     ConversionError; a negative index starts at 0).
//  3. Parse (ContinuePageRun): from NextPageIndex on, each page is parsed; a
//     page that cannot be read writes the trace line message 28 + index +
//     message 31, shows message 31 and ends the run (NextPageIndex and
//     MorePages keep their values). After each page the receiver's data-row
//     count is compared with the row limit: past it, the run stops after
//     that page with NextPageIndex on the next page (a grid page always ends
//     at a page boundary). Without a limit every page is parsed. A run that
//     parses its pages to the end leaves NextPageIndex at the size of
//     PageList, so a further continuation parses nothing.
//
// Damage: with a DamageReport in the run context, the parser adds every
// record it skips or drops, and the run adds the page that could not be read
// in full (the run ends there).
//
// RunObjectPages / RunAllocUnitPages do all three with ParsePage (pages
// read ahead in runs through PageReadAhead, then ParseReadPage); the
// continuation of a grid page (the next-rows command) calls
// ContinuePageRun alone on the PageList left in the state. Progress goes to
// the host at most every ~50 ms (and at the end), with a message pump.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"
#include "common/damage_report.h"
#include "common/host.h"
#include "storage/page_directory.h"
#include "record/page_parser.h"
#include "record/row_sink.h"

namespace kelvaro {

struct FileSet;
struct MessageTables;
struct SharedValues;
class TextConverter;
class TraceLog;

// No row limit: the run parses every page (whole-table reads, the catalog).
inline constexpr int64_t kNoRowLimit = -1;
// The result grid's limit: a grid page ends after the data page that takes
// it past this many data rows.
inline constexpr int64_t kGridRowLimit = 5000;

// The page options of the expert options group, as the user set them.
struct PageRunOptions {
  bool skipFreePages = false;    // "do not count free pages": skip pages the PFS marks free
  bool startFromPageOn = false;  // "start from a given page"
  std::string startFromPage;     // the start index into PageList, as typed
};

// Where a table read stands. The window shows PageTotalText (page total),
// RowCount (row count) and MorePages (the next-rows button); the next-rows
// command continues at NextPageIndex in PageList.
struct PageRunState {
  std::vector<int32_t> PageList;  // global page numbers, ascending
  int32_t NextPageIndex = 0;      // first index of PageList not yet parsed
  std::string PageTotalText;      // "共计" + PageList size, in the system code page
  int64_t RowCount = 0;           // data rows the receiver held when the run last ended normally
  bool MorePages = false;         // pages remain after a stop at the row limit
  // What the last run did.
  int32_t pagesParsed = 0;        // pages read and parsed
  int64_t gridRows = 0;           // rows the last run handed to AppendGridRow (RunObjectPages and kin)
  int32_t failedPageIndex = -1;   // index into PageList of the page that could not be read, or -1
  bool stoppedAtLimit = false;    // the run stopped at the row limit
  bool stoppedByUser = false;     // the host asked for a stop (after a message pump)
  // Pages of the host's current step done before this run's list (the
  // earlier system tables of the catalog, the earlier units of a table, the
  // first pass of a deleted-row search): the run reports its pages after
  // them. BeginPageRun sets 0.
  int64_t stepPagesBefore = 0;
  // The name of the host's step for a table read (the table's name, as the
  // caller knows it; kept across runs). Every unit of a table is one step.
  std::string stepName;
};

// True when a data page belongs to allocation unit (objectPart, indexPart)
// for a table read with the catalog mode off (2005 and 2008 alike): page
// type 1, header object id equal to the object part, and either the header
// index id equal to the index part, or the index part 0 or 1 (the heap or
// clustered index of a table upgraded from SQL Server 2000, whose unit keeps
// an old-style id with an index part below 256) and index id 0 (pages written
// before the upgrade). Comparing the object part alone would
// also take the pages of system tables whose object number equals the small
// object part of a natively created table. The free-page option is applied
// by the caller.
bool IsAllocUnitDataPage(const PageDirectoryEntry& entry, int32_t objectPart, int16_t indexPart);

// Step 1 for SQL Server 2000: pages of type 1 whose header object id is
// `objectId`; with `skipFreePages`, only pages marked allocated.
std::vector<int32_t> SelectObjectPages(const PageDirectory& directory, int32_t objectId, bool skipFreePages);

// Step 1 for 2005 and later by allocation-unit parts:
//  - catalog mode on (the catalog scan): page type 1, object id and index id
//    equal to the parts, and under 2008 type flags 4; from 2012 on the page
//    marked allocated by its PFS byte instead (or covered by no PFS page);
//    the free-page option does not apply.
//  - catalog mode off (table reads): IsAllocUnitDataPage, and with
//    `skipFreePages` only pages marked allocated; from 2012 on only pages
//    marked allocated (or covered by no PFS page) in any case.
// Allocation unit 0 (parts 0 and 0: no rowset or no unit found) and any
// other version select nothing.
std::vector<int32_t> SelectAllocUnitPages(const PageDirectory& directory, SqlVersion sqlVersion,
                                          bool catalogMode, int32_t objectPart, int16_t indexPart,
                                          bool skipFreePages);

// Step 2: takes `pages` as the new PageList, sets the page total text and
// the start index (see the file comment). Resets the outcome of the last
// run. Throws ConversionError for a start text that is no integer (the state
// then already holds the new PageList and total).
void BeginPageRun(PageRunState& state, std::vector<int32_t> pages, const PageRunOptions& options,
                  const TextConverter& text);

// What ContinuePageRun needs besides the state.
struct PageRunLoop {
  // Parses one global page; false when the page could not be read.
  std::function<bool(int32_t page)> parsePage;
  // Data rows the receiver holds now (read after every page).
  std::function<int64_t()> dataRows;
  int64_t rowLimit = kNoRowLimit;
};

// Step 3: parses PageList from NextPageIndex on (nothing when it is at or
// past the end: RowCount is then set and MorePages cleared). After a run to
// the end of the list NextPageIndex is the size of PageList.
void ContinuePageRun(PageRunState& state, const PageRunLoop& loop, const MessageTables& messages, TraceLog& trace,
                     Host& host);

// Everything RunObjectPages / RunAllocUnitPages read, by reference.
struct PageRunContext {
  const FileSet& files;
  const ColumnDescriptors& columns;  // built for the table being read
  const SharedValues& shared;        // SqlVersion, CatalogMode
  const PageSkipOptions& skip;
  TraceLog& trace;
  const TextConverter& text;
  const MessageTables& messages;
  Host& host;
  RowSink& sink;                     // receives every parsed row
  int64_t rowsBefore = 0;            // data rows the receiver already holds (grid rows)
  int64_t rowLimit = kNoRowLimit;    // kGridRowLimit for a grid page
  DamageReport* damage = nullptr;    // receives skipped records and the page that could not be read
};

// Runs of one object (2000) or allocation unit (2005, 2008): select, begin,
// parse with ParsePage. The rows the sink receives through AppendGridRow
// count as data rows on top of `rowsBefore`. ConversionError escapes from
// the start option and from ParsePage's page-skip option.
void RunObjectPages(int32_t objectId, const PageRunOptions& options, const PageRunContext& context,
                    PageRunState& state);
void RunAllocUnitPages(int32_t objectPart, int16_t indexPart, const PageRunOptions& options,
                       const PageRunContext& context, PageRunState& state);

// The parse step of a run with ParsePage on `pageObjectId`, continuing the
// PageList of `state` (the next-rows command of a table read).
void ContinueParsePageRun(int32_t pageObjectId, const PageRunContext& context, PageRunState& state);

}  // namespace kelvaro
