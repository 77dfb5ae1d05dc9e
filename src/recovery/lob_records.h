#pragma once
// LOB records on text pages: finding the page a link names, locating a
// record through the slot array, and the checks a record must pass before
// any of its bytes are used.
//
// A LOB record (pages of type 3 or 4; offsets from the record start):
// byte 0 is 8, byte 1 is 0, bytes 2-3 the record length L (more than 14 and
// less than 8100), bytes 4-7 the value id, byte 12 the fragment kind (0 small
// root, 3 data, 4 or 5 large root, 8 a NULL root, any other an internal node), byte 14 the
// byte count of a small root (data from byte 20), bytes 16-17 the number of
// links and byte 18 the level of a root; an internal node's 16-byte links
// start at byte 20 (bytes 8-11 page id, 12-13 file id, 14-15 slot), a large
// root's 12-byte links at byte 24. A data record's bytes are L - 14 bytes
// from byte 14. Layouts: docs/formats/lob.md.
//
// Every check keeps the reads inside the page: a slot must be below the
// page's slot count, its entry in [96, 8192 - 2 x slot count), the record
// must end before the slot array, and the links or bytes it claims must fit
// inside the record.

#include <array>
#include <cstdint>
#include <optional>

#include "recovery/lob_pointer.h"
#include "storage/file_set.h"
#include "storage/page.h"

namespace kelvaro {

// LOB fragment kinds (record byte 12).
inline constexpr uint8_t kLobSmallRoot = 0;
inline constexpr uint8_t kLobData = 3;
inline constexpr uint8_t kLobLargeRoot = 4;
inline constexpr uint8_t kLobLargeRootYukon = 5;
// A root that stands for a NULL value (no bytes): sysindexes.statblob of
// 2000 files keeps one per index without statistics.
inline constexpr uint8_t kLobNullRoot = 8;

// The first page of the set, in ascending global order, whose directory
// entry claims `pageId` and `fileId` and has a type in [minType, maxType]
// (3 and 4 for text pages; 3 alone for row-overflow data). The page where a
// healthy file keeps it (its file's base plus the page id) is tried first;
// when it does not match, the directory is searched in order. nullopt for
// none.
std::optional<int32_t> FindLobPage(const FileSet& files, int32_t pageId, int16_t fileId, uint8_t minType,
                                   uint8_t maxType);

// Slot count of a page (bytes 22-23) and the end of the space records may
// use (the start of the slot array: 8192 - 2 x slot count; 96 when the count
// leaves no room).
uint16_t PageSlotCount(const PageBuffer& page);
int32_t RecordSpaceEnd(const PageBuffer& page);

// The slot-array entry of `slot` when the slot is below the slot count and
// the entry lies in [96, RecordSpaceEnd); nullopt otherwise.
std::optional<int32_t> SlotRecordOffset(const PageBuffer& page, uint32_t slot);

// A LOB record that passed CheckLobRecord.
struct LobRecord {
  int32_t offset = 0;
  uint16_t length = 0;
  uint8_t kind = 0;
};

// The header checks: bytes 0 and 1 are 8 and 0, 14 < L < 8100, the record
// ends before the slot array, bytes 4-7 equal `id`. nullopt when any fails.
std::optional<LobRecord> CheckLobRecord(const PageBuffer& page, int32_t offset, const std::array<uint8_t, 4>& id);

}  // namespace kelvaro
