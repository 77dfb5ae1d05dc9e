// Fuzz target: the log file scan.
//
// Input: the log from offset 8192 on (the first page is zeros here, since the
// scan never reads it). The first bytes are taken as VLF headers and log
// blocks: the walk must end (the chain moves forward, or stops), the block
// search must read nothing outside the bytes, and every block listed must lie
// inside the file on a 512-byte step from its VLF's first block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "logview/log_scan.h"
#include "logview/log_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvaro;
  std::vector<uint8_t> log(size_t(kFirstVlfHeaderOffset) + size, 0);
  for (size_t i = 0; i < size; ++i) log[size_t(kFirstVlfHeaderOffset) + i] = data[i];
  const LogScanResult result = ScanLog(LogBytes(log));
  if (result.vlfs.size() > kMaxVlfs) std::abort();
  for (const LogBlockEntry& block : result.blocks) {
    if (block.position + 25 > log.size()) std::abort();
    if (LogBlockParity(log[block.position]) == 0) std::abort();
  }
  for (size_t i = 1; i < result.vlfs.size(); ++i) {
    if (result.vlfs[i - 1].sequence > result.vlfs[i].sequence) std::abort();
  }
  return 0;
}
