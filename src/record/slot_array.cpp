#include "record/slot_array.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "record/record.h"
#include "storage/page.h"

namespace kelvaro {

namespace {

constexpr int kHeaderSize = 96;
constexpr int kForwardingStub = 2;
constexpr int kForwardingStubBytes = 9;
constexpr int kIndexRecord = 3;
constexpr int kTextRecord = 4;
constexpr int kGhostIndex = 5;

// The bytes of the record at `start`, as the walk sees it.
struct RecordSpan {
  bool usable = false;  // in the page and of a kind a data page holds
  bool whole = false;   // its fixed part holds at least the 4-byte record header
  uint32_t end = 0;     // page offset after its last byte
};

// The layout is read as ReadRecordLayout reads it, for ghosts as well:
// status, M, N at M, the null bitmap, V, the end offsets, and the last
// variable column's end (its offset counts from the record's start).
RecordSpan SpanAt(ByteView page, uint32_t start) {
  RecordSpan span;
  uint8_t status = 0;
  if (!page.U8(start, status)) return span;
  const int kind = RecordKind(status);
  if (kind == kIndexRecord || kind == kTextRecord || kind == kGhostIndex) return span;
  if (kind == kForwardingStub) {
    span.usable = span.whole = page.Has(start, kForwardingStubBytes);
    span.end = start + kForwardingStubBytes;
    return span;
  }
  uint16_t fixedEnd = 0;
  uint16_t columnCount = 0;
  uint16_t variableCount = 0;
  if (!page.U16(int64_t(start) + 2, fixedEnd)) return span;
  const int64_t countAt = int64_t(start) + fixedEnd;
  if (!page.U16(countAt, columnCount)) return span;
  const int64_t variableCountAt = countAt + 2 + (int64_t(columnCount) + 7) / 8;
  if (!page.U16(variableCountAt, variableCount)) return span;
  int64_t end = variableCountAt + 2;
  if (HasVariableColumns(status) && variableCount > 0) {
    if (variableCount > 255) return span;
    end += 2 * int64_t(variableCount);
    uint16_t lastEnd = 0;
    if (!page.U16(end - 2, lastEnd)) return span;
    end = std::max<int64_t>(end, int64_t(start) + (lastEnd & 0x7FFF));
  }
  if (end > kPageSize) return span;
  span.usable = true;
  span.whole = fixedEnd >= 4;
  span.end = uint32_t(end);
  return span;
}

// The byte ranges [start, end) of the whole records counted so far: apart
// from each other, ordered by start (so their ends are ordered too).
class CountedRecords {
 public:
  // True when [start, end) shares a byte with a range counted (end > start).
  bool Overlaps(uint32_t start, uint32_t end) const {
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), start,
                                  [](uint32_t at, const Range& r) { return at < r.start; });
    if (after != ranges_.end() && after->start < end) return true;
    return after != ranges_.begin() && std::prev(after)->end > start;
  }
  void Add(uint32_t start, uint32_t end) {
    auto at = std::upper_bound(ranges_.begin(), ranges_.end(), start,
                               [](uint32_t s, const Range& r) { return s < r.start; });
    ranges_.insert(at, Range{start, end});
  }

 private:
  struct Range {
    uint32_t start;
    uint32_t end;
  };
  std::vector<Range> ranges_;
};

// The walk: the count, and the end of the highest whole record it counted.
struct Walk {
  uint16_t count = 0;
  uint32_t highestEnd = kHeaderSize;
};

Walk WalkSlotArray(ByteView page) {
  Walk walk;
  if (page.size != size_t(kPageSize)) return walk;
  // Records lie before the free space; a free-space offset that describes
  // no page bounds nothing.
  uint16_t freeOffset = 0;
  int64_t recordLimit = kPageSize;
  if (page.U16(30, freeOffset) && freeOffset >= kHeaderSize) recordLimit = freeOffset;
  CountedRecords used;
  for (int32_t slot = 0;; ++slot) {
    const int64_t entryAt = int64_t(kPageSize - 2) - 2 * int64_t(slot);
    // The array never reaches into the header or a record already counted.
    if (entryAt < kHeaderSize || entryAt < int64_t(walk.highestEnd)) break;
    const uint16_t start = SlotOffset(page, slot);
    if (start < kHeaderSize || start >= std::min(entryAt, recordLimit) || used.Overlaps(start, start + 1)) break;
    const RecordSpan span = SpanAt(page, start);
    if (!span.usable) break;
    // A record too short to be whole still counts (the parser decides what
    // it holds), but claims no bytes; a whole one keeps clear of the others.
    if (span.whole) {
      if (span.end > uint32_t(std::min(entryAt, recordLimit))) break;
      if (used.Overlaps(start, span.end)) break;
      used.Add(start, span.end);
      walk.highestEnd = std::max(walk.highestEnd, span.end);
    }
    ++walk.count;
  }
  return walk;
}

}  // namespace

uint16_t SlotCountFromSlotArray(ByteView page) { return WalkSlotArray(page).count; }

uint16_t RecoveredSlotCount(ByteView page, uint16_t headerCount) {
  if (page.size != size_t(kPageSize)) return headerCount;
  const Walk walk = WalkSlotArray(page);
  if (headerCount == 0) return walk.count;
  if (headerCount <= walk.count) return headerCount;
  // A longer array than the walk found: plausible only while it covers none
  // of the records the walk counted and stays out of the header.
  const int64_t arrayStart = int64_t(kPageSize) - 2 * int64_t(headerCount);
  return arrayStart >= int64_t(walk.highestEnd) ? headerCount : walk.count;
}

}  // namespace kelvaro
