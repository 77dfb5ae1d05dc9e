#include "logview/log_scan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace kelvaro {
namespace {

// Reads the log forward in pieces of up to 256 KiB (they stay in the cache
// while the search looks at them), so that the block search
// costs about what a plain read of the file does. A piece ends at `limit`
// (the end of the VLF's range) when that comes sooner, so that small VLFs
// read only their own bytes.
class ForwardReader {
 public:
  explicit ForwardReader(const LogSource& log) : log_(log) {}

  // Bytes available at `offset` (at most `wanted`, fewer at the end of the
  // log); `data` points at them.
  size_t At(uint64_t offset, size_t wanted, uint64_t limit, const uint8_t*& data) {
    if (offset < start_ || offset + wanted > start_ + length_) {
      if (offset > uint64_t(INT64_MAX)) return 0;
      const uint64_t span = std::max<uint64_t>(wanted, limit > offset ? limit - offset : 0);
      const size_t piece = size_t(std::min<uint64_t>(span, kPiece));
      if (buffer_.size() < piece) buffer_.resize(piece);
      start_ = offset;
      length_ = log_.ReadAt(int64_t(offset), buffer_.data(), piece);
    }
    if (offset >= start_ + length_) return 0;
    data = buffer_.data() + (offset - start_);
    return size_t(std::min<uint64_t>(wanted, start_ + length_ - offset));
  }

  // Forgets the piece held (the next VLF may lie anywhere).
  void Reset() { length_ = 0; }

 private:
  static constexpr uint64_t kPiece = uint64_t(1) << 18;
  const LogSource& log_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
  size_t length_ = 0;
};

void AddFault(LogScanResult& result, LogDamage kind, int64_t offset, std::string detail) {
  ++result.faultCounts[size_t(kind)];
  if (result.faults.size() < DamageReport::kStoredEntries) {
    result.faults.push_back(LogDamageEntry{kind, offset, std::move(detail)});
  }
}

// Reads the 512-byte header at `offset`; false when it is not all there.
bool ReadHeaderAt(const LogSource& log, int64_t offset, VlfHeader& header) {
  std::array<uint8_t, kVlfHeaderBytes> bytes{};
  if (offset < 0 || log.ReadAt(offset, bytes.data(), bytes.size()) != bytes.size()) return false;
  header = ReadVlfHeader(bytes);
  return true;
}

bool HeaderHoldsAt(const LogSource& log, int64_t offset, int64_t fileSize) {
  VlfHeader header;
  return ReadHeaderAt(log, offset, header) && CheckVlfHeader(header, offset, fileSize) == VlfHeaderFault::kNone;
}

// The first page boundary in [from, to) whose bytes are a header that holds
// (a mark byte read first, the header only behind one); -1 when none is.
int64_t FindHeader(const LogSource& log, int64_t from, int64_t to, int64_t fileSize) {
  if (from % kVlfPage != 0) from += kVlfPage - from % kVlfPage;
  for (int64_t p = from; p < to && fileSize - p >= kVlfHeaderBytes; p += kVlfPage) {
    uint8_t mark = 0;
    if (log.ReadAt(p, &mark, 1) != 1) return -1;
    if (mark == kVlfHeaderMark && HeaderHoldsAt(log, p, fileSize)) return p;
  }
  return -1;
}

VlfEntry EntryFromHeader(const VlfHeader& header, int64_t offset) {
  VlfEntry entry;
  entry.parity = header.parity;
  entry.sequence = header.sequence;
  entry.size = header.size;
  entry.start = header.start;
  entry.headerOffset = offset;
  return entry;
}

// What lies where a VLF ends (not the end of the file).
enum class NextPlace { kHeader, kDamagedHeader, kNothing };

NextPlace WhatLiesAt(const LogSource& log, int64_t offset, int64_t fileSize) {
  VlfHeader next;
  if (!ReadHeaderAt(log, offset, next)) return NextPlace::kNothing;
  if (CheckVlfHeader(next, offset, fileSize) == VlfHeaderFault::kNone) return NextPlace::kHeader;
  return LooksLikeVlfHeader(next, offset) ? NextPlace::kDamagedHeader : NextPlace::kNothing;
}

}  // namespace

