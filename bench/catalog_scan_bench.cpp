// The catalog scan against reading the same file.
//
// BM_CatalogScan runs the whole scan (mount with its directory pass, every
// system table's page run with a trace line per page, the column conversion
// and the object rows) on the largest fixture, and on a larger file made by
// repeating that fixture's pages (every catalog page then appears many
// times, so the catalog is that many times larger). BM_ReadFile reads the
// same file sequentially in 1 MiB blocks, as `cat` does. The file is in the
// page cache for both. Fixtures: $KELVARO_FIXTURES or the folder beside the
// source tree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog_scan.h"
#include "common/codepage.h"
#include "common/trace_log.h"
#include "storage/page.h"

namespace {

using namespace kelvaro;

constexpr const char* kLargestFixture = "northwind-2008r2/NORTHWND.MDF";

std::string FixturesDir() {
  if (const char* env = std::getenv("KELVARO_FIXTURES"); env != nullptr && *env != '\0') return env;
  return KELVARO_FIXTURES_DEFAULT;
}

std::string FixtureFile() { return (std::filesystem::path(FixturesDir()) / kLargestFixture).string(); }

// The fixture's pages repeated `copies` times into a temporary file (boot
// page and version word included, so it mounts as the same version).
class RepeatedFile {
 public:
  explicit RepeatedFile(int copies) {
    std::ifstream in(FixtureFile(), std::ios::binary);
    std::vector<char> pages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (pages.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-scan-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    path_ = (dir_ / "repeated.mdf").string();
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < copies; ++i) out.write(pages.data(), std::streamsize(pages.size()));
  }
  ~RepeatedFile() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

const std::string& PathFor(int copies) {
  static RepeatedFile* repeated = nullptr;
  static std::string fixture = FixtureFile();
  if (copies <= 1) return fixture;
  if (repeated == nullptr) repeated = new RepeatedFile(copies);
  return repeated->path();
}

void BM_CatalogScan(benchmark::State& state) {
  const std::string& path = PathFor(int(state.range(0)));
  TextConverter text(CodePages{"UTF-8", "CP1252"});
  const auto traceDir = std::filesystem::temp_directory_path() / "kelvaro-scan-bench-trace";
  TraceLog trace(traceDir.string(), "I:");
  MessageTables messages;
  BuildEnglishTable(messages);
  SelectLanguage(messages, 1);
  NullHost host;
  PageSkipOptions skip;
  int64_t bytes = 0;
  size_t objects = 0;
  for (auto _ : state) {
    FileSet files;
    VersionChoice choice = VersionChoice::Sql2000;
    SharedValues shared;
    CatalogStore store;
    ColumnDescriptors columns;
    TableShape shape;
    PageRunState run;
    CatalogScanRequest request;
    request.primaryPath = path;
    const CatalogScanResult result =
        CatalogScan(request, {files, choice, shared, store, columns, shape, run, skip, messages, text, trace, host});
    if (result.status != CatalogScanStatus::kComplete) {
      state.SkipWithError("scan failed");
      break;
    }
    bytes += int64_t(files.TotalPages) * kPageSize;
    objects = store.ObjectRows.size();
  }
  state.SetBytesProcessed(bytes);
  state.counters["objects"] = double(objects);
  std::filesystem::remove_all(traceDir);
}

void BM_ReadFile(benchmark::State& state) {
  const std::string& path = PathFor(int(state.range(0)));
  std::vector<char> buffer(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the fixture");
      break;
    }
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += n;
    ::close(fd);
  }
  state.SetBytesProcessed(bytes);
}

// 1: the fixture itself (3.6 MiB); 64: its pages repeated 64 times (232 MiB).
BENCHMARK(BM_CatalogScan)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
