// The data export of a table of more than a million rows, end to end as
// `kelvaro-cli export` does it: page reads, record parse, value decode,
// statement building and the target.
//
//  - BM_ExportIntoSqlite: into a new SQLite file through Qt's SQLite driver
//    (every value bound, transactions of kSqliteBatchRows rows).
//  - BM_ExportToScript: into an INSERT script file.
//  - BM_ExportToScriptJobs/N: the script file as `kelvaro-cli export
//    --jobs N` writes it: N = 1 on one thread, above 1 the pages parsed in
//    runs on N workers, the statements built and written on the calling
//    thread in page order.
//  - BM_ExportIntoSqliteJobs/N: the SQLite file likewise: pages parsed on N
//    workers, every row bound and inserted on the calling thread.
// The table: a temporary copy of northwind-2008-a whose Order Details data
// pages are repeated (headers unchanged, so they belong to the same
// allocation unit) until the table holds at least 1,000,000 rows. The copy
// and its catalog scan are made once, outside the timing.
// Counters: rows/s.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/trace_log.h"
#include "export/data_export.h"
#include "localisation/message_table.h"
#include "recovery/lob_fetch.h"
#include "export/export_run_rows.h"
#include "recovery/table_read_runs.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"
#include "target/target_open.h"

namespace kelvaro {
namespace {

constexpr int64_t kGoalRows = 1000000;
const char* const kTable = "Order Details";

std::filesystem::path FixturesDir() {
  const char* env = std::getenv("KELVARO_FIXTURES");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env) : std::filesystem::path(KELVARO_FIXTURES_DEFAULT);
}

class CountingSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues&) override { ++rows; }
  int64_t rows = 0;
};

// A scanned file set, planned for the table.
struct Scanned {
  Scanned(const std::string& path, const std::filesystem::path& traceDir)
      : text(CodePages{"UTF-8", "CP1252"}), trace(traceDir.string(), "I:") {
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    CatalogScanRequest request;
    request.primaryPath = path;
    const CatalogScanContext context{files, choice, shared, store, columns, shape, run, skip, messages, text,
                                     trace, host};
    ok = CatalogScan(request, context).status == CatalogScanStatus::kComplete;
    const auto match = ok ? FindObjectByName(store, shared.SqlVersion, kTable) : std::nullopt;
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
  TableRowsContext Rows() { return TableRowsContext{files, shared, skip, trace, text, messages, host}; }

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

struct Temp {
  Temp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-export-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Temp() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// The copy with at least kGoalRows rows in the table, scanned; built once.
struct BigTable {
  BigTable() {
    static int argc = 1;
    static char name[] = "export_sqlite_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);
    const std::string source = (FixturesDir() / "northwind-2008-a/northwnd.mdf").string();
    std::vector<int32_t> pages;
    int64_t rowsPerCopy = 0;
    {
      Scanned original(source, temp.path / "trace");
      if (!original.ok) return;
      CountingSink count;
      ReadTableRows(original.plan, {}, original.Rows(), count, original.run);
      pages = original.run.PageList;
      rowsPerCopy = count.rows;
    }
    if (rowsPerCopy == 0) return;
    std::ifstream in(source, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string copy = (temp.path / "big.mdf").string();
    {
      std::ofstream out(copy, std::ios::binary);
      out.write(bytes.data(), std::streamsize(bytes.size()));
      for (int64_t rows = rowsPerCopy; rows < kGoalRows; rows += rowsPerCopy) {
        for (int32_t p : pages) out.write(bytes.data() + int64_t(p) * kPageSize, kPageSize);
      }
    }
    scanned = std::make_unique<Scanned>(copy, temp.path / "trace");
    if (!scanned->ok) scanned.reset();
  }
  std::unique_ptr<QCoreApplication> app;
  Temp temp;
  std::unique_ptr<Scanned> scanned;
};

BigTable& Big() {
  static BigTable big;
  return big;
}

void Export(benchmark::State& state, bool sqlite, int jobs = 1) {
  Scanned* s = Big().scanned.get();
  if (s == nullptr) {
    state.SkipWithError("fixture northwind-2008-a not found or table not read");
    return;
  }
  int64_t rows = 0;
  int iteration = 0;
  for (auto _ : state) {
    const std::string out = (Big().temp.path / ("out" + std::to_string(iteration++))).string();
    LobFetchContext fetch{s->files, s->shared};
    const DataExportContext context{s->text, s->trace, s->messages, &fetch};
    DataExportOptions options;
    options.tableName = kTable;
    std::unique_ptr<TargetDatabase> target;
    ScriptFile file;
    std::unique_ptr<DataExport> exporter;
    if (sqlite) {
      std::string error;
      target = OpenSqliteTarget(out + ".db", &error);
      if (target == nullptr) {
        state.SkipWithError(error.c_str());
        return;
      }
      exporter = std::make_unique<DataExport>(*target, s->plan.columns, options, context);
    } else {
      file.Open(out + ".sql");
      exporter = std::make_unique<DataExport>(file, s->plan.columns, options, context);
    }
    exporter->Start();
    ExportRowSink sink(*exporter);
    if (jobs > 1) {
      ReadTableRowsInRuns(
          s->plan, {}, s->Rows(), [&] { return std::make_unique<ExportRunRows>(sink, s->plan.columns); }, s->run,
          jobs);
    } else {
      ReadTableRows(s->plan, {}, s->Rows(), sink, s->run);
    }
    const DataExportTotals totals = exporter->Finish();
    exporter.reset();
    file.Close();
    rows += totals.rowsWritten;
    if (totals.rowsWritten < kGoalRows || totals.rowsRejected > 0) {
      state.SkipWithError("the table did not arrive whole");
      return;
    }
    state.PauseTiming();
    target.reset();
    std::error_code ec;
    std::filesystem::remove(out + ".db", ec);
    std::filesystem::remove(out + ".sql", ec);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(rows);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["rows"] = double(rows) / double(state.iterations());
}

void BM_ExportIntoSqlite(benchmark::State& state) { Export(state, true); }
void BM_ExportToScript(benchmark::State& state) { Export(state, false); }
BENCHMARK(BM_ExportIntoSqlite)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
void BM_ExportToScriptJobs(benchmark::State& state) { Export(state, false, int(state.range(0))); }
void BM_ExportIntoSqliteJobs(benchmark::State& state) { Export(state, true, int(state.range(0))); }
BENCHMARK(BM_ExportToScript)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportToScriptJobs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportIntoSqliteJobs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace kelvaro

BENCHMARK_MAIN();
