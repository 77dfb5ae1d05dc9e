// The catalog scan against reading the same file.
//
// BM_CatalogScan runs the whole scan (mount with its directory pass, every
// system table's page run with a trace line per page, the column conversion
// and the object rows) on the largest fixture, and on a larger file made by
// repeating that fixture's pages other than the catalog's (the same catalog
// in a file 64 times larger: the directory pass and the page selection
// scale with the file, the catalog parse does not). BM_ReadFile reads the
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

// A data page of a 2008 catalog table as the scan selects them: type 1, type
// flags 4, and (object id, index id) one of the tables the scan reads.
bool IsCatalogPage(const uint8_t* page) {
  if (page[1] != 1 || page[2] != 4) return false;
  const int index = page[6] | (page[7] << 8);
  const int object = page[24] | (page[25] << 8) | (page[26] << 16) | (page[27] << 24);
  return (object == 41 && index == 1) || (object == 3 && index == 0) || (object == 5 && index == 0) ||
         (object == 34 && index == 1) || (object == 7 && index == 0);
}

// The fixture, then its other pages repeated `copies` - 1 times, into a
// temporary file (the boot page of the fixture comes first, so it mounts as
// the same version).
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
    out.write(pages.data(), std::streamsize(pages.size()));
    // The copies leave out the catalog's own pages, so the catalog stays that
    // of the fixture (as in a large database, whose size is its tables').
    const size_t count = pages.size() / kPageSize;
    for (int i = 1; i < copies; ++i) {
      for (size_t g = 0; g < count; ++g) {
        const char* page = pages.data() + g * kPageSize;
        if (!IsCatalogPage(reinterpret_cast<const uint8_t*>(page))) out.write(page, kPageSize);
      }
    }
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
    SqlVersion choice = SqlVersion::k2000;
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

// 1: the fixture itself (3.6 MiB); 64: about 64 times its size.
BENCHMARK(BM_CatalogScan)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
