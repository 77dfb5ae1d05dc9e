#include "storage/page_checks.h"

#include <bit>
#include <cstring>

#include "common/bytes.h"

namespace kelvaro {

namespace {

constexpr int kSectorSize = 512;
constexpr int kSectorCount = kPageSize / kSectorSize;
constexpr int kFlagOffset = 4;
constexpr int kCheckOffset = 60;

// Two 64-bit lanes, XORed as one 16-byte register where the processor has
// them (plain pairs of words otherwise).
typedef uint64_t Lanes __attribute__((vector_size(16)));
constexpr int kLaneBytes = int(sizeof(Lanes));

// The XOR of the 128 little-endian 32-bit words of one sector. The sector
// is XORed 16 bytes at a time into four independent accumulators (so that
// the loads do not wait for each other), which then fold into one 64-bit
// word whose low half holds the XOR of the even 32-bit words and whose high
// half that of the odd ones.
inline uint32_t SectorXor(const uint8_t* sector) {
  Lanes acc0 = {0, 0}, acc1 = {0, 0}, acc2 = {0, 0}, acc3 = {0, 0};
  for (int at = 0; at < kSectorSize; at += 4 * kLaneBytes) {
    Lanes v0, v1, v2, v3;
    std::memcpy(&v0, sector + at, sizeof v0);
    std::memcpy(&v1, sector + at + kLaneBytes, sizeof v1);
    std::memcpy(&v2, sector + at + 2 * kLaneBytes, sizeof v2);
    std::memcpy(&v3, sector + at + 3 * kLaneBytes, sizeof v3);
    acc0 ^= v0;
    acc1 ^= v1;
    acc2 ^= v2;
    acc3 ^= v3;
  }
  const Lanes acc = (acc0 ^ acc1) ^ (acc2 ^ acc3);
  uint64_t x = acc[0] ^ acc[1];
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
