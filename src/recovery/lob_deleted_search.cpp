/*
 * Finds a deleted LOB record with a given id on one page. It first tries the record the slot still
 * names. Failing that, it scans byte by byte the space the slot array leaves unclaimed, looking
 * for a record header of the right shape. `visited`, shared across calls, keeps a place from being
 * returned twice; the count reports every match found.
 */
#include "recovery/lob_deleted_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/trace_log.h"
#include "recovery/lob_records.h"

namespace kelvaro {

namespace {

struct Range {
  int32_t start = 0;
  // Inclusive, so a record covers start through end.
  int32_t end = 0;  // last byte
};

// The records the slot array still names, sorted by start. Entries outside
// the record space, and lengths that cannot be read, are left out.
std::vector<Range> OccupiedRanges(const PageBuffer& page, int32_t spaceEnd) {
  std::vector<Range> ranges;
  const uint16_t slots = PageSlotCount(page);
  for (uint32_t k = 0; k < slots; ++k) {
    // Slot entries run back from the page end, two bytes each; the scan stops before reaching the
    // 96-byte header.
    const int32_t at = kPageSize - 2 - 2 * int32_t(k);
    if (at < 96) break;
    const int32_t entry = LoadU16(page.data() + at);
    if (entry == 0 || entry < 96 || entry + 4 > spaceEnd) continue;
    const int32_t length = LoadU16(page.data() + entry + 2);
    // A length of 0 still claims one byte.
    ranges.push_back(Range{entry, entry + std::max(length, 1) - 1});
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  return ranges;
}

}  // namespace

LobSearchResult SearchDeletedLobRecord(const PageBuffer& page, const std::array<uint8_t, 4>& id, uint16_t slot,
                                       LobSearchVariant variant, VisitedLobRecords& visited, TraceLog* trace) {
  LobSearchResult result;
  const int32_t pageId = LoadI32(page.data() + 32);
  // The slot still names a record of this value (a slot the server reused
  // for another record does not count: the search goes on).
  const std::optional<int32_t> entry = SlotRecordOffset(page, slot);
  if (entry.has_value() && CheckLobRecord(page, *entry, id).has_value()) {
    visited.insert({pageId, *entry});
    result.count = 1;
    result.offset = *entry;
    return result;
  }
  const bool root = variant == LobSearchVariant::kRoot;
  // The gap is the bytes a candidate needs: 84 for a root record, 14 otherwise.
  const int32_t gap = root ? 84 : 14;
  const int32_t spaceEnd = RecordSpaceEnd(page);
  const std::vector<Range> ranges = OccupiedRanges(page, spaceEnd);
  size_t j = 0;
  int32_t p = 96;
  const uint8_t* b = page.data();
  while (p <= spaceEnd - 1 - gap) {
    // When the next occupied record starts under a gap away, the scan jumps past it: at p=100, a
    // record at 110 to 150 with a gap of 14 moves p to 151.
    if (j < ranges.size() && ranges[j].start - p < gap) {
      p = std::max(p, ranges[j].end + 1);
      ++j;
      continue;
    }
    const int32_t limit = j < ranges.size() ? ranges[j].start : spaceEnd;
    const uint8_t* r = b + p;
    const uint16_t length = LoadU16(r + 2);
    // The header must read 8, 0, carry the id at bytes 4 to 7, and be a root of exactly 84 bytes
    // whose byte 12 is not kLobData, or another kind 15 to 8099 bytes long.
    const bool shape = r[0] == 8 && r[1] == 0 && std::memcmp(r + 4, id.data(), 4) == 0 &&
                       (root ? length == 84 && r[12] != kLobData : length > 14 && length < 8100);
    // Only the first match is marked visited and returned.
    if (shape && p + gap <= limit && visited.count({pageId, p}) == 0) {
      ++result.count;
      if (result.count == 1) {
        visited.insert({pageId, p});
        result.offset = p;
      }
      if (trace != nullptr) {
        trace->Write("lobid" + std::to_string(LoadI32(id.data())) + "pageid" + std::to_string(pageId) + "offset" +
                     std::to_string(p));
      }
    }
    // Moving one byte at a time also finds candidates that overlap.
    ++p;
  }
  return result;
}

}  // namespace kelvaro
