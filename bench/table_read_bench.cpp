// Whole-table reads, end to end as `kelvaro-cli rows` does them: page
// selection from the page directory, page reads, record parse, value decode
// and the csv sink writing to /dev/null.
//
//  - BM_LargestFixtureTable: Orders of northwind-2008-a (20 data pages, 830
//    rows), the largest table of the fixtures.
//  - BM_GigabyteTable/<table>: a data file of at least 1 GB built once in a
//    temporary directory: the fixture file itself, followed by its table's
//    data pages repeated (headers unchanged, so they belong to the same
//    allocation unit) until the file passes 1 GB. The catalog scan of the
//    built file runs once, outside the timing.
//  - ..._NoOutput variants: the same read into a sink that only counts, to
//    show what the csv output costs.
//  - BM_GigabyteTable_Orders2016: the same, built from northwind-2016 (the
//    same Orders rows as a file of SQL Server 2016).
//  - BM_GigabyteTable_Orders_Jobs/<N>: the Orders file as csv with N jobs:
//    1 is the read on one thread (ReadTableRows), 2 and 4 the read in runs
//    on that many worker threads (ReadTableRowsInRuns); wall time.
// Counters: bytes_per_second is MB of data pages read per second; rows/s.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "recovery/row_output.h"
#include "recovery/table_read_runs.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"

namespace kelvaro {
namespace {

std::filesystem::path FixturesDir() {
  const char* env = std::getenv("KELVARO_FIXTURES");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env) : std::filesystem::path(KELVARO_FIXTURES_DEFAULT);
}

class CountingSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override {
    ++rows;
    bytes += values.size();
  }
  int64_t rows = 0;
  size_t bytes = 0;
};

// A scanned file set and the plan of one table read.
struct ScannedTable {
  ScannedTable(const std::string& path, const std::string& table, const std::filesystem::path& traceDir)
      : ScannedTable(path, traceDir) {
    ok = ok && PlanFor(table);
  }
  ScannedTable(const std::string& path, const std::filesystem::path& traceDir)
      : text(CodePages{"UTF-8", "CP1252"}), trace(traceDir.string(), "I:") {
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    CatalogScanRequest request;
    request.primaryPath = path;
    const CatalogScanContext context{files, choice, shared, store, columns, shape, run, skip, messages, text,
                                     trace, host};
    ok = CatalogScan(request, context).status == CatalogScanStatus::kComplete;
  }

  bool PlanFor(const std::string& table) {
    const auto match = FindObjectByName(store, shared.SqlVersion, table);
    if (!match) return false;
    TableReadPlanRequest planRequest;
    planRequest.objectId = match->id;
    planRequest.objectType = match->type;
    plan = PlanTableRead(planRequest, shared.SqlVersion, store);
    return plan.status == TablePlanStatus::kReady;
  }

  TableReadTotals Read(RowSink& sink) {
    const TableRowsContext context{files, shared, skip, trace, text, messages, host};
    return ReadTableRows(plan, PageRunOptions{}, context, sink, run);
  }

  TextConverter text;
  TraceLog trace;
  MessageTables messages;
  FileSet files;
  SqlVersion choice = SqlVersion::k2000;
  SharedValues shared;
  CatalogStore store;
  ColumnDescriptors columns;
  TableShape shape;
  PageRunState run;
  PageSkipOptions skip;
  NullHost host;
  TableReadPlan plan;
  bool ok = false;
};

// The temporary directory of this run, removed at exit.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-table-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

TempDir& Temp() {
  static TempDir dir;
  return dir;
}

const std::string kNorthwind = "northwind-2008-a/northwnd.mdf";
// The same database written by SQL Server 2016: the same Orders rows.
const std::string kNorthwind2016 = "northwind-2016/NORTHWND.MDF";

