// Fuzz target: the whole road from a small damaged data file.
//
// Input: a selector byte, then the bytes of a primary data file (a few
// pages, at most 24; longer inputs are cut). Selector bits 0-2 choose the
// version the file is scanned under (modulo 5: the boot page's, or 2000,
// 2005, 2008, 2016 forced); bit 3 turns the free-page option on (PFS
// allocation read at mount, free pages skipped). The file is written to an
// in-memory file (memfd), which is then mounted and scanned; every object
// of the catalog is read whole (the rows written as csv to nowhere) and its
// table script is made. Everything must run to its end: damage is skipped
// and reported, never a crash.
//
// One version per input, not every version per input: an input costs one
// catalog scan, and the fuzzer reaches each version through the selector.
// The seeds (make_seeds) are real files compacted to 24 pages: the file
// header, PFS and boot pages in their places, the system tables' data
// pages and a few pages of one user table and of large values in between.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_scan.h"
#include "catalog/catalog_store.h"
#include "common/codepage.h"
#include "common/damage_report.h"
#include "common/host.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "export/table_script.h"
#include "localisation/message_table.h"
#include "recovery/row_output.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"

namespace {

using namespace kelvaro;

constexpr size_t kMaxPages = 24;
constexpr SqlVersion kVersions[] = {SqlVersion::kUnknown, SqlVersion::k2000, SqlVersion::k2005,
                                     SqlVersion::k2008, SqlVersion::k2016};

// Checks that each row is as wide as its descriptors and reads its texts.
class CheckingSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors& columns, const RowValues& values) override {
    Check(columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    Check(columns, values);
    ++rows;
  }
  void Check(const ColumnDescriptors& columns, const RowValues& values) {
    if (values.size() != columns.size()) __builtin_trap();
    for (const std::string& v : values) {
      for (char ch : v) sum = uint8_t(sum + uint8_t(ch));
    }
  }
  int64_t rows = 0;
  volatile uint8_t sum = 0;
};

// What stays from input to input: the file the inputs are written to, the
// converter, the message tables, the trace log and an output that drops what
// it gets.
struct Fixed {
  Fixed() {
    fd = ::memfd_create("kelvaro-fuzz.mdf", 0);
    if (fd < 0) __builtin_trap();
    path = "/proc/self/fd/" + std::to_string(fd);
    devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
  }
  int fd = -1;
  int devNull = -1;
  std::string path;
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
  MessageTables messages;
  // Trace lines go to a folder that cannot be made: the log ignores the
  // failure (retrying once a second), and the fuzzer writes no files.
  TraceLog trace{"/proc/kelvaro-fuzz-no-trace", "I:", TraceFileMode::KeepOpen};
};

bool WriteFile(const Fixed& fixed, const uint8_t* data, size_t size) {
  if (::ftruncate(fixed.fd, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fixed.fd, data + done, size - done, off_t(done));
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Scans the file forcing `version` (kUnknown: the boot page's) and reads
// every object of the catalog.
void ScanAndReadAll(Fixed& fixed, SqlVersion version, bool skipFreePages) {
  TraceLog& trace = fixed.trace;
  FileSet files;
  SqlVersion choice = SqlVersion::k2000;
  SharedValues shared;
  CatalogStore store;
  ColumnDescriptors columns;
  TableShape shape;
  PageRunState run;
  PageSkipOptions skip;
  NullHost host;
  CheckingSink scanRows;
  DamageReport damage;

  CatalogScanRequest request;
  request.primaryPath = fixed.path;
  request.forcedVersion = version;
  request.pages.skipFreePages = skipFreePages;
  const CatalogScanContext scan{files, choice,         shared, store, columns, shape,   run,
                                skip,  fixed.messages, fixed.text, trace, host, &scanRows, &damage};
  const CatalogScanResult result = CatalogScan(request, scan);
  if (result.status != CatalogScanStatus::kComplete) return;

  PageRunOptions pages;
  pages.skipFreePages = skipFreePages;
  OutputBuffer output(fixed.devNull, size_t(64) << 10);
  const std::vector<ObjectRow> objects = store.ObjectRows;  // the reads refill parts of the store
  for (const ObjectRow& object : objects) {
    TableReadPlanRequest planRequest;
    planRequest.objectId = object.id;
    planRequest.objectType = object.xtype;
    const TableReadPlan plan = PlanTableRead(planRequest, shared.SqlVersion, store);
    if (plan.status != TablePlanStatus::kReady) continue;
    if (TableScriptLines(object.name, plan.columns).size() != plan.columns.size() + 2) __builtin_trap();
    RowTextSink text(RowFormat::kCsv, output);
    text.WriteHeader(plan.columns);
    DamageReport readDamage;
    const TableRowsContext rows{files, shared, skip, trace, fixed.text, fixed.messages, host, &readDamage};
    const TableReadTotals read = ReadTableRows(plan, pages, rows, text, run);
    if (read.rows != int64_t(text.rowsWritten() + text.droppedRows())) __builtin_trap();
    output.Flush();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed fixed;
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;
  const size_t cut = size < kMaxPages * kPageSize ? size : kMaxPages * kPageSize;
  if (!WriteFile(fixed, data, cut)) return 0;
  const SqlVersion version = kVersions[(selector & 7) % 5];
  const bool skipFreePages = (selector & 8) != 0;
  try {
    ScanAndReadAll(fixed, version, skipFreePages);
  } catch (const ConversionError&) {
    // Only the page options' texts convert; none are set here.
    __builtin_trap();
  }
  return 0;
}
