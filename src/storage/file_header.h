#pragma once
// The file header page: page 0 of every data file (type 15) keeps the file's
// own properties as one record in slot 0: a fixed part of 8 bytes and one
// variable column per property (from 2000 to 2025 alike; later versions add
// columns at the end). The fifth variable column (index 4) holds the file's
// size in pages, a 32-bit little-endian integer. The record may lie across
// sectors whose torn-page bits must be restored first.
// Layout: docs/formats/file-header.md.
//
// The size a header declares tells a file that was cut short (copied in
// part, a disk that ended early): fewer pages present than declared.

#include <cstdint>
#include <optional>
#include <string>

#include "storage/page.h"

namespace kelvaro {

struct FileSet;

// The page count the header page declares, torn-page bits already restored;
// nothing when the page is no file header page of this layout or when any
// length in it does not fit (every read is checked against the page).
std::optional<int64_t> DeclaredPageCount(const PageBuffer& page0);

// The files of the mounted set that hold fewer pages than their headers
// declare, in words: "the file is cut: 272 of 1280 pages present" for the
// primary file, "the file PATH is cut: ..." for a secondary one, joined by
// "; "; empty when none is (or no header could tell).
std::string FileCutText(const FileSet& files);

}  // namespace kelvaro
