#include "storage/page_checks.h"

#include <bit>
#include <cstring>

#include "common/bytes.h"

namespace kelvaro {

namespace {

constexpr int kSectorSize = 512;
constexpr int kSectorCount = kPageSize / kSectorSize;
constexpr int kWordsPerSector = kSectorSize / 8;  // 64-bit words
constexpr int kFlagOffset = 4;
constexpr int kCheckOffset = 60;

// The XOR of the 128 little-endian 32-bit words of one sector. The sector
// is XORed as 64-bit words, whose two halves then fold into one: the low
// half holds the XOR of the even words, the high half that of the odd ones.
inline uint32_t SectorXor(const uint8_t* sector) {
  uint64_t acc[4] = {0, 0, 0, 0};
  for (int w = 0; w < kWordsPerSector; w += 4) {
    uint64_t v[4];
    std::memcpy(v, sector + w * 8, sizeof v);
    acc[0] ^= v[0];
    acc[1] ^= v[1];
    acc[2] ^= v[2];
    acc[3] ^= v[3];
  }
  uint64_t x = acc[0] ^ acc[1] ^ acc[2] ^ acc[3];
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return uint32_t(x) ^ uint32_t(x >> 32);
}

}  // namespace

uint32_t PageChecksum(const uint8_t* page) {
  uint32_t sum = 0;
  for (int i = 0; i < kSectorCount; ++i) {
    uint32_t x = SectorXor(page + i * kSectorSize);
    // The stored checksum itself counts as zero: XORing it again takes it out.
    if (i == 0) x ^= LoadU32(page + kCheckOffset);
    sum ^= std::rotl(x, kSectorCount - 1 - i);
  }
  return sum;
}

bool TornBitsHeld(const uint8_t* page) {
  const uint8_t mark = page[kCheckOffset] & 0x3;
  for (int k = 1; k < kSectorCount; ++k) {
    if ((page[kSectorSize * k + kSectorSize - 1] & 0x3) != mark) return false;
  }
  return true;
}

PageCheck CheckPage(const uint8_t* page, bool checksums) {
  const uint16_t flags = LoadU16(page + kFlagOffset);
  if (checksums && (flags & kChecksumFlag) != 0) {
    return PageChecksum(page) == LoadU32(page + kCheckOffset) ? PageCheck::kChecksumVerified
                                                              : PageCheck::kChecksumFailed;
  }
  if ((flags & kTornBitsFlag) != 0) return TornBitsHeld(page) ? PageCheck::kTornBitsHeld : PageCheck::kTorn;
  return PageCheck::kNone;
}

}  // namespace kelvaro
