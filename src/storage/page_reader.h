#pragma once
// ReadPage: reads one global page of the mounted file set.
//
// Locates the page (LocatePage), reads its 8192 bytes with one positional
// read at the 64-bit offset page * 8192 of that file, and restores the
// torn-page bits (RestoreTornBits). Returns false, with the buffer's content
// unspecified, when the page does not lie in an open file or fewer than 8192
// bytes could be read (past the end, a short last page, a read error).
// Safe to call from several threads on the same FileSet (pread only).

#include <cstdint>

#include "storage/file_set.h"
#include "storage/page.h"

namespace kelvaro {

bool ReadPage(const FileSet& files, int32_t page, PageBuffer& buffer);

}  // namespace kelvaro
