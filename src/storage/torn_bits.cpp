/*
 * Writes back the two low bits of each sector's last byte from the 32-bit torn-bits header field,
 * only on pages flagged for it.
 */
#include "storage/torn_bits.h"

#include "common/bytes.h"

namespace kelvaro {

namespace {
constexpr int kSectorSize = 512;
constexpr int kSectorCount = kPageSize / kSectorSize;
constexpr int kFlagHighByte = 5;
constexpr int kTornBitsOffset = 60;
}  // namespace

void RestoreTornBits(PageBuffer& page) {
  if ((page[kFlagHighByte] & 0x01) == 0) return;
  uint32_t bits = LoadU32(page.data() + kTornBitsOffset);
  uint32_t mark = bits & 0x3;
  if (mark != 1 && mark != 2) return;
  for (int k = 1; k < kSectorCount; ++k) {
    // Sector k's last byte is 512k + 511. For example, k = 1 gives byte 1023, which takes bits 2
    // and 3.
    uint8_t& last = page[size_t(kSectorSize * k + kSectorSize - 1)];
    last = uint8_t((last & 0xFC) | ((bits >> (2 * k)) & 0x3));
  }
}

}  // namespace kelvaro
