#pragma once
// The log file scan: the virtual log files (VLFs) of a transaction log and
// the log blocks inside them.
//
// Layout, as this scan reads it (all fields little-endian):
//  - The first VLF header lies at offset 8192, after the file's first page. A
//    VLF header is 512 bytes; byte 0 is 0xAB, byte 1 the VLF's parity (0x40 or
//    0x80 when in use), bytes 4-7 its sequence number (signed), bytes 16-23
//    its size in bytes and bytes 24-31 its start offset. The next header lies
//    at start + size.
//  - A VLF's log blocks are searched from start + 8192 up to start + size in
//    steps of 512 bytes. A block starts with a flag byte 0x50, 0x58 (parity
//    0x40) or 0x90, 0x98 (parity 0x80); block bytes 6 (low) and 7 (high) hold
//    its length, a non-zero multiple of 512, and bytes 12-15 its VLF's
//    sequence number. A block is current when its parity is its VLF's.
//
// The walk stops when the next header would not lie after the current one
// (a size of 0, a start pointing back, or a sum past 64 bits), when it would
// not fit in the file, when it lacks the 0xAB mark, or after kMaxVlfs
// entries (status kVlfLimit: the front ends show message 78). The VLFs are
// sorted by sequence number; those with sequence 0 or another parity than
// 0x40 and 0x80 are not searched. A block header cut short by the end of the
// file, or a file ending inside a VLF, ends that VLF's search quietly.
// At most kMaxLogBlocks blocks are listed (blockLimit says the search stopped
// there).
//
// A file whose first header cannot be read or lacks the mark is not a log
// (kNotALog, nothing listed).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "logview/log_source.h"

namespace kelvaro {

constexpr int64_t kFirstVlfHeaderOffset = 8192;
constexpr int64_t kVlfHeaderBytes = 512;
constexpr int64_t kVlfBlockOffset = 8192;  // from the VLF's start to its first block
constexpr int64_t kLogBlockStep = 512;
constexpr uint8_t kVlfHeaderMark = 0xAB;
constexpr size_t kMaxVlfs = 10000;
constexpr size_t kMaxLogBlocks = 10000001;

// One VLF of VlfList: the header fields and what the block search found in it.
struct VlfEntry {
  uint8_t parity = 0;
  int32_t sequence = 0;
  uint64_t size = 0;
  uint64_t start = 0;
  int64_t headerOffset = 0;   // where the header was read
  int32_t blocks = 0;         // blocks found in this VLF
  int32_t currentBlocks = 0;  // of which current
};

// One block of LogBlockList.
struct LogBlockEntry {
  uint64_t position = 0;                // file offset of the flag byte
  uint8_t current = 0;                  // 1: the block's parity is its VLF's
  std::array<uint8_t, 10> headerBytes{};  // block bytes 13 to 22, as they are
};

enum class LogScanStatus {
  kComplete,    // the walk ended at the end of the chain
  kNotALog,     // no VLF header at offset 8192: nothing listed
  kVlfLimit,    // the walk stopped at kMaxVlfs entries (message 78)
};

struct LogScanResult {
  LogScanStatus status = LogScanStatus::kComplete;
  int64_t fileSize = 0;
  std::vector<VlfEntry> vlfs;          // VlfList, sorted by sequence
  std::vector<LogBlockEntry> blocks;   // LogBlockList, in the VLFs' sorted order
  bool blockLimit = false;             // the search stopped at kMaxLogBlocks
};

// Walks the VLF headers (unsorted, in file order).
std::vector<VlfEntry> WalkVlfHeaders(const LogSource& log, LogScanStatus& status);

// Searches one VLF for blocks, appending them to `blocks` and counting them
// in `vlf`; false when `blocks` reached kMaxLogBlocks.
bool ScanVlfBlocks(const LogSource& log, VlfEntry& vlf, std::vector<LogBlockEntry>& blocks);

// The whole scan: walk, sort by sequence, block search of each VLF in use.
LogScanResult ScanLog(const LogSource& log);

// The parity a block's flag byte carries; 0 when it is no block flag.
uint8_t LogBlockParity(uint8_t flag);

}  // namespace kelvaro