// The fixture, scanned once (the mount keeps it locked), planned for `table`.
ScannedTable* Fixture(const std::string& table, const std::string& fixture = kNorthwind) {
  static std::map<std::string, std::unique_ptr<ScannedTable>> scanned;
  auto& slot = scanned[fixture];
  if (!slot) slot = std::make_unique<ScannedTable>((FixturesDir() / fixture).string(), Temp().path / "trace");
  if (!slot->ok || !slot->PlanFor(table)) return nullptr;
  return slot.get();
}

// PFS pages lie at page 1 and at every multiple of 8088; the allocation byte
// of page p sits at byte 100 + (p - first covered page) of its PFS page.
constexpr int64_t kPfsInterval = 8088;
constexpr int64_t kPfsBytes = 100;
constexpr char kAllocated = 0x40;

// Builds <temp>/<table>.mdf: the fixture, then the table's data pages
// repeated until the file holds at least 1 GB. From 2012 on a table read
// takes only the pages the PFS marks allocated: the repeated pages are then
// marked so in the fixture's PFS page, and a PFS page (all pages allocated)
// takes the place of each page at a multiple of 8088.
std::string BuildGigabyteFile(const std::string& table, const std::string& fixture = kNorthwind) {
  const std::string source = (FixturesDir() / fixture).string();
  ScannedTable* original = Fixture(table, fixture);  // the fixture stays mounted (and locked) by it
  if (original == nullptr) return "";
  CountingSink ignore;
  original->Read(ignore);
  const std::vector<int32_t> pages = original->run.PageList;  // one unit: the table's data pages
  const bool markPfs = PagesByAllocation(original->shared.SqlVersion);
  std::ifstream in(source, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int64_t sourcePages = int64_t(file.size()) / kPageSize;
  std::vector<char> pfs;
  if (markPfs) {
    pfs.assign(file.begin() + kPageSize, file.begin() + 2 * kPageSize);  // page 1
    for (int64_t p = sourcePages; p < kPfsInterval; ++p) file[size_t(kPageSize + kPfsBytes + p)] = kAllocated;
    for (int64_t k = 0; k < kPfsInterval; ++k) pfs[size_t(kPfsBytes + k)] = kAllocated;
  }
  const std::string target = (Temp().path / (table + (markPfs ? "-2016" : "") + ".mdf")).string();
  std::ofstream out(target, std::ios::binary);
  out.write(file.data(), std::streamsize(file.size()));
  int64_t size = int64_t(file.size());
  const int64_t goal = int64_t(1) << 30;
  int64_t next = sourcePages;  // page number of the next page written
  while (size < goal + int64_t(file.size())) {
    for (int32_t p : pages) {
      const char* page = file.data() + int64_t(p) * kPageSize;
      if (markPfs && next % kPfsInterval == 0) {
        const uint32_t id = uint32_t(next);
        std::memcpy(pfs.data() + 32, &id, 4);  // the page number the PFS page claims
        out.write(pfs.data(), kPageSize);
        ++next;
        size += kPageSize;
      }
      out.write(page, kPageSize);
      ++next;
      size += kPageSize;
    }
  }
  return out ? target : "";
}

ScannedTable* Gigabyte(const std::string& table, const std::string& fixture = kNorthwind) {
  static std::map<std::string, std::unique_ptr<ScannedTable>> tables;
  auto& slot = tables[fixture + "/" + table];
  if (!slot) {
    const std::string path = BuildGigabyteFile(table, fixture);
    if (path.empty()) return nullptr;
    slot = std::make_unique<ScannedTable>(path, table, Temp().path / "trace");
  }
  return slot->ok ? slot.get() : nullptr;
}

void ReadAsCsv(benchmark::State& state, ScannedTable* scanned) {
  if (scanned == nullptr) {
    state.SkipWithError("fixture not found or table not read");
    return;
  }
  const int devnull = ::open("/dev/null", O_WRONLY);
  int64_t pages = 0;
  int64_t rows = 0;
  int64_t written = 0;
  for (auto _ : state) {
    OutputBuffer output(devnull);
    RowTextSink sink(RowFormat::kCsv, output);
    sink.WriteHeader(scanned->plan.columns);
    const TableReadTotals totals = scanned->Read(sink);
    output.Flush();
    pages += totals.pagesParsed;
    rows += totals.rows;
    written += output.bytesWritten();
  }
  ::close(devnull);
  state.SetBytesProcessed(pages * kPageSize);
  state.SetItemsProcessed(rows);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["csv_MB"] = double(written) / double(state.iterations()) / 1e6;
  state.counters["pages"] = double(pages) / double(state.iterations());
}

void ReadCounting(benchmark::State& state, ScannedTable* scanned) {
  if (scanned == nullptr) {
    state.SkipWithError("fixture not found or table not read");
    return;
  }
  int64_t pages = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    CountingSink sink;
    const TableReadTotals totals = scanned->Read(sink);
    benchmark::DoNotOptimize(sink.bytes);
    pages += totals.pagesParsed;
    rows += totals.rows;
  }
  state.SetBytesProcessed(pages * kPageSize);
  state.SetItemsProcessed(rows);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void ReadAsCsvWithJobs(benchmark::State& state, ScannedTable* scanned) {
  if (scanned == nullptr) {
    state.SkipWithError("fixture not found or table not read");
    return;
  }
  const int jobs = int(state.range(0));
  const int devnull = ::open("/dev/null", O_WRONLY);
  int64_t pages = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    OutputBuffer output(devnull);
    RowTextSink sink(RowFormat::kCsv, output);
    sink.WriteHeader(scanned->plan.columns);
    const TableRowsContext context{scanned->files, scanned->shared, scanned->skip, scanned->trace,
                                   scanned->text,  scanned->messages, scanned->host};
    const TableReadTotals totals =
        jobs <= 1 ? ReadTableRows(scanned->plan, PageRunOptions{}, context, sink, scanned->run)
                  : ReadTableRowsInRuns(
                        scanned->plan, PageRunOptions{}, context,
                        [&] { return std::make_unique<TextRunRows>(RowFormat::kCsv, sink); }, scanned->run, jobs);
    output.Flush();
    pages += totals.pagesParsed;
    rows += totals.rows;
  }
  ::close(devnull);
  state.SetBytesProcessed(pages * kPageSize);
  state.SetItemsProcessed(rows);
}