void WalkVlfHeaders(const LogSource& log, LogScanResult& result) {
  result.vlfs.clear();
  const int64_t fileSize = std::max<int64_t>(log.SizeBytes(), 0);
  VlfHeader header;
  if (!ReadHeaderAt(log, kFirstVlfHeaderOffset, header) ||
      (CheckVlfHeader(header, kFirstVlfHeaderOffset, fileSize) != VlfHeaderFault::kNone &&
       !LooksLikeVlfHeader(header, kFirstVlfHeaderOffset))) {
    result.status = LogScanStatus::kNotALog;
    return;
  }
  result.status = LogScanStatus::kComplete;
  int64_t at = kFirstVlfHeaderOffset;
  // Looks for the next header that holds from `from` on; false (the chain
  // told as ending there) when there is none.
  auto resume = [&](int64_t from) {
    result.chainBroken = true;
    const int64_t found = FindHeader(log, from, fileSize, fileSize);
    if (found < 0) {
      AddFault(result, LogDamage::kVlfChain, from,
               "no VLF header holds from offset " + std::to_string(from) + " to the end of the file (" +
                   std::to_string(fileSize) + ")");
      return false;
    }
    at = found;
    return true;
  };
  for (;;) {
    if (!ReadHeaderAt(log, at, header)) break;  // FindHeader and the end test leave room for one
    const VlfHeaderFault fault = CheckVlfHeader(header, at, fileSize);
    if (fault != VlfHeaderFault::kNone) {
      AddFault(result, LogDamage::kVlfHeader, at, VlfHeaderFaultText(fault, header, at));
      if (!resume(at + kVlfPage)) break;
      continue;
    }
    const int64_t end = int64_t(header.start + header.size);  // inside the file: checked
    // A header that holds inside this VLF says its size is wrong.
    const int64_t inner = FindHeader(log, at + kVlfPage, end, fileSize);
    if (inner >= 0) {
      AddFault(result, LogDamage::kVlfHeader, at,
               "size " + std::to_string(header.size) + " runs over the VLF header at offset " +
                   std::to_string(inner));
      result.chainBroken = true;
      at = inner;
      continue;
    }
    const NextPlace next = end == fileSize ? NextPlace::kHeader : WhatLiesAt(log, end, fileSize);
    if (next == NextPlace::kNothing) {
      AddFault(result, LogDamage::kVlfHeader, at,
               "size " + std::to_string(header.size) + " leads to offset " + std::to_string(end) +
                   ", where no VLF header lies");
      if (!resume(end + kVlfPage)) break;
      continue;
    }
    if (result.vlfs.size() >= kMaxVlfs) {
      result.status = LogScanStatus::kVlfLimit;
      break;
    }
    result.vlfs.push_back(EntryFromHeader(header, at));
    if (end == fileSize) break;
    at = end;  // a damaged header there is told by the next turn
  }
}

