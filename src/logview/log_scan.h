#pragma once
// The log file scan: the virtual log files (VLFs) of a transaction log and
// the log blocks inside them, with every header checked before it is listed.
//
// Layout (docs/formats/transaction-log.md; all fields little-endian):
//  - The first VLF header lies at offset 8192, after the file's first page.
//    Each VLF begins with its 512-byte header (vlf_header.h) and lies in
//    whole 8192-byte pages; the next VLF begins where it ends, and the last
//    ends where the file ends.
//  - A VLF's log blocks are searched from start + 8192 up to start + size in
//    steps of 512 bytes (log_block_header.h). A block is current when its
//    parity is its VLF's; the current blocks follow each other without a gap
//    from start + 8192, and stale blocks of an earlier use may lie after them.
//
// The walk (WalkVlfHeaders) lists a VLF only when its header passes
// CheckVlfHeader, no header that holds lies inside it, and its end is the
// end of the file or the place of the next header (one that holds, or a
// damaged one that is still meant as a header there). Otherwise the fault
// goes to `faults` and the walk looks for the next header that holds at the
// following 8192-byte steps; with none, the chain ends there. Any fault of
// the walk marks the chain broken (`chainBroken`). The walk also stops after
// kMaxVlfs entries (status kVlfLimit: the front ends show message 78).
//
// The VLFs are sorted by sequence number; those never used (parity 0) are
// not searched. A candidate block (a flag byte, then a length the search can
// step by) is listed when it passes CheckLogBlockHeader. One that fails where
// the VLF's next current block belongs is told (kLogBlock); one that fails
// elsewhere is stale bytes and is passed over quietly, as are bytes that are
// no block. A current block found after a stretch without one is told
// (kLogBlocksMissing). When current blocks with their right places carry
// another sequence number and none carries the header's, the header's is
// wrong: the VLF is told (kVlfHeader), and neither it nor its blocks are
// listed. A block header cut short by the end of the file, or a file ending
// inside a VLF, ends that VLF's search. At most kMaxLogBlocks blocks are
// listed (blockLimit says the search stopped there).
//
// A file whose bytes at 8192 are not meant as a VLF header (no mark, and no
// start of 8192) is not a log (kNotALog, nothing listed).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/damage_report.h"
#include "logview/log_block_header.h"
#include "logview/log_source.h"
#include "logview/vlf_header.h"

namespace kelvaro {

constexpr int64_t kFirstVlfHeaderOffset = 8192;
constexpr int64_t kVlfBlockOffset = kVlfPage;  // from the VLF's start to its first block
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
  // A VLF header failed its checks or the chain did not reach the end of the
  // file as one piece: VLFs may be missing from the list.
  bool chainBroken = false;
  // What failed, in the order found: at most DamageReport::kStoredEntries;
  // faultCounts counts them all, per kind.
  std::vector<LogDamageEntry> faults;
  std::array<int64_t, kLogDamageCount> faultCounts{};
};

// Walks the VLF headers into result.vlfs (in file order), with status,
// chainBroken and the faults found.
void WalkVlfHeaders(const LogSource& log, LogScanResult& result);

// The whole scan: walk, sort by sequence, block search of each VLF in use.
LogScanResult ScanLog(const LogSource& log);

// Adds the faults of a scan to `damage` (with those counted but not kept).
void TellLogDamage(const LogScanResult& result, DamageReport& damage);

}  // namespace kelvaro
