// The deleted-row search of a whole table against the live-row read of the
// same pages, on a file built once by repeating a real table's data pages.
//
//  - BM_Deleted/<table> and BM_Live/<table>: a file of at least
//    KELVARO_BENCH_DELETED_MB megabytes (default 512) in a temporary
//    directory: the fixture file, then its table's data pages repeated
//    (headers unchanged, so they belong to the same table). The catalog scan
//    runs once, outside the timing. Deleted: both passes (record headers,
//    then the restricted search of every slot and every free byte); Live:
//    the page parser as `kelvaro-cli rows` reads. Rows go to a sink that
//    only counts.
//  - Tables: Orders of northwind-2008-a (pages full of live records, little
//    free space), Label of catalog-2000 (pages whose free space is full of
//    deleted rows: the search tests most bytes and decodes many rows) and
//    RentRecord of renthouse-2005-series (one page of a few live rows and
//    some 7000 free bytes, none of them a deleted row: the cost of testing
//    bytes alone).
//  - BM_DeletedJobs_<table>/N: the deleted search of the same files as
//    `kelvaro-cli deleted --jobs N` makes it: N = 1 on one thread, above 1
//    in runs of 256 pages on N workers (ReadDeletedTableRowsInRuns), the
//    rows handed to the sink on the calling thread in page order.
// Timed in wall-clock time (the page reads are part of the work).
// Counters: bytes_per_second is MB of data pages per second (for the
// deleted search, pages of the second pass; the first pass is timed too).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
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
#include "recovery/deleted_rows.h"
#include "recovery/deleted_rows_runs.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"

