// The log block scan of a large log against a plain read of the same file.
//
// Builds a log of at least 1 GiB in a temporary directory by repeating the
// VLFs of a real log (the first page, then each VLF copied again and again,
// its header given its new start and a rising sequence number), then times
// ScanLog (VLF walk, sort, block search of every VLF) and a plain loop of
// 1 MiB reads over the file. Prints the ratio scan / read with the file in
// the page cache and with it evicted before each run. The file is removed at the end. Fixture:
// northwind-2008r2/NORTHWND.LDF under $KELVARO_FIXTURES or the folder beside
// the source tree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "logview/log_scan.h"
#include "logview/log_source.h"

namespace {

constexpr uint64_t kTargetBytes = uint64_t(1) << 30;

std::string FixturesDir() {
  const char* env = std::getenv("KELVARO_FIXTURES");
  return env != nullptr && *env != '\0' ? env : KELVARO_FIXTURES_DEFAULT;
}

struct BigLog {
  std::filesystem::path path;
  uint64_t bytes = 0;
  size_t vlfs = 0;
};

// Copies the VLFs of `source` again and again into `out` until it holds
// kTargetBytes.
bool BuildBigLog(const std::string& source, BigLog& log) {
  std::ifstream in(source, std::ios::binary);
  const std::vector<char> real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kelvaro::LogScanResult walked;
  kelvaro::WalkVlfHeaders(kelvaro::LogBytes(reinterpret_cast<const uint8_t*>(real.data()), real.size()), walked);
  const std::vector<kelvaro::VlfEntry>& vlfs = walked.vlfs;
  if (vlfs.empty()) return false;
  log.path = std::filesystem::temp_directory_path() / ("kelvaro_log_bench_" + std::to_string(::getpid()) + ".ldf");
  std::ofstream out(log.path, std::ios::binary | std::ios::trunc);
  out.write(real.data(), 8192);
  uint64_t at = 8192;
  // Above every sequence of the real log, so that its stale blocks stay
  // older than their VLF's new use.
  int32_t sequence = 1000;
  while (at < kTargetBytes) {
    for (const kelvaro::VlfEntry& vlf : vlfs) {
      std::vector<char> piece(real.begin() + std::ptrdiff_t(vlf.start),
                              real.begin() + std::ptrdiff_t(vlf.start + vlf.size));
      std::memcpy(&piece[4], &sequence, 4);
      std::memcpy(&piece[24], &at, 8);
      piece[0] = char(kelvaro::kVlfHeaderMark);
      // The current blocks carry their VLF's new sequence number.
      for (uint64_t q = 8192; q + 25 <= piece.size();) {
        const uint8_t flag = uint8_t(piece[q]);
        const uint16_t length = uint16_t(uint8_t(piece[q + 6]) | (uint8_t(piece[q + 7]) << 8));
        if (kelvaro::LogBlockParity(flag) == 0 || !kelvaro::IsLogBlockLength(length)) {
          q += 512;
          continue;
        }
        if (kelvaro::LogBlockParity(flag) == vlf.parity) std::memcpy(&piece[q + 12], &sequence, 4);
        q += length;
      }
      out.write(piece.data(), std::streamsize(piece.size()));
      at += vlf.size;
      ++sequence;
      ++log.vlfs;
    }
  }
  log.bytes = at;
  return bool(out);
}

BigLog& TheLog() {
  static BigLog log;  // built once for every benchmark of this program
  static const bool built = [] {
    const std::string source = FixturesDir() + "/northwind-2008r2/NORTHWND.LDF";
    return BuildBigLog(source, log);
  }();
  (void)built;
  return log;
}

void BM_LogBlockScan(benchmark::State& state) {
  const BigLog& big = TheLog();
  if (big.bytes == 0) {
    state.SkipWithError("fixture northwind-2008r2/NORTHWND.LDF not found");
    return;
  }
  size_t blocks = 0;
  size_t vlfs = 0;
  for (auto _ : state) {
    kelvaro::LogFile file;
    if (!file.Open(big.path.string())) {
      state.SkipWithError("cannot open the built log");
      return;
    }
    const kelvaro::LogScanResult result = kelvaro::ScanLog(file);
    blocks = result.blocks.size();
    vlfs = result.vlfs.size();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["vlfs"] = double(vlfs);
  state.counters["blocks"] = double(blocks);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.bytes));
}

void BM_PlainRead(benchmark::State& state) {
  const BigLog& big = TheLog();
  if (big.bytes == 0) {
    state.SkipWithError("fixture northwind-2008r2/NORTHWND.LDF not found");
    return;
  }
  std::vector<uint8_t> buffer(size_t(1) << 20);
  for (auto _ : state) {
    const int fd = ::open(big.path.c_str(), O_RDONLY);
    uint64_t sum = 0;
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got <= 0) break;
      sum += buffer[0];
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.bytes));
}

// Warm first (the file then sits in the page cache), then the two compared.
BENCHMARK(BM_PlainRead)->Name("warmup/PlainRead")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogBlockScan)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// Drops the file's pages from the page cache (clean pages go at once).
void Evict(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double TimePlainRead(const std::filesystem::path& path) {
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<uint8_t> buffer(size_t(1) << 20);
  const int fd = ::open(path.c_str(), O_RDONLY);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double TimeScan(const std::filesystem::path& path, size_t& blocks) {
  const auto t0 = std::chrono::steady_clock::now();
  kelvaro::LogFile file;
  if (file.Open(path.string())) blocks = kelvaro::ScanLog(file).blocks.size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratios, timed once more outside the framework: the file in the page
  // cache, then evicted from it before each run.
  const BigLog& big = TheLog();
  if (big.bytes > 0) {
    size_t blocks = 0;
    const double warmRead = TimePlainRead(big.path);
    const double warmScan = TimeScan(big.path, blocks);
    Evict(big.path);
    const double coldRead = TimePlainRead(big.path);
    Evict(big.path);
    const double coldScan = TimeScan(big.path, blocks);
    std::printf("log of %llu bytes, %zu VLFs, %zu blocks\n", static_cast<unsigned long long>(big.bytes), big.vlfs,
                blocks);
    std::printf("in the page cache: scan %.3f s, plain read %.3f s, ratio %.2f\n", warmScan, warmRead,
                warmScan / warmRead);
    std::printf("evicted before each: scan %.3f s, plain read %.3f s, ratio %.2f\n", coldScan, coldRead,
                coldScan / coldRead);
    std::filesystem::remove(big.path);
  }
  benchmark::Shutdown();
  return 0;
}
