#pragma once
// RestoreTornBits: puts back the torn-page bits of a page.
//
// With torn-page detection a page's 16 sectors of 512 bytes each had the two
// low bits of their last byte swapped into the header field at offset 60
// (32 bits, two per sector) when written. When bit 0 of byte 5 (the high byte
// of the flag field at offset 4) is set and the low two bits of that field are
// 1 or 2, sectors 1..15 get bits 2k and 2k+1 of it back as the two low bits of
// byte 512k + 511; their upper six bits stay. Sector 0 is never touched. Any
// other page is left unchanged. Layout: docs/formats/page-header.md.

#include "storage/page.h"

namespace kelvaro {

void RestoreTornBits(PageBuffer& page);

}  // namespace kelvaro