namespace kelvaro {
namespace {

std::filesystem::path FixturesDir() {
  const char* env = std::getenv("KELVARO_FIXTURES");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env) : std::filesystem::path(KELVARO_FIXTURES_DEFAULT);
}

int64_t TargetBytes() {
  const char* env = std::getenv("KELVARO_BENCH_DELETED_MB");
  const int64_t mb = env != nullptr && *env != '\0' ? std::atoll(env) : 512;
  return (mb > 0 ? mb : 512) << 20;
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

struct ScannedTable {
  ScannedTable(const std::string& path, const std::string& table, const std::filesystem::path& traceDir)
      : text(CodePages{"UTF-8", "CP1252"}), trace(traceDir.string(), "I:") {
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    CatalogScanRequest request;
    request.primaryPath = path;
    const CatalogScanContext context{files, choice, shared, store, columns, shape, run, skip, messages, text,
                                     trace, host};
    ok = CatalogScan(request, context).status == CatalogScanStatus::kComplete;
    if (!ok) return;
    const auto match = FindObjectByName(store, shared.SqlVersion, table);
    if (!match) {
      ok = false;
      return;
    }
    TableReadPlanRequest planRequest;
    planRequest.objectId = match->id;
    planRequest.objectType = match->type;
    plan = PlanTableRead(planRequest, shared.SqlVersion, store);
    ok = plan.status == TablePlanStatus::kReady;
  }

  TableRowsContext Context() { return TableRowsContext{files, shared, skip, trace, text, messages, host}; }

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

struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-deleted-bench-XXXXXX").string();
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

// <temp>/<name>.mdf: the fixture, then the table's data pages repeated.
std::string BuildFile(const std::string& fixture, const std::string& table, const std::string& name) {
  const std::string source = (FixturesDir() / fixture).string();
  std::vector<int32_t> pages;
  {
    ScannedTable original(source, table, Temp().path / "trace");
    if (!original.ok) return "";
    PageRunState run;
    CountingSink ignore;
    ReadTableRows(original.plan, PageRunOptions{}, original.Context(), ignore, run);
    pages = run.PageList;
  }
  std::ifstream in(source, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string target = (Temp().path / (name + ".mdf")).string();
  std::ofstream out(target, std::ios::binary);
  out.write(file.data(), std::streamsize(file.size()));
  std::vector<char> block;
  for (int32_t p : pages) {
    block.insert(block.end(), file.begin() + int64_t(p) * kPageSize, file.begin() + int64_t(p + 1) * kPageSize);
  }
  if (block.empty()) return "";
  for (int64_t size = 0; size < TargetBytes(); size += int64_t(block.size())) {
    out.write(block.data(), std::streamsize(block.size()));
  }
  return out ? target : "";
}

ScannedTable* Large(const std::string& fixture, const std::string& table) {
  static std::map<std::string, std::unique_ptr<ScannedTable>> tables;
  auto& slot = tables[fixture + "/" + table];
  if (!slot) {
    const std::string path = BuildFile(fixture, table, table);
    if (path.empty()) return nullptr;
    slot = std::make_unique<ScannedTable>(path, table, Temp().path / "trace");
  }
  return slot->ok ? slot.get() : nullptr;
}

void Deleted(benchmark::State& state, ScannedTable* t) {
  if (t == nullptr) {
    state.SkipWithError("fixture not found or table not read");
    return;
  }
  int64_t pages = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    CountingSink sink;
    DeletedScanState scan;
    PageRunState run;
    const DeletedTableTotals totals =
        ReadDeletedTableRows(t->plan, t->Context(), sink, scan, run, DeletedScanMode::kRestricted);
    pages += totals.pages;
    rows += sink.rows;
  }
  state.SetBytesProcessed(pages * kPageSize);
  state.SetItemsProcessed(rows);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["rows"] = double(rows) / double(state.iterations());
}

void DeletedJobs(benchmark::State& state, ScannedTable* t) {
  if (t == nullptr) {
    state.SkipWithError("fixture not found or table not read");
    return;
  }
  const int jobs = int(state.range(0));
  int64_t pages = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    CountingSink sink;
    DeletedScanState scan;
    PageRunState run;
    const DeletedTableTotals totals =
        jobs > 1 ? ReadDeletedTableRowsInRuns(t->plan, t->Context(), sink, scan, run, DeletedScanMode::kRestricted, {},
                                              jobs)
                 : ReadDeletedTableRows(t->plan, t->Context(), sink, scan, run, DeletedScanMode::kRestricted);
    pages += totals.pages;
    rows += sink.rows;
  }
  state.SetBytesProcessed(pages * kPageSize);
  state.counters["rows"] = double(rows) / double(state.iterations());
}

void Live(benchmark::State& state, ScannedTable* t) {
  if (t == nullptr) {
    state.SkipWithError("fixture not found or table not read");
    return;
  }
  int64_t pages = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    CountingSink sink;
    PageRunState run;
    const TableReadTotals totals = ReadTableRows(t->plan, PageRunOptions{}, t->Context(), sink, run);
    pages += totals.pagesParsed;
    rows += sink.rows;
  }
  state.SetBytesProcessed(pages * kPageSize);
  state.SetItemsProcessed(rows);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["rows"] = double(rows) / double(state.iterations());
}

const std::string kNorthwind = "northwind-2008-a/northwnd.mdf";
const std::string kCatalog = "catalog-2000/catalog_Data.MDF";
const std::string kRentHouse = "renthouse-2005-series/RentHouse1.v11-2015-05-18-86325c1.mdf";

void BM_Live_Orders(benchmark::State& state) { Live(state, Large(kNorthwind, "Orders")); }
void BM_Deleted_Orders(benchmark::State& state) { Deleted(state, Large(kNorthwind, "Orders")); }
void BM_Live_Label(benchmark::State& state) { Live(state, Large(kCatalog, "Label")); }
void BM_Deleted_Label(benchmark::State& state) { Deleted(state, Large(kCatalog, "Label")); }
void BM_Live_RentRecord(benchmark::State& state) { Live(state, Large(kRentHouse, "RentRecord")); }
void BM_Deleted_RentRecord(benchmark::State& state) { Deleted(state, Large(kRentHouse, "RentRecord")); }
void BM_DeletedJobs_Orders(benchmark::State& state) { DeletedJobs(state, Large(kNorthwind, "Orders")); }
void BM_DeletedJobs_Label(benchmark::State& state) { DeletedJobs(state, Large(kCatalog, "Label")); }
void BM_DeletedJobs_RentRecord(benchmark::State& state) { DeletedJobs(state, Large(kRentHouse, "RentRecord")); }
BENCHMARK(BM_Live_Orders)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Deleted_Orders)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Live_Label)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Deleted_Label)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Live_RentRecord)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Deleted_RentRecord)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeletedJobs_Orders)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeletedJobs_Label)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeletedJobs_RentRecord)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace kelvaro

BENCHMARK_MAIN();
