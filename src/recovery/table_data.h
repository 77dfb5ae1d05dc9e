#pragma once
// The table data command as core operations: LoadTableData reads the first
// grid page of a table, NextRowsPage the following ones, BrowsePartition
// picks another partition's allocation unit. The window calls them with its
// result grid as the receiver and shows what the results carry; nothing here
// touches a control.
//
// How a table's pages are found:
//  - 2000: the pages whose header carries the object id (the given id
//    replaces it when that option is on): RunObjectPages.
//  - 2005/2008: the object's rowsets (ListObjectRowsets into
//    PartitionList, one partition-list entry each), the allocation unit of
//    the chosen one (FindAllocUnit) and its two header parts
//    (SplitAllocUnitId): RunAllocUnitPages. With the given-id option on, or
//    while another command (CommandContext 100 or 200) drives the read, the
//    parts come from the request instead and the partition list is kept.
// Which objects are read (the type rule): type "U" and "S" under every
// version; under 2005 type "P" reads allocation unit 2073058421/256 with
// the descriptors as they stand, appending to the grid without a reset;
// every other type reads nothing.
//
// A grid page ends after the data page that takes the grid past
// kGridRowLimit (5000) data rows; NextRowsPage continues at the next data
// page. Progress, the message pump and the message boxes of a page that
// cannot be read go through the host (see page_runs.h).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"
#include "record/column_descriptors.h"
#include "catalog/page_runs.h"
#include "common/host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "record/page_parser.h"
#include "record/row_sink.h"

