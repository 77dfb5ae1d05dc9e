#pragma once
// Page checks: whether a page as stored is the page that was written.
//
// Two header flags say how a page can be checked (the 16-bit flag field at
// offset 4; layout in docs/formats/page-header.md):
//  - 0x0200, checksum (2005 and later): the 32-bit value at offset 60 is the
//    page checksum. Each 512-byte sector i (0..15) is read as 128
//    little-endian 32-bit words XORed together (the 4 bytes at offset 60
//    taken as zero); the sector's value is rotated left by 15 - i bits and
//    the 16 results are XORed. PageChecksum computes it on the page as
//    stored, before any torn-bit restoration.
//  - 0x0100, torn-page bits: the low two bits of the value at offset 60 are
//    the page's mark; before the bits are restored, the last byte of each of
//    sectors 1..15 (byte 512k + 511) must end in the mark. A sector that
//    does not was not written with the rest of the page (TornBitsHeld).
//
// CheckPage gives the state the mount keeps in the page directory. A page
// with both flags is judged by its checksum when checksums are checked.
// Pages are 8192 bytes; nothing is read outside them.

#include <cstdint>

#include "storage/page.h"

namespace kelvaro {

// The verification state of one page, as the directory keeps it.
enum class PageCheck : uint8_t {
  kNone = 0,          // no checksum or torn-bits flag (or not read by a mount)
  kChecksumVerified,  // the checksum matches
  kChecksumFailed,    // the checksum does not match
  kTornBitsHeld,      // every sector ends in the page's mark
  kTorn,              // some sector does not end in the mark
};

inline constexpr uint16_t kChecksumFlag = 0x0200;
inline constexpr uint16_t kTornBitsFlag = 0x0100;

// True for the states whose page may not be the page that was written.
inline bool IsBadPageCheck(PageCheck check) {
  return check == PageCheck::kChecksumFailed || check == PageCheck::kTorn;
}

// The checksum of the 8192 bytes at `page`, offset 60 taken as zero.
uint32_t PageChecksum(const uint8_t* page);

// The torn-bits rule on the page as stored (whatever its flags say).
bool TornBitsHeld(const uint8_t* page);

// The state of a page as stored: with `checksums` (files of 2005 and later)
// flag 0x0200 means the checksum is checked; otherwise flag 0x0100 means the
// torn bits are; otherwise kNone.
PageCheck CheckPage(const uint8_t* page, bool checksums);

}  // namespace kelvaro
