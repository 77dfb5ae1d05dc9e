/*
 * Decodes the slot-0 record of a PFS page into the allocated flags of the directory entries it
 * covers, clipping the byte range to the page and to the directory.
 */
#include "storage/pfs.h"

#include <algorithm>

#include "common/bytes.h"

namespace kelvaro {

namespace {
constexpr int32_t kPfsInterval = 8088;
constexpr int kSlotZeroOffset = kPageSize - 2;
constexpr int kFirstRecordOffset = 96;
constexpr int kLastSlotStart = 8096;
constexpr int kPageIdOffset = 32;
constexpr uint8_t kAllocatedBit = 0x40;
}  // namespace

bool IsPfsPageNumber(int32_t n) { return n == 1 || n % kPfsInterval == 0; }

bool ParsePfsPage(const PageBuffer& page, int32_t globalPage, PageDirectory& directory) {
  const ByteView view{page.data(), page.size()};
  uint16_t slot = 0;
  view.U16(kSlotZeroOffset, slot);
  // A slot offset outside 96..8095 gives no record to parse, so nothing is written.
  if (slot < kFirstRecordOffset || slot >= kLastSlotStart) return false;
  int16_t recordLength = 0;
  view.I16(int64_t(slot) + 2, recordLength);
  int64_t first = int64_t(slot) + 4;
  // Cut the allocation bytes to the page.
  int64_t count = std::min<int64_t>(int64_t(recordLength) - 4, int64_t(kPageSize) - first);
  if (count <= 0) return true;
  uint32_t pageid = 0;
  view.U32(kPageIdOffset, pageid);
  // A PFS page that claims page 1 covers its file from page 0, so byte j maps to globalPage - 1 +
  // j. For example, at global page 8089, byte 0 is entry 8088.
  int64_t base = pageid == 1 ? int64_t(globalPage) - 1 : int64_t(globalPage);
  // Cut to the directory.
  int64_t from = std::max<int64_t>(0, -base);
  int64_t to = std::min<int64_t>(count, int64_t(directory.size()) - base);
  for (int64_t j = from; j < to; ++j) {
    PageDirectoryEntry& entry = directory[size_t(base + j)];
    entry.allocated = (page[size_t(first + j)] & kAllocatedBit) != 0 ? 1 : 0;
    entry.pfsMarked = 1;
  }
  return true;
}

}  // namespace kelvaro
