// Cost of one trace line: a message line (Write) with the file opened,
// appended to and closed for each line, against the file kept open between
// lines (each line written through at once); and the line of a page parse
// (WritePage), batched and written every 50 ms, below the cap and at it. A
// page parse of a data page costs a few microseconds, so the per-line cost
// must stay well below.
//
// The files go to a fresh directory under $KELVARO_BENCH_TRACE_DIR (default
// /tmp), removed afterwards; point it at the file system the trace directory
// really lives on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/trace_log.h"

namespace {

std::string FreshDirectory() {
  const char* base = std::getenv("KELVARO_BENCH_TRACE_DIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelvaro-trace-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::string();
  return pattern + "/nested/Client_Logtmp";
}

void RunTraceLines(benchmark::State& state, kelvaro::TraceFileMode mode) {
  std::string dir = FreshDirectory();
  {
    kelvaro::TraceLog log(dir, "\xE4\xBF\xA1\xE6\x81\xAF:", mode);
    std::string message = "data page123456 file Id1";
    for (auto _ : state) log.Write(message);
  }
  state.SetItemsProcessed(state.iterations());
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path().parent_path(), ignored);
}

// Page lines, batched; `cap` 0 puts the file at its cap from the start.
void RunPageLines(benchmark::State& state, uint64_t cap) {
  std::string dir = FreshDirectory();
  {
    kelvaro::TraceLog log(dir, "\xE4\xBF\xA1\xE6\x81\xAF:");
    if (cap > 0) log.set_page_line_cap(cap);
    if (cap == 0) {
      log.set_page_line_cap(1);
      log.WritePage("fills the file");
      log.Flush();
    }
    std::string message = "data page123456 file Id1";
    for (auto _ : state) log.WritePage(message);
  }
  state.SetItemsProcessed(state.iterations());
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path().parent_path(), ignored);
}

// An unusable trace directory (a regular file in the way): every line fails.
void RunFailingLines(benchmark::State& state, kelvaro::TraceFileMode mode) {
  std::string dir = FreshDirectory();
  std::string base = std::filesystem::path(dir).parent_path().parent_path();
  { std::ofstream(base + "/blocked") << "x"; }
  {
    kelvaro::TraceLog log(base + "/blocked/Client_Logtmp", "I:", mode);
    for (auto _ : state) log.Write("data page123456 file Id1");
  }
  state.SetItemsProcessed(state.iterations());
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

void BM_TraceLineOpenPerLine(benchmark::State& state) { RunTraceLines(state, kelvaro::TraceFileMode::OpenPerLine); }
void BM_TraceLineKeptOpen(benchmark::State& state) { RunTraceLines(state, kelvaro::TraceFileMode::KeepOpen); }
void BM_TraceFailingOpenPerLine(benchmark::State& state) {
  RunFailingLines(state, kelvaro::TraceFileMode::OpenPerLine);
}
void BM_TraceFailingKeptOpen(benchmark::State& state) { RunFailingLines(state, kelvaro::TraceFileMode::KeepOpen); }

void BM_TracePageLineBatched(benchmark::State& state) { RunPageLines(state, uint64_t(1) << 40); }
void BM_TracePageLineAtCap(benchmark::State& state) { RunPageLines(state, 0); }

BENCHMARK(BM_TraceLineOpenPerLine);
BENCHMARK(BM_TraceLineKeptOpen);
BENCHMARK(BM_TraceFailingOpenPerLine);
BENCHMARK(BM_TraceFailingKeptOpen);
BENCHMARK(BM_TracePageLineBatched);
BENCHMARK(BM_TracePageLineAtCap);

}  // namespace

BENCHMARK_MAIN();
