#pragma once
// PFS pages: the page-free-space pages that hold one allocation byte per page.
//
// The first PFS page of a file is its page 1; the next ones lie at every
// multiple of 8088. A PFS page keeps its bytes in the record of slot 0: the
// slot offset S is the 16-bit value at offset 8190, the record length C the
// signed 16-bit value at S + 2, and the C - 4 allocation bytes start at S + 4.
// Bit 6 (0x40) of a byte says its page is allocated. The PFS page that claims
// page number 1 covers its file from page 0; every other one covers itself and
// the pages after it. Layout: docs/formats/pfs-page.md.

#include <cstdint>

#include "storage/page.h"
#include "storage/page_directory.h"

namespace kelvaro {

// True for 1 and for every multiple of 8088 (0 included).
bool IsPfsPageNumber(int32_t n);

// Writes `allocated` (and sets `pfsMarked`) of the directory entries that the PFS page `page`,
// found at global page number `globalPage`, covers. The allocation bytes are
// cut to the end of the page and to the directory (entries below 0 or at or
// beyond directory.size() are not touched). Returns false, writing nothing,
// when slot 0 lies outside offsets 96 .. 8095.
bool ParsePfsPage(const PageBuffer& page, int32_t globalPage, PageDirectory& directory);

}  // namespace kelvaro