void BM_LargestFixtureTable(benchmark::State& state) { ReadAsCsv(state, Fixture("Orders")); }
BENCHMARK(BM_LargestFixtureTable)->Unit(benchmark::kMillisecond);

void BM_GigabyteTable_Orders(benchmark::State& state) { ReadAsCsv(state, Gigabyte("Orders")); }
BENCHMARK(BM_GigabyteTable_Orders)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GigabyteTable_Orders_Jobs(benchmark::State& state) { ReadAsCsvWithJobs(state, Gigabyte("Orders")); }
BENCHMARK(BM_GigabyteTable_Orders_Jobs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same table and rows as a file of SQL Server 2016 (the 2012 layout,
// pages taken by their PFS allocation): the csv rate per CPU-second beside
// the 2008 file's.
void BM_GigabyteTable_Orders2016(benchmark::State& state) { ReadAsCsv(state, Gigabyte("Orders", kNorthwind2016)); }
BENCHMARK(BM_GigabyteTable_Orders2016)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GigabyteTable_Orders_NoOutput(benchmark::State& state) { ReadCounting(state, Gigabyte("Orders")); }
BENCHMARK(BM_GigabyteTable_Orders_NoOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GigabyteTable_OrderDetails(benchmark::State& state) { ReadAsCsv(state, Gigabyte("Order Details")); }
BENCHMARK(BM_GigabyteTable_OrderDetails)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GigabyteTable_OrderDetails_NoOutput(benchmark::State& state) {
  ReadCounting(state, Gigabyte("Order Details"));
}
BENCHMARK(BM_GigabyteTable_OrderDetails_NoOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelvaro

BENCHMARK_MAIN();
