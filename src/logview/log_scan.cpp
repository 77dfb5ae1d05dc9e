#include "logview/log_scan.h"

#include <algorithm>
#include <climits>
#include <cstdint>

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

// Reads the 512-byte header at `offset`; false when it is not all there.
bool ReadHeader(const LogSource& log, int64_t offset, std::array<uint8_t, kVlfHeaderBytes>& header) {
  return log.ReadAt(offset, header.data(), header.size()) == header.size();
}

VlfEntry EntryFromHeader(const std::array<uint8_t, kVlfHeaderBytes>& header, int64_t offset) {
  VlfEntry entry;
  entry.parity = header[1];
  entry.sequence = LoadI32(header.data() + 4);
  entry.size = LoadU64(header.data() + 16);
  entry.start = LoadU64(header.data() + 24);
  entry.headerOffset = offset;
  return entry;
}

}  // namespace

uint8_t LogBlockParity(uint8_t flag) {
  switch (flag) {
    case 0x50:
    case 0x58:
      return 0x40;
    case 0x90:
    case 0x98:
      return 0x80;
    default:
      return 0;
  }
}

std::vector<VlfEntry> WalkVlfHeaders(const LogSource& log, LogScanStatus& status) {
  std::vector<VlfEntry> vlfs;
  std::array<uint8_t, kVlfHeaderBytes> header{};
  int64_t at = kFirstVlfHeaderOffset;
  if (!ReadHeader(log, at, header) || header[0] != kVlfHeaderMark) {
    status = LogScanStatus::kNotALog;
    return vlfs;
  }
  status = LogScanStatus::kComplete;
  const uint64_t fileSize = uint64_t(std::max<int64_t>(log.SizeBytes(), 0));
  for (;;) {
    vlfs.push_back(EntryFromHeader(header, at));
    const VlfEntry& last = vlfs.back();
    uint64_t next = 0;
    if (__builtin_add_overflow(last.start, last.size, &next)) break;
    // The chain must move forward, or a damaged header would loop for ever.
    if (next <= uint64_t(at)) break;
    if (next > fileSize || fileSize - next < uint64_t(kVlfHeaderBytes)) break;
    if (!ReadHeader(log, int64_t(next), header) || header[0] != kVlfHeaderMark) break;
    if (vlfs.size() >= kMaxVlfs) {
      status = LogScanStatus::kVlfLimit;
      break;
    }
    at = int64_t(next);
  }
  return vlfs;
}

namespace {

constexpr size_t kHeaderRead = 25;  // the flag byte and block bytes 1 to 24

bool SearchVlf(const LogSource& log, ForwardReader& reader, VlfEntry& vlf, std::vector<LogBlockEntry>& blocks) {
  uint64_t q = 0;
  uint64_t end = 0;
  if (__builtin_add_overflow(vlf.start, uint64_t(kVlfBlockOffset), &q)) return true;
  if (__builtin_add_overflow(vlf.start, vlf.size, &end)) end = UINT64_MAX;
  const uint64_t fileSize = uint64_t(std::max<int64_t>(log.SizeBytes(), 0));
  end = std::min(end, fileSize);  // past the end of the file nothing can be read
  const uint64_t limit = std::min(end + kHeaderRead, fileSize);
  reader.Reset();
  while (q < end) {
    const uint8_t* b = nullptr;
    const size_t got = reader.At(q, kHeaderRead, limit, b);
    if (got == 0) break;
    const uint8_t parity = LogBlockParity(b[0]);
    if (parity == 0) {
      q += kLogBlockStep;
      continue;
    }
    if (got < kHeaderRead) break;  // the block header is cut short by the end of the file
    const uint32_t length = uint32_t(b[6]) | (uint32_t(b[7]) << 8);
    if (length == 0 || length % kLogBlockStep != 0) {
      q += kLogBlockStep;
      continue;
    }
    if (blocks.size() >= kMaxLogBlocks) return false;
    LogBlockEntry& block = blocks.emplace_back();
    block.position = q;
    block.current = parity == vlf.parity ? 1 : 0;
    std::copy(b + 13, b + 23, block.headerBytes.begin());
    ++vlf.blocks;
    vlf.currentBlocks += block.current;
    q += length;
  }
  return true;
}

}  // namespace

bool ScanVlfBlocks(const LogSource& log, VlfEntry& vlf, std::vector<LogBlockEntry>& blocks) {
  ForwardReader reader(log);
  return SearchVlf(log, reader, vlf, blocks);
}

LogScanResult ScanLog(const LogSource& log) {
  LogScanResult result;
  result.fileSize = log.SizeBytes();
  result.vlfs = WalkVlfHeaders(log, result.status);
  std::stable_sort(result.vlfs.begin(), result.vlfs.end(),
                   [](const VlfEntry& a, const VlfEntry& b) { return a.sequence < b.sequence; });
  ForwardReader reader(log);  // one buffer for every VLF
  // Room for a block at every 512-byte step: the list never moves while it
  // grows, and pages of it that stay unused are never touched.
  result.blocks.reserve(size_t(std::min<uint64_t>(kMaxLogBlocks, uint64_t(std::max<int64_t>(result.fileSize, 0)) /
                                                                     uint64_t(kLogBlockStep))));
  for (VlfEntry& vlf : result.vlfs) {
    if (vlf.sequence == 0 || (vlf.parity != 0x40 && vlf.parity != 0x80)) continue;
    if (!SearchVlf(log, reader, vlf, result.blocks)) {
      result.blockLimit = true;
      break;
    }
  }
  return result;
}

}  // namespace kelvaro
