/*
 * Reads pages of the mounted file set. ReadPage maps a global page to its file and reads it with
 * one positional read. PageReadAhead serves an ascending page list from a buffer filled in runs of
 * consecutive pages of one file. Fetch answers from the buffer when the page lies in [first_,
 * first_ + valid_); otherwise it calls ReadRun, which restarts the buffer at the requested page.
 */
#include "storage/page_reader.h"

#include <algorithm>

#include "storage/torn_bits.h"

namespace kelvaro {

bool ReadPage(const FileSet& files, int32_t page, PageBuffer& buffer) {
  PageLocation where = LocatePage(files, page);
  const DataFile* file = files.File(where.file);
  if (file == nullptr || !file->IsOpen() || where.page < 0) return false;
  if (file->ReadAt(where.page * kPageSize, buffer.data(), buffer.size()) != buffer.size()) return false;
  RestoreTornBits(buffer);
  return true;
}

static_assert(sizeof(PageBuffer) == kPageSize, "pages lie back to back in a vector of PageBuffer");

PageReadAhead::PageReadAhead(const FileSet& files, const std::vector<int32_t>& pages, size_t maxPages)
    : files_(files), pages_(&pages), maxPages_(maxPages == 0 ? 1 : maxPages) {}

void PageReadAhead::Rebind(const std::vector<int32_t>& pages) {
  pages_ = &pages;
  valid_ = 0;
}

const PageBuffer* PageReadAhead::Fetch(int32_t page) {
  // The difference is taken in int64_t so it cannot overflow, and the page >= first_ test keeps it
  // from going negative.
  if (page >= first_ && size_t(int64_t(page) - first_) < valid_) return &buffer_[size_t(page - first_)];
  if (!ReadRun(page)) return nullptr;
  return &buffer_[0];
}

bool PageReadAhead::ReadRun(int32_t page) {
  // Cleared first, so a failed locate leaves no stale run to serve.
  valid_ = 0;
  const PageLocation where = LocatePage(files_, page);
  const DataFile* file = files_.File(where.file);
  if (file == nullptr || !file->IsOpen() || where.page < 0) return false;

  // The pages of the list from `page` on that follow it without a gap and
  // lie in the same file.
  size_t count = 1;
  const std::vector<int32_t>& pages = *pages_;
  const auto at = std::lower_bound(pages.begin(), pages.end(), page);
  if (at != pages.end() && *at == page) {
    const size_t index = size_t(at - pages.begin());
    while (count < maxPages_ && index + count < pages.size() &&
           int64_t(pages[index + count]) == int64_t(page) + int64_t(count) &&
           LocatePage(files_, pages[index + count]).file == where.file) {
      ++count;
    }
  }
  if (buffer_.size() < count) buffer_.resize(count);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer_.data());
  const size_t got = file->ReadAt(where.page * kPageSize, bytes, count * size_t(kPageSize));
  // Partial pages are dropped. Asking for 3 pages and getting 20000 bytes gives full = 2, so the
  // third page is read again when it is fetched.
  const size_t full = got / size_t(kPageSize);
  for (size_t i = 0; i < full; ++i) RestoreTornBits(buffer_[i]);
  first_ = page;
  valid_ = full;
  return full > 0;
}

}  // namespace kelvaro
