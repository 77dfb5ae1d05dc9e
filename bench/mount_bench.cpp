// Mounting a large file set against reading the same file with plain
// sequential reads.
//
// Builds files of at least 1 GiB in a temporary directory by repeating the
// pages of a real fixture (one whose pages carry torn-page bits, one whose
// pages carry checksums, which the mount verifies), then times MountFileSet
// (directory pass, with and without the PFS step) and a plain read() loop
// over each file, and prints the ratio mount / raw read (file in the page
// cache, and evicted from it before each run), the pages verified per second
// and the directory's bytes per page. PageChecksum alone is timed on pages in
// memory. The files are removed at the end. Fixtures: $KELVARO_FIXTURES or
// the folder beside the source tree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/mount.h"
#include "storage/page.h"
#include "storage/page_checks.h"

namespace {

using kelvaro::kPageSize;

constexpr int64_t kTargetBytes = int64_t(1) << 30;
// Pages with torn-page bits, and pages with checksums (2008).
constexpr const char* kTornBitsFixture = "northwind-2008r2/NORTHWND.MDF";
constexpr const char* kChecksumFixture = "northwind-2008-a/northwnd.mdf";

std::string FixturesDir() {
  if (const char* env = std::getenv("KELVARO_FIXTURES"); env != nullptr && *env != '\0') return env;
  return KELVARO_FIXTURES_DEFAULT;
}

// The large file: the fixture's pages repeated until the file holds 1 GiB.
class LargeFile {
 public:
  bool Create(const char* fixture) {
    std::string source = (std::filesystem::path(FixturesDir()) / fixture).string();
    std::ifstream in(source, std::ios::binary);
    std::vector<char> pages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (pages.size() < size_t(kPageSize)) {
      std::fprintf(stderr, "fixture %s not found or empty\n", source.c_str());
      return false;
    }
    pages.resize(pages.size() / kPageSize * kPageSize);
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-mount-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    dir_ = pattern;
    path_ = (dir_ / "large.mdf").string();
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    int64_t written = 0;
    while (written < kTargetBytes) {
      if (::write(fd, pages.data(), pages.size()) != ssize_t(pages.size())) break;
      written += int64_t(pages.size());
    }
    ::fsync(fd);
    ::close(fd);
    size_ = written;
    return written >= kTargetBytes;
  }
  ~LargeFile() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& path() const { return path_; }
  int64_t size() const { return size_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  int64_t size_ = 0;
};

// Plain sequential read of the whole file in 1 MiB read() calls.
int64_t RawRead(const std::string& path) {
  static constexpr size_t kChunk = size_t(1) << 20;
  std::vector<char> buffer(kChunk);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  int64_t total = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), kChunk)) > 0) total += n;
  ::close(fd);
  return total;
}

struct MountRun {
  kelvaro::MessageTables messages;
  kelvaro::SharedValues shared;
  kelvaro::SqlVersion choice = kelvaro::SqlVersion::k2000;
  kelvaro::NullHost host;
  kelvaro::FileSet files;

  MountRun() {
    kelvaro::BuildEnglishTable(messages);
    kelvaro::SelectLanguage(messages, 1);
  }
  bool Mount(const std::string& path, bool pfs) {
    kelvaro::MountRequest request{path, {}, pfs, kelvaro::SqlVersion::kUnknown};
    return kelvaro::MountFileSet(request, files, choice, shared, messages, host);
  }
};

// Drops the file's pages from the page cache, so the next read comes from disk.
void EvictFromCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double Seconds(const std::chrono::steady_clock::duration& d) { return std::chrono::duration<double>(d).count(); }


// The checksum of pages in memory: the fixture's pages, round and round.
void ChecksumInMemory(benchmark::State& state) {
  std::ifstream in((std::filesystem::path(FixturesDir()) / kChecksumFixture).string(), std::ios::binary);
  std::vector<char> pages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t count = pages.size() / kPageSize;
  if (count == 0) {
    state.SkipWithError("fixture not found");
    return;
  }
  size_t i = 0;
  int64_t verified = 0;
  for (auto _ : state) {
    const uint8_t* page = reinterpret_cast<const uint8_t*>(pages.data() + i * kPageSize);
    verified += kelvaro::CheckPage(page, true) == kelvaro::PageCheck::kChecksumVerified;
    if (++i == count) i = 0;
  }
  benchmark::DoNotOptimize(verified);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kPageSize);
}

