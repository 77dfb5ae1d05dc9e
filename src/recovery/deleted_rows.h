#pragma once
// The deleted-row recovery as core operations: the page selection, the
// two-pass page run DeletedRowScan, the command LoadDeletedRows of the
// window, and ReadDeletedTableRows, the whole-table form of the command line.
//
// A table's deleted rows are searched on every data page of the table,
// allocated or not:
//  - 2000: pages of type 1 whose header carries the object id;
//  - 2005, 2008: pages of type 1 whose header object id is the object part
//    of the allocation unit and whose index id equals the index part, or is
//    0 when the index part is below 256 (pages written before an upgrade
//    from 2000 keep index id 0). Allocation unit 0 selects nothing.
// The first pass (DeletedScanMode 1) collects the record headers of the
// slot records; the search mode is then chosen: signature when no header was
// found, otherwise restricted (YES) or easy (NO), asked through the host
// (caption message 47, text message 46) unless given; the second pass
// searches with it. Rows go to the receiver as the pages are parsed; without
// NoRowLimit a run stops after the page that takes the grid past 5000 rows,
// and NextRowsPage continues it with DeletedPageReader.
//
// Which pages the allocation map marks free is read from the PFS pages of
// the set at the start of a scan (a page no PFS page covers counts as
// allocated); rows found on such a page are `unallocated`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/page_runs.h"
#include "record/deleted_record_parser.h"
#include "recovery/table_data.h"
#include "recovery/whole_table_read.h"
#include "storage/page_reader.h"

namespace kelvaro {

// What the deleted-row command leaves for the next-rows command and the
// next question. Lives in the program state.
struct DeletedScanState {
  DeletedScanMode Mode = DeletedScanMode::kCollectHeaders;
  RecordHeaderList Headers;
  // Set by a caller that wants every page in one run (no grid limit).
  bool NoRowLimit = false;
  // The last answer to the search-mode question (YES: restricted).
  bool SearchModeAnswer = true;
  // The object id the pages are traced and reported with (the object id
  // under 2000, the object part under 2005/2008).
  int32_t pageObjectId = 0;
};

// The page list of a deleted-row search (see the file comment).
std::vector<int32_t> SelectDeletedRowPages(const PageDirectory& directory, SqlVersion sqlVersion,
                                           int32_t objectPart, int16_t indexPart);

// Per global page: 1 when a PFS page of the set marks the page free.
std::vector<uint8_t> PagesMarkedFree(const FileSet& files);

// The trace line of one page of a deleted-row search: the object id,
// message 28, the global page number, "slotcn", the slot count the
// directory holds for it.
std::string DeletedPageTraceLine(const FileSet& files, const MessageTables& messages, int32_t objectId,
                                 int32_t page);

// Everything a deleted-row scan uses, by reference.
struct DeletedScanContext {
  const FileSet& files;
  const ColumnDescriptors& columns;
  const TableShape& shape;
  const SharedValues& shared;  // SqlVersion, CatalogMode
  TraceLog& trace;
  const TextConverter& text;
  const MessageTables& messages;  // 28 "data page", 31 "get data error"
  Host& host;
  RowSink& sink;
  DamageReport* damage = nullptr;
  // Called with where each row was found, right before it is handed on.
  std::function<void(const DeletedRowLocation&)> beforeRow;
};

// Reads and parses pages of one page list with the mode of `state`: the
// parser of the next-rows command and of DeletedRowScan. A page that cannot
// be read in full gives false (and a kPageNotRead entry).
class DeletedPageReader {
 public:
  DeletedPageReader(const DeletedScanContext& context, DeletedScanState& state, const std::vector<int32_t>& pages);
  bool operator()(int32_t page);
  // Rows handed on, and rows of each place, since construction.
  int64_t rows() const { return ghostRows_ + freeRows_; }
  int64_t ghostRows() const { return ghostRows_; }
  int64_t freeRows() const { return freeRows_; }

