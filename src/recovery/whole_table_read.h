#pragma once
// The whole-table read of the command line: every row of one table, in page
// order, straight into a row receiver, with no grid and no row limit of its
// own.
//
// Which pages: under 2000 the pages of the object id (RunObjectPages).
// Under 2005/2008 ListObjectRowsets lists every rowset of the
// object, nonclustered indexes included; a table's rows live in the rowsets
// of index id 0 (heap) or 1 (clustered index), one per partition. The read
// takes those, in PartitionList order, each through its allocation unit
// (FindAllocUnit, SplitAllocUnitId, RunAllocUnitPages). With a partition
// number K (from 1) it reads the K-th PartitionList entry alone, whatever
// its index id, as the window's partition list would.
//
// PlanTableRead settles the descriptors and the units without reading a
// page (so a caller can write a header first); ReadTableRows reads them.

#include <cstdint>
#include <optional>
#include <string>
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

struct TableReadPlanRequest {
  int32_t objectId = 0;
  std::string objectType;                  // as stored ("U ", "S ", ...); trimmed here
  std::optional<int> partition;            // K, counted from 1
  // The given-id option: the object id (2000) or the allocation-unit parts
  // (2005, 2008) to read instead of the catalog's.
  std::optional<int32_t> givenObjectPart;
  std::optional<int16_t> givenIndexPart;
  // Read the columns 2008 refuses (sql_variant, the CLR types) as their
  // bytes instead of refusing the table (the schema reader's system tables).
  bool typesAsBytes = false;
};

// One allocation unit (or, under 2000, the object id) to read.
struct TableReadUnit {
  int64_t rowsetId = 0;     // 0 under 2000 and for a given id
  int32_t indexId = 0;      // the rowset's index id (idminor)
  int64_t allocUnitId = 0;  // 0 under 2000 and for a given id
  int32_t objectPart = 0;   // the object id under 2000
  int16_t indexPart = 0;
};

enum class TablePlanStatus {
  kReady,
  kNotATable,         // the type rule reads nothing for this object type
  kDescriptorFailed,  // refused (refusal and failureText say why)
  kNoRowsets,         // 2005/2008: nothing in PartitionList
  kNoSuchPartition,   // K outside 1..PartitionList size
  kUnreadableStorage, // compressed, columnstore or sparse: refusal names it
  kUnknownVersion,
};

struct TableReadPlan {
  TablePlanStatus status = TablePlanStatus::kUnknownVersion;
  std::string refusal;
  std::string failureText;
  ColumnDescriptors columns;
  TableShape shape;
  std::vector<int64_t> partitions;        // PartitionList as listed
  std::vector<std::string> captions;      // the partition list captions
  std::vector<TableReadUnit> units;       // what ReadTableRows reads, in order
  // The table's key after a read: the object id (2000) or the first unit's
  // allocation-unit id (2005, 2008).
  std::string lastTableKey;
};

// Fills PartitionList of `store` (emptied first) for 2005/2008.
TableReadPlan PlanTableRead(const TableReadPlanRequest& request, SqlVersion sqlVersion, CatalogStore& store);

struct TableReadTotals {
  int64_t rows = 0;          // rows handed to the receiver
  int32_t pages = 0;         // pages selected over all units
  int32_t pagesParsed = 0;
  int32_t failedPages = 0;   // units whose run ended at a page that could not be read
};

// Everything ReadTableRows uses, by reference.
struct TableRowsContext {
  const FileSet& files;
  const SharedValues& shared;    // SqlVersion; CatalogMode must be off for table rows
  const PageSkipOptions& skip;
  TraceLog& trace;
  const TextConverter& text;
  const MessageTables& messages;
  Host& host;
  DamageReport* damage = nullptr;  // receives what the runs skipped, when given
};

// The pages of each unit of `plan` (a ready plan), as ReadTableRows chooses
// them, in the order of the units.
std::vector<std::vector<int32_t>> TableUnitPages(const TableReadPlan& plan, const PageRunOptions& options,
                                                 const TableRowsContext& context);

// Reads every unit of `plan` into `sink` with no row limit, or stops after
// the page that takes the rows past `rowLimit` (kNoRowLimit: every page).
// `state` describes the last unit's run afterwards.
TableReadTotals ReadTableRows(const TableReadPlan& plan, const PageRunOptions& options,
                              const TableRowsContext& context, RowSink& sink, PageRunState& state,
                              int64_t rowLimit = kNoRowLimit);

}  // namespace kelvaro
