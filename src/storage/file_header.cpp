// The declared size of a data file from its header page (see file_header.h).
#include "storage/file_header.h"

#include "storage/file_set.h"

namespace kelvaro {

namespace {

constexpr int kFileHeaderPageType = 15;
constexpr size_t kPageHeaderSize = 96;
constexpr size_t kSizeColumn = 4;  // the fifth variable column: the size in pages

uint16_t U16(const PageBuffer& page, size_t at) { return uint16_t(page[at] | (page[at + 1] << 8)); }

}  // namespace

std::optional<int64_t> DeclaredPageCount(const PageBuffer& page) {
  if (page[1] != kFileHeaderPageType || U16(page, 22) < 1) return std::nullopt;
  // Slot 0: the last two bytes of the page.
  const size_t record = U16(page, kPageSize - 2);
  if (record < kPageHeaderSize || record + 4 > kPageSize - 2) return std::nullopt;
  // A primary record (status bits 1-3 zero) with a null bitmap and variable
  // columns, and a fixed part of 8 bytes.
  const uint8_t status = page[record];
  if ((status & 0x0E) != 0 || (status & 0x30) != 0x30) return std::nullopt;
  const size_t fixedEnd = U16(page, record + 2);
  if (fixedEnd != 8) return std::nullopt;
  size_t at = record + fixedEnd;
  if (at + 2 > kPageSize) return std::nullopt;
  const size_t columns = U16(page, at);
  at += 2 + (columns + 7) / 8;
  if (at + 2 > kPageSize) return std::nullopt;
  const size_t variables = U16(page, at);
  at += 2;
  if (variables <= kSizeColumn || variables > columns || at + 2 * variables > kPageSize) return std::nullopt;
  // Column k runs from the end of column k - 1 (the first from the end of
  // the offset array) to its own end; the high bit marks a pointer.
  const size_t dataStart = at + 2 * variables - record;
  const size_t begin = U16(page, at + 2 * (kSizeColumn - 1)) & 0x7FFF;
  const size_t end = U16(page, at + 2 * kSizeColumn);
  if ((end & 0x8000) != 0 || begin < dataStart || end != begin + 4 || record + end > kPageSize) return std::nullopt;
  const size_t value = record + begin;
  const int64_t pages = int32_t(uint32_t(page[value]) | (uint32_t(page[value + 1]) << 8) |
                                (uint32_t(page[value + 2]) << 16) | (uint32_t(page[value + 3]) << 24));
  if (pages <= 0) return std::nullopt;
  return pages;
}

std::string FileCutText(const FileSet& files) {
  std::string text;
  for (int f = 0; f < files.FileCount() && size_t(f) < files.declaredPages.size(); ++f) {
    const int64_t declared = files.declaredPages[size_t(f)];
    const int64_t present = files.FilePageCount(f);
    if (declared <= present) continue;
    if (!text.empty()) text += "; ";
    text += f == 0 ? std::string("the file is cut: ") : "the file " + files.File(f)->path() + " is cut: ";
    text += std::to_string(present) + " of " + std::to_string(declared) + " pages present";
  }
  return text;
}

}  // namespace kelvaro