// Registers the raw read and the mounts of one large file, and afterwards
// prints the ratios.
struct Source {
  const char* label;
  LargeFile file;
};

}  // namespace

int main(int argc, char** argv) {
  Source sources[] = {{"torn bits", {}}, {"checksums", {}}};
  if (!sources[0].file.Create(kTornBitsFixture) || !sources[1].file.Create(kChecksumFixture)) {
    std::fprintf(stderr, "could not build the large files\n");
    return 1;
  }
  benchmark::RegisterBenchmark("PageChecksum/in_memory", ChecksumInMemory);
  for (Source& source : sources) {
    const std::string path = source.file.path();
    const int64_t bytes = source.file.size();
    const std::string suffix = std::string("/") + (&source == &sources[0] ? "torn_bits" : "checksums");

    benchmark::RegisterBenchmark(("RawSequentialRead" + suffix).c_str(), [path, bytes](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(RawRead(path));
      state.SetBytesProcessed(state.iterations() * bytes);
    })->Unit(benchmark::kMillisecond);
    for (bool pfs : {false, true}) {
      benchmark::RegisterBenchmark(((pfs ? "MountFileSet/pfs" : "MountFileSet") + suffix).c_str(),
                                   [path, bytes, pfs](benchmark::State& state) {
                                     MountRun run;
                                     for (auto _ : state) {
                                       if (!run.Mount(path, pfs)) state.SkipWithError("mount failed");
                                     }
                                     state.SetBytesProcessed(state.iterations() * bytes);
                                     state.counters["pages"] = double(run.files.TotalPages);
                                     state.counters["dir_bytes_per_page"] =
                                         double(run.files.directory.capacity() * sizeof(kelvaro::PageDirectoryEntry)) /
                                         run.files.TotalPages;
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (Source& source : sources) {
    const std::string path = source.file.path();
    const int64_t bytes = source.file.size();
    std::printf("-- %s (%s)\n", source.label, &source == &sources[0] ? kTornBitsFixture : kChecksumFixture);

    // The ratio, from interleaved runs (best of several each), with the file in
    // the page cache (warm) and evicted before each run (cold).
    MountRun run;
    for (bool cold : {false, true}) {
      double raw = 1e9, mount = 1e9, mountPfs = 1e9;
      for (int i = 0; i < (cold ? 3 : 5); ++i) {
        if (cold) EvictFromCache(path);
        auto t0 = std::chrono::steady_clock::now();
        RawRead(path);
        auto t1 = std::chrono::steady_clock::now();
        if (cold) EvictFromCache(path);
        auto t2 = std::chrono::steady_clock::now();
        run.Mount(path, false);
        auto t3 = std::chrono::steady_clock::now();
        if (cold) EvictFromCache(path);
        auto t4 = std::chrono::steady_clock::now();
        run.Mount(path, true);
        auto t5 = std::chrono::steady_clock::now();
        raw = std::min(raw, Seconds(t1 - t0));
        mount = std::min(mount, Seconds(t3 - t2));
        mountPfs = std::min(mountPfs, Seconds(t5 - t4));
      }
      const char* label = cold ? "cold cache" : "warm cache";
      std::printf("%s: raw read %.1f ms, mount %.1f ms, mount with PFS %.1f ms\n", label, raw * 1e3, mount * 1e3,
                  mountPfs * 1e3);
      std::printf("%s: mount / raw read %.3f (with PFS %.3f), target <= 1.25\n", label, mount / raw, mountPfs / raw);
      const kelvaro::PageCheckCounts checks = kelvaro::CountPageChecks(run.files.directory);
      std::printf(
          "%s: %lld pages checked (%lld checksums verified, %lld failed; %lld torn bits held, %lld torn), "
          "%.0f pages checked per second in the mount\n",
          label, static_cast<long long>(checks.verified + checks.failed + checks.tornBitsHeld + checks.torn),
          static_cast<long long>(checks.verified), static_cast<long long>(checks.failed),
          static_cast<long long>(checks.tornBitsHeld), static_cast<long long>(checks.torn),
          double(checks.verified + checks.failed + checks.tornBitsHeld + checks.torn) / mount);
    }
    std::printf("file: %lld bytes, %d pages\n", static_cast<long long>(bytes), int(run.files.TotalPages));
    std::printf("directory: %zu bytes per entry, %.1f bytes per page allocated\n", sizeof(kelvaro::PageDirectoryEntry),
                double(run.files.directory.capacity() * sizeof(kelvaro::PageDirectoryEntry)) / run.files.TotalPages);
  }
  return 0;
}
