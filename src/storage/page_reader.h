#pragma once
// ReadPage: reads one global page of the mounted file set.
//
// Locates the page (LocatePage), reads its 8192 bytes with one positional
// read at the 64-bit offset page * 8192 of that file, and restores the
// torn-page bits (RestoreTornBits). Returns false, with the buffer's content
// unspecified, when the page does not lie in an open file or fewer than 8192
// bytes could be read (past the end, a short last page, a read error).
// Safe to call from several threads on the same FileSet (pread only).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/file_set.h"
#include "storage/page.h"

namespace kelvaro {

bool ReadPage(const FileSet& files, int32_t page, PageBuffer& buffer);

// Pages read ahead at a time by PageReadAhead: 64 pages, 512 KB.
inline constexpr size_t kReadAheadPages = 64;

// PageReadAhead: the pages of an ascending page list, read in runs.
//
// Fetch(page) gives the page as ReadPage would (torn-page bits restored), or
// null exactly when ReadPage would fail for it. When the page is not yet in
// the buffer, it and the pages that follow it in the list as consecutive
// global pages of the same file, up to `maxPages` in all, are read with one
// positional read. Of a short read (end of file, read error) the pages read
// in full are kept; the first page not read in full is read again when it is
// fetched itself, in a run of its own, so each page fails or succeeds as it
// would alone. A page that is not in the list is read alone. The buffer
// holds at most `maxPages` pages (512 KB by default) and is allocated at the
// first read, no larger than the list needs. The list must outlive the
// reader. Not thread-safe.
class PageReadAhead {
 public:
  PageReadAhead(const FileSet& files, const std::vector<int32_t>& pages, size_t maxPages = kReadAheadPages);

  const PageBuffer* Fetch(int32_t page);
  // Goes on with another list (which must outlive the reader), keeping the
  // buffer's memory; nothing read before is given again.
  void Rebind(const std::vector<int32_t>& pages);

 private:
  // Reads the run of the list that starts at `page`; false when `page`
  // itself could not be read in full.
  bool ReadRun(int32_t page);

  const FileSet& files_;
  const std::vector<int32_t>* pages_;
  size_t maxPages_;
  std::vector<PageBuffer> buffer_;
  int32_t first_ = 0;  // global page of buffer_[0]
  size_t valid_ = 0;   // pages read in full from first_ on
};

}  // namespace kelvaro
