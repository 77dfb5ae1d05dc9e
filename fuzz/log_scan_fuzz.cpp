// Fuzz target: the log file scan, with damaged VLF and block headers.
//
// Input: the log from offset 8192 on (the first page is zeros here, since the
// scan never reads it). The seeds are real logs made small (each VLF cut to
// its header page and one page of blocks, the headers rewritten to match)
// and copies of them with one VLF header field bent (make_seeds.cpp), so the
// fuzzer starts from chains that hold and from chains that break.
//
// What must hold for any input:
//  - the walk ends, and the block search reads nothing outside the bytes;
//  - every VLF listed lies inside the file after the first page, is no larger
//    than the file, overlaps no other, and has a header that passes its
//    checks where it was read; the VLFs come sorted by sequence;
//  - every block listed lies inside its VLF on a 512-byte step from its first
//    block and passes its checks;
//  - the damage is reported: when the VLFs listed do not tile the file from
//    8192 to its end, the chain is marked broken (unless the VLF limit cut
//    the walk), and a broken chain has a fault to show.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "logview/log_scan.h"
#include "logview/log_source.h"

namespace {

using namespace kelvaro;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckVlfs(const std::vector<uint8_t>& log, const LogScanResult& result) {
  const uint64_t fileSize = log.size();
  std::vector<const VlfEntry*> byStart;
  for (size_t i = 0; i < result.vlfs.size(); ++i) {
    const VlfEntry& vlf = result.vlfs[i];
    if (i > 0) Require(result.vlfs[i - 1].sequence <= vlf.sequence);
    Require(vlf.start >= uint64_t(kFirstVlfHeaderOffset) && vlf.size <= fileSize && vlf.start <= fileSize - vlf.size);
    Require(vlf.headerOffset == int64_t(vlf.start));
    std::array<uint8_t, kVlfHeaderBytes> bytes{};
    std::copy(log.begin() + std::ptrdiff_t(vlf.start), log.begin() + std::ptrdiff_t(vlf.start) + kVlfHeaderBytes,
              bytes.begin());
    Require(CheckVlfHeader(ReadVlfHeader(bytes), int64_t(vlf.start), int64_t(fileSize)) == VlfHeaderFault::kNone);
    byStart.push_back(&vlf);
  }
  std::sort(byStart.begin(), byStart.end(), [](const VlfEntry* a, const VlfEntry* b) { return a->start < b->start; });
  bool tiles = !byStart.empty() && byStart.front()->start == uint64_t(kFirstVlfHeaderOffset);
  for (size_t i = 1; i < byStart.size(); ++i) {
    Require(byStart[i - 1]->start + byStart[i - 1]->size <= byStart[i]->start);
    tiles = tiles && byStart[i - 1]->start + byStart[i - 1]->size == byStart[i]->start;
  }
  tiles = tiles && byStart.back()->start + byStart.back()->size == fileSize;
  if (!tiles && result.status == LogScanStatus::kComplete) Require(result.chainBroken);
  if (result.chainBroken) Require(!result.faults.empty());
}

void CheckBlocks(const std::vector<uint8_t>& log, const LogScanResult& result) {
  size_t b = 0;
  for (const VlfEntry& vlf : result.vlfs) {
    const BlockVlf checked{vlf.start, vlf.start + vlf.size, vlf.parity, vlf.sequence};
    for (int32_t k = 0; k < vlf.blocks; ++k, ++b) {
      Require(b < result.blocks.size());
      const LogBlockEntry& block = result.blocks[b];
      Require(block.position >= vlf.start + uint64_t(kVlfBlockOffset));
      Require(block.position + kLogBlockHeaderRead <= log.size());
      Require((block.position - vlf.start) % uint64_t(kLogBlockStep) == 0);
      const LogBlockHeader header = ReadLogBlockHeader(log.data() + block.position);
      Require(LogBlockParity(header.flag) != 0);
      Require(CheckLogBlockHeader(header, block.position, checked) == LogBlockFault::kNone);
    }
  }
  Require(b == result.blocks.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> log(size_t(kFirstVlfHeaderOffset) + size, 0);
  std::copy(data, data + size, log.begin() + kFirstVlfHeaderOffset);
  const LogScanResult result = ScanLog(LogBytes(log));
  Require(result.vlfs.size() <= kMaxVlfs);
  if (result.status == LogScanStatus::kNotALog) {
    Require(result.vlfs.empty() && result.blocks.empty());
    return 0;
  }
  CheckVlfs(log, result);
  CheckBlocks(log, result);
  return 0;
}