namespace kelvaro {

class TextConverter;
class TraceLog;

// The result grid as the table reads see it: a row receiver that can be
// reset to a table's header and emptied of its data rows.
class ResultGridSink : public RowSink {
 public:
  // ResetResultGrid: no data rows, header from `columns`, numbering from 1.
  virtual void ResetResultGrid(const ColumnDescriptors& columns) = 0;
  // Empties the data rows and keeps the header (the next-rows command).
  virtual void ClearDataRows() = 0;
  // Data rows the grid holds now.
  virtual int64_t DataRowCount() const = 0;
};

// Prefixes of the partition list entries.
inline constexpr std::string_view kPartitionPrefix2005 = "normpartion:";
inline constexpr std::string_view kPartitionPrefix2008 = "partion:";
inline constexpr std::string_view kDeletedPartitionPrefix = "btndpartion:";
inline constexpr std::string_view kDroppedPartitionPrefix = "droppartion:";

// The fixed allocation unit that type "P" reads under 2005.
inline constexpr int32_t kProcedureObjectPart = 2073058421;
inline constexpr int16_t kProcedureIndexPart = 256;

// The captions of a partition list of `count` entries under `sqlVersion`:
// "normpartion:1".. for 2005, "partion:1".. otherwise.
std::vector<std::string> PartitionCaptions(SqlVersion sqlVersion, size_t count);

// The object type rule: true when a table data read of an object of this
// type (trimmed of codes 0..32) reads pages under `sqlVersion`.
bool ReadsObjectType(SqlVersion sqlVersion, std::string_view trimmedType);

// The records a table read works on; the caller owns them for the whole run.
struct TableReadContext {
  const FileSet& files;
  SharedValues& shared;          // SqlVersion, CommandContext, RecoveryMode, LastTableKey, KeepColumnDescriptors
  CatalogStore& store;           // ColumnRows; PartitionList is refilled
  ColumnDescriptors& columns;    // the descriptors in force
  TableShape& shape;
  PageRunState& run;             // PageList, NextPageIndex, page total, row count, more pages
  const PageSkipOptions& skip;
  TraceLog& trace;
  const TextConverter& text;
  const MessageTables& messages;
  Host& host;
  ResultGridSink& grid;
  DamageReport* damage = nullptr;  // receives what the runs skipped, when given
};

// The controls LoadTableData reads, as plain values.
struct TableDataRequest {
  std::string objectType;       // Edit3 (trimmed here)
  int32_t objectId = 0;         // Edit4
  bool givenIdOn = false;       // "given id" option
  int32_t givenObjectPart = 0;  // edit5: the object id (2000) or object part (2005, 2008)
  int16_t givenIndexPart = 0;   // Edit6: the index part (2005, 2008)
  PageRunOptions pages;         // free pages, start from page
};

enum class TableDataOutcome {
  kRead,              // pages were selected and parsed (see the run state)
  kNotRead,           // the type rule reads nothing for this object
  kDescriptorFailed,  // BuildColumnDescriptors refused the table
  kNoRowsets,         // 2005/2008: the object has no rowsets (grid reset to its header)
  kUnreadableStorage, // compressed, columnstore or sparse: `refusal` names it (grid reset to its header)
};

// The words for a 2005/2008 table whose object has no rowset in the catalog
// (its rowset rows are damaged, or lie past the end of a file cut short):
// `table "Orders" (id 21575115) has no rowsets in the catalog`.
std::string NoRowsetsText(std::string_view tableName, int32_t objectId);

// What the window shows after LoadTableData (with the run state: row count,
// page total text, more-pages flag).
struct TableDataResult {
  TableDataOutcome outcome = TableDataOutcome::kNotRead;
  // kDescriptorFailed: the refusal text (a plain box, may be empty) and the
  // failure text (message 25 + id + 26) the window shows.
  std::string refusal;
  std::string failureText;
  // The partition list, when it was rebuilt (ComboBox1): the captions, the
  // selected entry (always the first) and whether choosing is possible
  // (ComboBox1 and the browse button enabled: two entries or more).
  bool partitionsRebuilt = false;
  std::vector<std::string> partitionCaptions;
  int selectedPartition = 0;
  bool partitionChoiceEnabled = false;
  // The allocation unit read, when it came from the partition list: its id
  // (also in LastTableKey) and parts (edit5 / Edit6).
  bool partsChosen = false;
  int64_t allocUnitId = 0;
  int32_t objectPart = 0;
  int16_t indexPart = 0;
  // A read that got the whole table and fewer rows than the catalog keeps:
  // the words that say so (also added to the damage report); empty
  // otherwise.
  std::string missingRows;
  // Rows of the grid and page total after the run (Edit2, Edit9, Button4).
  int64_t rowCount = 0;
  std::string pageTotalText;
  bool morePages = false;
};

// The table data command (see the file comment). Sets RecoveryMode to 1
// unless CommandContext is 100 or 200; LastTableKey to the object id (2000)
// or the allocation unit chosen from the partition list (2005, 2008);
// CommandContext to 10 when the command runs to its end (not after a
// descriptor failure or a table without rowsets). ConversionError escapes
// from the start-from-page text.
TableDataResult LoadTableData(const TableDataRequest& request, const TableReadContext& context);

// The next-rows command: empties the grid's data rows and parses the next
// grid page of PageList, from NextPageIndex on, with page key `pageKey`
// (the object id for 2000, the object part for 2005/2008). While
// CommandContext is 10 the pages go through ParsePage; otherwise through
// `otherParser` when given (the deleted-row parser), else ParsePage.
// Returns the row count, page total and more-pages flag as LoadTableData.
struct NextRowsResult {
  int64_t rowCount = 0;
  bool morePages = false;
  int32_t failedPageIndex = -1;
};
NextRowsResult NextRowsPage(int32_t pageKey, const TableReadContext& context,
                            const std::function<bool(int32_t page)>& otherParser = {});

// BrowsePartition: the allocation unit of the selected partition-list entry
// and the command that reads it. Prefixes "norm" and "btnd" take
// FindAllocUnit(PartitionList[i]); "part" (2008 lists) is treated like
// "norm"; "drop" asks `droppedAllocUnit` (the dropped-table work grid) for
// the unit of rowset PartitionList[i] (0 when not given). Sets CommandContext
// to 200. An index outside PartitionList gives allocation unit 0.
enum class BrowseCommand { kTableData, kDeletedRows };
struct BrowseResult {
  int64_t allocUnitId = 0;
  int32_t objectPart = 0;  // edit5
  int16_t indexPart = 0;   // Edit6
  BrowseCommand next = BrowseCommand::kTableData;
};
BrowseResult BrowsePartition(int selectedIndex, std::string_view selectedCaption, CatalogStore& store,
                             SharedValues& shared,
                             const std::function<int64_t(int64_t rowsetId)>& droppedAllocUnit = {});

}  // namespace kelvaro