 private:
  const DeletedScanContext& context_;
  DeletedScanState& state_;
  DeletedRecordParser parser_;
  PageReadAhead reader_;
  std::vector<uint8_t> free_;
  int64_t ghostRows_ = 0;
  int64_t freeRows_ = 0;
};

// One pass over run.PageList from run.NextPageIndex, with the mode of
// `state`. `dataRows` gives the rows the receiver holds (for the grid
// limit, unless NoRowLimit). False when a page could not be read (message
// 31 shown, as every page run does).
bool DeletedRowScan(const DeletedScanContext& context, DeletedScanState& state, PageRunState& run,
                    const std::function<int64_t()>& dataRows);

// The search mode for the second pass: 2 without headers; else `forced`
// when given; else, while CommandContext is 100, YES when RecoveryMode is 3
// and SearchModeAnswer otherwise; else the host's answer (kept in
// SearchModeAnswer). YES gives 3, NO 4.
DeletedScanMode ChooseSearchMode(const DeletedScanState& state, SharedValues& shared, const MessageTables& messages,
                                 Host& host, std::optional<DeletedScanMode> forced, bool& answerStored,
                                 bool& answer);

struct DeletedRowsRequest {
  std::string objectType;       // Edit3 (trimmed here)
  int32_t objectId = 0;         // Edit4
  bool givenIdOn = false;       // CheckBox2
  int32_t givenObjectPart = 0;  // edit5
  int16_t givenIndexPart = 0;   // Edit6
  // The answer to the search-mode question, when the caller knows it
  // (kSignature searches by signature even when headers were found).
  std::optional<DeletedScanMode> forcedMode;
};

struct DeletedRowsResult {
  TableDataOutcome outcome = TableDataOutcome::kNotRead;
  std::string refusal;
  std::string failureText;  // 25 + id + 26/27 (descriptors), or 25 + id + 27 (a failed pass)
  bool scanFailed = false;
  // Partition list as rebuilt ("btndpartion:1"..), as in TableDataResult.
  bool partitionsRebuilt = false;
  std::vector<std::string> partitionCaptions;
  bool partitionChoiceEnabled = false;
  bool partsChosen = false;
  int64_t allocUnitId = 0;
  int32_t objectPart = 0;
  int16_t indexPart = 0;
  DeletedScanMode mode = DeletedScanMode::kCollectHeaders;
  int64_t rowCount = 0;
  bool morePages = false;
};

// The captions of a deleted-row partition list: "btndpartion:1"...
std::vector<std::string> DeletedPartitionCaptions(size_t count);

// The command "get deleted row" on the grid of `context` (see the file
// comment). Sets CommandContext 1, RecoveryMode 2 and clears NoRowLimit
// unless CommandContext is 100 or 200.
DeletedRowsResult LoadDeletedRows(const DeletedRowsRequest& request, const TableReadContext& context,
                                  DeletedScanState& state,
                                  const std::function<void(const DeletedRowLocation&)>& beforeRow = {});

// The whole-table form: both passes over every unit of `plan` (as
// ReadTableRows reads them) with no row limit, into `sink`.
struct DeletedTableTotals {
  int64_t rows = 0;
  int64_t ghostRows = 0;
  int64_t freeRows = 0;
  int32_t pages = 0;
  int32_t failedPages = 0;
  // The mode of the last unit's second pass.
  DeletedScanMode mode = DeletedScanMode::kSignature;
  size_t headers = 0;  // headers found over all units
};

// The unit loop of a whole-table deleted-row read, shared by the read on
// one thread and the read in runs: nothing for a plan that is not ready;
// otherwise NoRowLimit is set and for each unit its pages are selected into
// run.PageList, state.pageObjectId set, and `passes` called with the unit
// and `counted`, which counts each row found into the totals and then calls
// `beforeRow`. `passes` runs both passes and returns false when a page
// could not be read. Pages, rows, headers and the mode are added per unit.
using DeletedUnitPasses =
    std::function<bool(const TableReadUnit& unit, const std::function<void(const DeletedRowLocation&)>& counted)>;
DeletedTableTotals ForEachDeletedUnit(const TableReadPlan& plan, const TableRowsContext& context,
                                      DeletedScanState& state, PageRunState& run,
                                      const std::function<void(const DeletedRowLocation&)>& beforeRow,
                                      const DeletedUnitPasses& passes);

// The whole-table form itself, on one thread.
DeletedTableTotals ReadDeletedTableRows(const TableReadPlan& plan, const TableRowsContext& context, RowSink& sink,
                                        DeletedScanState& state, PageRunState& run,
                                        std::optional<DeletedScanMode> forcedMode,
                                        const std::function<void(const DeletedRowLocation&)>& beforeRow = {});

}  // namespace kelvaro
