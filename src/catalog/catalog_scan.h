#pragma once
// CatalogScan: turns a set of data files into a usable catalog.
//
// Steps:
//  1. Mount the set (MountFileSet): open the files, settle the version from
//     the primary file's version word or the forced version, fill the page
//     directory (with the PFS allocation flags when free pages are skipped).
//     A file that cannot be opened ends the scan (message 23 was shown).
//  2. With the catalog mode on, load the system tables of the version's
//     list (record/system_tables.h), in its order, each into its emptied
//     catalog array:
//       2000: 3 (column rows), 1 (object rows), by object id
//       2005: 41/1, 13/0, 5/0, 4/0, then the column conversion,
//             34/1, 7/0, then ObjectRows from the schema objects
//       2008: 41/1, 3/0, 5/0, then the column conversion,
//             34/1, 7/0, then ObjectRows from the schema objects
//     (object id / index part of the allocation unit read). Each table is
//     described by BuildColumnDescriptors (built in, or from the column rows
//     read before it) and read by a page run with no row limit. A table whose
//     descriptors are refused shows the refusal and message 25 + id + 26 and
//     ends the scan with the catalog mode still on; a page that cannot be read
//     ends that table's run (message 31) and the scan goes on. Under 2000
//     the column rows are put in column order after they are read
//     (SortColumnRows), as the 2005/2008 conversion does.
//  3. Turn the catalog mode off; the tree names are the object names in
//     ObjectRows order (every object, whatever its type).
//
// A page of a system table whose header a damaged byte changed is taken
// back through the page chain of its neighbours (AddChainedPages); its load
// names it.
//
// A table whose own column rows do not give its known layout (a damaged
// column row of the object list or of the allocation units) is read with
// that layout (BuildColumnDescriptors); its load says so.
//
// Damage: with a DamageReport in the context, the pages the mount could not
// read in full are reported first, then whatever the system tables' runs
// skip.
//
// The start-from-page option applies to every catalog run; the catalog runs
// have no row limit (the catalog rows go to the store, not to a grid).
// ConversionError escapes when the start-from-page text is no integer (the
// scan ends there, the catalog mode still on).

#include <cstdint>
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
#include "storage/version.h"

namespace kelvaro {

class TextConverter;
class TraceLog;

struct CatalogScanRequest {
  std::string primaryPath;
  std::vector<std::string> secondaryPaths;  // in the order added
  PageRunOptions pages;                     // free pages, start from page
  SqlVersion forcedVersion = SqlVersion::kUnknown;  // overrides the version word; kUnknown: none
  int jobs = 1;                                     // threads of the mount's directory pass
};

// The program records the scan reads and fills; the caller owns them all.
struct CatalogScanContext {
  FileSet& files;
  SqlVersion& versionChoice;     // the version buttons' choice (see storage/version.h)
  SharedValues& shared;            // SqlVersion set, CatalogMode on during the scan, off after
  CatalogStore& store;
  ColumnDescriptors& columns;      // the descriptors of the last table read
  TableShape& shape;
  PageRunState& run;               // describes the last system table read
  const PageSkipOptions& skip;
  const MessageTables& messages;
  const TextConverter& text;
  TraceLog& trace;
  Host& host;
  RowSink* gridRows = nullptr;     // receiver of rows that are not catalog rows (none: dropped)
  DamageReport* damage = nullptr;  // receives what the system tables' runs skipped, when given
};

enum class CatalogScanStatus {
  kComplete,          // every system table read; the catalog mode is off
  kMountFailed,       // a file could not be opened; nothing was read
  kDescriptorFailed,  // a system table's descriptors were refused
};

// One system table as the scan read it.
struct CatalogTableLoad {
  int32_t objectId = 0;
  int32_t pages = 0;           // pages selected
  int32_t pagesParsed = 0;
  int32_t failedPageIndex = -1;
  int32_t rows = 0;            // entries in its array after the run
  bool knownLayout = false;    // read with its known layout: its own column rows did not give it
  std::vector<int32_t> chainedPages;  // pages taken through the page chain (page_chain.h)
};

struct CatalogScanResult {
  CatalogScanStatus status = CatalogScanStatus::kComplete;
  int32_t failedObjectId = 0;       // for kDescriptorFailed
  std::vector<CatalogTableLoad> tables;  // in reading order
  std::vector<std::string> treeNames;    // ObjectRows names, in catalog order
};

CatalogScanResult CatalogScan(const CatalogScanRequest& request, const CatalogScanContext& context);

}  // namespace kelvaro
