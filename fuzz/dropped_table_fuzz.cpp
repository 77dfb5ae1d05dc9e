// Fuzz target: the dropped-table routes over the pages of a small damaged
// file.
//
// Input (fuzz_input.h's reader): a selector byte, the table's name (a text;
// empty: the name of object k of the file's catalog), a byte k, then the
// bytes of a primary data file of at most 16 pages. Selector bits 0-1 force
// the version (2000, 2005, 2008, 2016); bits 2-3 choose the route:
//  0, 3: from the deleted catalog rows in the file (PlanFromDeletedCatalog:
//        the deleted-row searches of the system tables, the newest object
//        row of the name, its columns, rowsets, allocation units and column
//        layout);
//  1:    from the catalog of an early copy (PlanFromEarlyCatalog), the
//        file's own scanned catalog standing in for the copy;
//  2:    a column list given by the user: descriptor set k (descriptor_sets.h)
//        read from the unit that the header of page 10 + k names, as the
//        table-data command reads a dropped table with the structure it
//        was handed.
// The file is mounted from memory (memfd) and its catalog scanned first, as
// the command does. A plan of the first two routes that succeeds must be
// ready to read, with columns in colid order, one per colid, and a caption
// per partition; one that fails says why. The plan is then read whole: every row as wide as
// the columns, the totals matching the rows received.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_scan.h"
#include "catalog/catalog_store.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "descriptor_sets.h"
#include "fuzz_input.h"
#include "localisation/message_table.h"
#include "recovery/dropped_table.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"

namespace {

using namespace kelvaro;

constexpr size_t kMaxPages = 16;
constexpr SqlVersion kVersions[] = {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008, SqlVersion::k2016};

// Counts the rows and checks that each is as wide as its descriptors.
class CheckingSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors& columns, const RowValues& values) override {
    if (values.size() != columns.size()) __builtin_trap();
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    if (values.size() != columns.size()) __builtin_trap();
    ++rows;
  }
  int64_t rows = 0;
};

struct Fixed {
  Fixed() {
    fd = ::memfd_create("kelvaro-fuzz-dropped.mdf", 0);
    if (fd < 0) __builtin_trap();
    path = "/proc/self/fd/" + std::to_string(fd);
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
  }
  int fd = -1;
  std::string path;
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
  MessageTables messages;
  TraceLog trace{"/proc/kelvaro-fuzz-no-trace", "I:", TraceFileMode::KeepOpen};
  std::vector<fuzz::DescriptorSet> sets = fuzz::AllDescriptorSets();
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

void CheckPlan(const DroppedPlan& result) {
  if (!result.ok) {
    if (result.failure.empty()) __builtin_trap();
    return;
  }
  if (!result.failure.empty() || result.plan.status != TablePlanStatus::kReady) __builtin_trap();
  if (result.plan.columns.empty() || result.plan.units.empty()) __builtin_trap();
  for (size_t i = 1; i < result.plan.columns.size(); ++i) {
    if (result.plan.columns[i - 1].colid >= result.plan.columns[i].colid) __builtin_trap();
  }
  if (result.plan.captions.size() != result.plan.partitions.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed fixed;
  fuzz::InputReader in(data, size);
  const uint8_t selector = in.Byte();
  std::string name = in.Text();
  const uint8_t k = in.Byte();
  const size_t rest = in.left();
  const size_t cut = rest < kMaxPages * kPageSize ? rest : kMaxPages * kPageSize;
  if (!WriteFile(fixed, data + (size - rest), cut)) return 0;
  const SqlVersion version = kVersions[selector & 3];
  const int route = (selector >> 2) & 3;

  FileSet files;
  SqlVersion choice = SqlVersion::k2000;
  SharedValues shared;
  CatalogStore store;
  ColumnDescriptors columns;
  TableShape shape;
  PageRunState run;
  PageSkipOptions skip;
  NullHost host;
  CatalogScanRequest request;
  request.primaryPath = fixed.path;
  request.forcedVersion = version;
  const CatalogScanContext scan{files, choice, shared, store, columns, shape, run, skip,
                                fixed.messages, fixed.text, fixed.trace, host, nullptr, nullptr};
  const CatalogScanResult scanned = CatalogScan(request, scan);
  if (scanned.status == CatalogScanStatus::kMountFailed) return 0;
  if (name.empty() && !store.ObjectRows.empty()) name = store.ObjectRows[k % store.ObjectRows.size()].name;

  shared.RecoveryMode = GridContent::kDroppedTable;
  shared.CommandContext = CommandKind::kKeepStructure;
  const TableRowsContext context{files, shared, skip, fixed.trace, fixed.text, fixed.messages, host, nullptr};
  DroppedPlan result;
  if (route == 1) {
    result = PlanFromEarlyCatalog(name, shared.SqlVersion, store);
  } else if (route == 2) {
    // The user's column list, read from the unit a page of the file names.
    const fuzz::DescriptorSet& set = fixed.sets[k % fixed.sets.size()];
    result.ok = true;
    result.plan.columns = set.columns;
    result.plan.shape = ComputeTableShape(shared.SqlVersion, result.plan.columns);
    result.plan.status = TablePlanStatus::kReady;
    TableReadUnit unit;
    const int32_t page = files.TotalPages > 0 ? int32_t(10 + k % 8) % files.TotalPages : 0;
    if (size_t(page) < files.directory.size()) {
      unit.objectPart = files.directory[size_t(page)].objectId;
      unit.indexPart = int16_t(files.directory[size_t(page)].indexId);
    }
    result.plan.units.push_back(unit);
  } else {
    DeletedScanState deleted;
    deleted.NoRowLimit = true;
    result = PlanFromDeletedCatalog(name, context, store, deleted, run);
  }
  if (route != 2) CheckPlan(result);
  if (!result.ok) return 0;

  CheckingSink sink;
  const TableRowsContext rows{files, shared, skip, fixed.trace, fixed.text, fixed.messages, host, nullptr};
  const TableReadTotals totals = ReadTableRows(result.plan, PageRunOptions{}, rows, sink, run);
  if (totals.rows != sink.rows) __builtin_trap();
  return 0;
}
