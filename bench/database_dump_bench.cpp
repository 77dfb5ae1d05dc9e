// Every user table of every fixture database as csv (to /dev/null), two
// ways, as `kelvaro-cli dump` and a loop of `kelvaro-cli rows` do them
// (without the program starts):
//  - BM_DumpInOneScan: per database one mount and catalog scan, then each
//    table planned and read.
//  - BM_DumpPerTableScan: per table a mount and catalog scan of its own,
//    then the table planned and read.
// Counters: tables per iteration; bytes_per_second is MB of data pages.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_scan.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "recovery/row_output.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"

namespace kelvaro {
namespace {

std::filesystem::path FixturesDir() {
  const char* env = std::getenv("KELVARO_FIXTURES");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env) : std::filesystem::path(KELVARO_FIXTURES_DEFAULT);
}

// The primary files of the fixtures (every .mdf, any letter case), sorted.
std::vector<std::string> Databases() {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(FixturesDir(), error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string ext = it->path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mdf") files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One mount and catalog scan of a database, and the reads of its tables.
struct Database {
  explicit Database(const std::string& path)
      : text(CodePages{"UTF-8", "CP1252"}), trace(TraceDir(), "I:") {
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    CatalogScanRequest request;
    request.primaryPath = path;
    const CatalogScanContext context{files, choice, shared, store, columns, shape, run, skip, messages, text,
                                     trace, host};
    ok = CatalogScan(request, context).status == CatalogScanStatus::kComplete;
    shared.CatalogMode = false;
  }
  static std::string TraceDir() {
    // The trace directory of this run, removed at exit.
    struct Removed {
      std::filesystem::path path =
          std::filesystem::temp_directory_path() / ("kelvaro-dump-bench-" + std::to_string(::getpid()));
      ~Removed() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
      }
    };
    static Removed dir;
    return dir.path.string();
  }

  std::vector<int32_t> UserTables() const {
    std::vector<int32_t> ids;
    for (const ObjectRow& o : store.ObjectRows) {
      if (TrimControl(o.xtype) == "U") ids.push_back(o.id);
    }
    return ids;
  }

  // Reads table `id` as csv into `output`; the data pages parsed.
  int64_t Read(int32_t id, OutputBuffer& output) {
    TableReadPlanRequest request;
    request.objectId = id;
    request.objectType = "U";
    const TableReadPlan plan = PlanTableRead(request, shared.SqlVersion, store);
    if (plan.status != TablePlanStatus::kReady) return 0;
    RowTextSink sink(RowFormat::kCsv, output);
    sink.WriteHeader(plan.columns);
    const TableRowsContext context{files, shared, skip, trace, text, messages, host};
    return ReadTableRows(plan, PageRunOptions{}, context, sink, run).pagesParsed;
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
  bool ok = false;
};

void Finish(benchmark::State& state, int64_t pages, int64_t tables) {
  state.SetBytesProcessed(pages * kPageSize);
  state.counters["tables"] = double(tables) / double(state.iterations());
}

void BM_DumpInOneScan(benchmark::State& state) {
  const std::vector<std::string> databases = Databases();
  if (databases.empty()) {
    state.SkipWithError("no fixtures");
    return;
  }
  const int devnull = ::open("/dev/null", O_WRONLY);
  int64_t pages = 0;
  int64_t tables = 0;
  for (auto _ : state) {
    for (const std::string& path : databases) {
      Database db(path);
      if (!db.ok) continue;
      OutputBuffer output(devnull);
      for (int32_t id : db.UserTables()) {
        pages += db.Read(id, output);
        output.Flush();
        ++tables;
      }
    }
  }
  ::close(devnull);
  Finish(state, pages, tables);
}
BENCHMARK(BM_DumpInOneScan)->Unit(benchmark::kMillisecond);

void BM_DumpPerTableScan(benchmark::State& state) {
  const std::vector<std::string> databases = Databases();
  if (databases.empty()) {
    state.SkipWithError("no fixtures");
    return;
  }
  const int devnull = ::open("/dev/null", O_WRONLY);
  int64_t pages = 0;
  int64_t tables = 0;
  for (auto _ : state) {
    for (const std::string& path : databases) {
      std::vector<int32_t> ids;
      {
        Database list(path);
        if (!list.ok) continue;
        ids = list.UserTables();
      }
      for (int32_t id : ids) {
        Database db(path);
        OutputBuffer output(devnull);
        pages += db.Read(id, output);
        output.Flush();
        ++tables;
      }
    }
  }
  ::close(devnull);
  Finish(state, pages, tables);
}
BENCHMARK(BM_DumpPerTableScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaro

BENCHMARK_MAIN();
