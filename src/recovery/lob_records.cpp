/*
 * Locates and checks LOB records on pages. FindLobPage maps a page id and file id to a global page
 * of the directory. SlotRecordOffset reads a slot's entry from the slot array at the page end.
 * CheckLobRecord tests the record at an offset before any of its bytes are used.
 */
#include "recovery/lob_records.h"

#include <cstring>

#include "common/bytes.h"

namespace kelvaro {

std::optional<int32_t> FindLobPage(const FileSet& files, int32_t pageId, int16_t fileId, uint8_t minType,
                                   uint8_t maxType) {
  const PageDirectory& directory = files.directory;
  auto matches = [&](int64_t g) {
    if (g < 0 || g >= int64_t(directory.size())) return false;
    const PageDirectoryEntry& e = directory[size_t(g)];
    return e.pageid == pageId && e.fileId == fileId && e.pageType >= minType && e.pageType <= maxType;
  };
  // Where a healthy file keeps it: page `pageId` of one of the files. Only
  // taken when no page before it claims the same page.
  std::optional<int64_t> direct;
  // Example: page id 5 with PageBases {1000} tries entry 5, then 1005. If 1005 matches, the scan
  // below still returns any matching entry from 0 to 1004 first. A negative page id goes straight
  // to the full scan.
  if (pageId >= 0) {
    std::vector<int64_t> bases{0};
    for (int32_t base : files.PageBases) bases.push_back(base);
    for (int64_t base : bases) {
      if (matches(base + pageId)) {
        direct = base + pageId;
        break;
      }
    }
  }
  const int64_t end = direct.value_or(int64_t(directory.size()));
  for (int64_t g = 0; g < end; ++g) {
    if (matches(g)) return int32_t(g);
  }
  if (direct.has_value()) return int32_t(*direct);
  return std::nullopt;
}

uint16_t PageSlotCount(const PageBuffer& page) { return LoadU16(page.data() + 22); }

int32_t RecordSpaceEnd(const PageBuffer& page) {
  // Slot entries take two bytes each, counted back from the page end; the floor of 96 keeps the
  // end at or past the header even for a huge slot count.
  const int32_t end = kPageSize - 2 * int32_t(PageSlotCount(page));
  return end < 96 ? 96 : end;
}

std::optional<int32_t> SlotRecordOffset(const PageBuffer& page, uint32_t slot) {
  if (slot >= PageSlotCount(page)) return std::nullopt;
  // Slot 0 is the last two bytes of the page, and slot k lies 2k bytes before it.
  const int32_t at = kPageSize - 2 - 2 * int32_t(slot);
  if (at < 96) return std::nullopt;
  const int32_t entry = LoadU16(page.data() + at);
  if (entry < 96 || entry >= RecordSpaceEnd(page)) return std::nullopt;
  return entry;
}

std::optional<LobRecord> CheckLobRecord(const PageBuffer& page, int32_t offset, const std::array<uint8_t, 4>& id) {
  const int32_t end = RecordSpaceEnd(page);
  if (offset < 96 || offset + 14 > end) return std::nullopt;
  const uint8_t* r = page.data() + offset;
  if (r[0] != 8 || r[1] != 0) return std::nullopt;
  const uint16_t length = LoadU16(r + 2);
  // The length must exceed the 14-byte header and the whole record must fit before the slot array;
  // byte 12 becomes the record's kind.
  if (length <= 14 || length >= 8100 || offset + int32_t(length) > end) return std::nullopt;
  if (std::memcmp(r + 4, id.data(), 4) != 0) return std::nullopt;
  return LobRecord{offset, length, r[12]};
}

}  // namespace kelvaro