namespace {

// The block search of one VLF: lists the blocks that hold, tells the faults,
// and judges the header's sequence number by the blocks. False when the VLF
// is to be left out (its blocks are then taken off the list again).
struct SearchOutcome {
  bool limit = false;       // `blocks` reached kMaxLogBlocks
  bool keepVlf = true;      // false: the header's sequence is not its blocks'
  int32_t foreignSequence = 0;
};

SearchOutcome SearchVlf(const LogSource& log, ForwardReader& reader, VlfEntry& vlf,
                        std::vector<LogBlockEntry>& blocks, std::vector<LogDamageEntry>& faults) {
  SearchOutcome outcome;
  uint64_t q = 0;
  uint64_t end = 0;
  if (__builtin_add_overflow(vlf.start, uint64_t(kVlfBlockOffset), &q)) return outcome;
  if (__builtin_add_overflow(vlf.start, vlf.size, &end)) end = UINT64_MAX;
  const BlockVlf checked{vlf.start, end, vlf.parity, vlf.sequence};
  const uint64_t fileSize = uint64_t(std::max<int64_t>(log.SizeBytes(), 0));
  end = std::min(end, fileSize);  // past the end of the file nothing can be read
  const uint64_t limit = std::min(end + kLogBlockHeaderRead, fileSize);
  reader.Reset();
  // Where the next current block belongs; 0 once a fault there was told (the
  // next current block found starts the run again) or a stale block showed
  // that the current run is over.
  uint64_t expected = q;
  bool runOver = false;
  int32_t agreeing = 0;
  int32_t foreign = 0;
  while (q < end) {
    const uint8_t* b = nullptr;
    const size_t got = reader.At(q, kLogBlockHeaderRead, limit, b);
    if (got == 0) break;
    const uint8_t parity = LogBlockParity(b[0]);
    if (parity == 0) {
      q += kLogBlockStep;
      continue;
    }
    if (got < kLogBlockHeaderRead) break;  // the block header is cut short by the end of the file
    const LogBlockHeader header = ReadLogBlockHeader(b);
    const bool current = parity == vlf.parity;
    const LogBlockFault fault = CheckLogBlockHeader(header, q, checked);
    if (fault != LogBlockFault::kNone) {
      if (fault == LogBlockFault::kSequence && current) {
        ++foreign;
        outcome.foreignSequence = header.sequence;
      }
      if (q == expected && !runOver && IsLogBlockLength(header.length)) {
        std::string detail = fault == LogBlockFault::kLength   ? "length " + std::to_string(header.length)
                             : fault == LogBlockFault::kPlace ? "place " + std::to_string(header.place) +
                                                                    " is not its place in the VLF (" +
                                                                    std::to_string((q - vlf.start) / 512) + ")"
                                                              : "sequence " + std::to_string(header.sequence) +
                                                                    " does not fit its VLF's " +
                                                                    std::to_string(vlf.sequence);
        faults.push_back(LogDamageEntry{LogDamage::kLogBlock, int64_t(q), std::move(detail)});
        expected = 0;
      }
      q += kLogBlockStep;
      continue;
    }
    if (blocks.size() >= kMaxLogBlocks) {
      outcome.limit = true;
      return outcome;
    }
    if (current) {
      ++agreeing;
      if (q != expected && !runOver && expected != 0) {
        faults.push_back(LogDamageEntry{LogDamage::kLogBlocksMissing, int64_t(expected),
                                        "no log block from offset " + std::to_string(expected) + " to " +
                                            std::to_string(q)});
      }
      expected = q + header.length;
    } else {
      runOver = true;
    }
    LogBlockEntry& block = blocks.emplace_back();
    block.position = q;
    block.current = current ? 1 : 0;
    std::copy(b + 13, b + 23, block.headerBytes.begin());
    ++vlf.blocks;
    vlf.currentBlocks += block.current;
    q += header.length;
  }
  outcome.keepVlf = agreeing > 0 || foreign == 0;
  return outcome;
}

}  // namespace

LogScanResult ScanLog(const LogSource& log) {
  LogScanResult result;
  result.fileSize = log.SizeBytes();
  WalkVlfHeaders(log, result);
  std::stable_sort(result.vlfs.begin(), result.vlfs.end(),
                   [](const VlfEntry& a, const VlfEntry& b) { return a.sequence < b.sequence; });
  ForwardReader reader(log);  // one buffer for every VLF
  // Room for a block at every 512-byte step: the list never moves while it
  // grows, and pages of it that stay unused are never touched.
  result.blocks.reserve(size_t(std::min<uint64_t>(kMaxLogBlocks, uint64_t(std::max<int64_t>(result.fileSize, 0)) /
                                                                     uint64_t(kLogBlockStep))));
  std::vector<VlfEntry> kept;
  kept.reserve(result.vlfs.size());
  std::vector<LogDamageEntry> blockFaults;
  for (VlfEntry& vlf : result.vlfs) {
    if (result.blockLimit || vlf.parity == 0) {
      kept.push_back(vlf);
      continue;
    }
    const size_t blocksBefore = result.blocks.size();
    blockFaults.clear();
    const SearchOutcome outcome = SearchVlf(log, reader, vlf, result.blocks, blockFaults);
    if (!outcome.keepVlf) {
      result.blocks.resize(blocksBefore);
      result.chainBroken = true;
      AddFault(result, LogDamage::kVlfHeader, int64_t(vlf.start),
               "sequence " + std::to_string(vlf.sequence) + " is not that of its current blocks (" +
                   std::to_string(outcome.foreignSequence) + ")");
      continue;
    }
    for (LogDamageEntry& fault : blockFaults) AddFault(result, fault.kind, fault.offset, std::move(fault.detail));
    kept.push_back(vlf);
    if (outcome.limit) result.blockLimit = true;
  }
  result.vlfs = std::move(kept);
  return result;
}

void TellLogDamage(const LogScanResult& result, DamageReport& damage) {
  std::array<int64_t, kLogDamageCount> told{};
  for (const LogDamageEntry& fault : result.faults) {
    damage.AddLogDamage(fault);
    ++told[size_t(fault.kind)];
  }
  for (size_t i = 0; i < kLogDamageCount; ++i) damage.CountLogDamage(LogDamage(i), result.faultCounts[i] - told[i]);
}

}  // namespace kelvaro
