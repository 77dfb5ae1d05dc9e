#include "catalog/page_chain.h"

#include <algorithm>
#include <set>

#include "common/bytes.h"
#include "storage/page_reader.h"

namespace kelvaro {
namespace {

constexpr uint8_t kDataPage = 1;
constexpr uint8_t kCatalogTypeFlags2008 = 4;

struct PageLink {
  uint32_t page = 0;
  uint16_t file = 0;
  bool operator==(const PageLink&) const = default;
};

struct ChainHeader {
  PageLink self;
  PageLink previous;
  PageLink next;
  uint8_t pageType = 0;
  uint8_t typeFlags = 0;
  uint8_t level = 0;
  uint16_t indexId = 0;
  int32_t objectId = 0;
};

bool ReadChainHeader(const FileSet& files, int32_t page, ChainHeader& header) {
  PageBuffer buffer;
  if (!ReadPage(files, page, buffer)) return false;
  // The header's 96 bytes lie inside the full page buffer.
  const uint8_t* p = buffer.data();
  header.pageType = p[1];
  header.typeFlags = p[2];
  header.level = p[3];
  header.indexId = LoadU16(p + 6);
  header.previous = {LoadU32(p + 8), LoadU16(p + 12)};
  header.next = {LoadU32(p + 16), LoadU16(p + 20)};
  header.objectId = LoadI32(p + 24);
  header.self = {LoadU32(p + 32), LoadU16(p + 36)};
  return true;
}

// The global page that the directory says claims to be `link`; -1 when none.
// The global page a header link names: page P of a file sits at that file's
// base + P, so each file of the set is asked once, not the whole directory.
int32_t GlobalPageOf(const FileSet& files, const PageLink& link) {
  if (link.page == 0 && link.file == 0) return -1;
  const int64_t total = static_cast<int64_t>(files.directory.size());
  const size_t fileCount = files.PageBases.size() + 1;
  for (size_t f = 0; f < fileCount; ++f) {
    const int64_t base = f == 0 ? 0 : files.PageBases[f - 1];
    const int64_t end = f + 1 < fileCount ? int64_t(files.PageBases[f]) : total;
    const int64_t g = base + int64_t(link.page);
    if (g >= end || g >= total) continue;
    const PageDirectoryEntry& e = files.directory[static_cast<size_t>(g)];
    if (static_cast<uint32_t>(e.pageid) == link.page && static_cast<uint16_t>(e.fileId) == link.file) {
      return static_cast<int32_t>(g);
    }
  }
  return -1;
}

int MismatchedFields(const ChainHeader& h, const CatalogPageMatch& match) {
  int mismatched = 0;
  if (h.pageType != kDataPage) ++mismatched;
  if (h.objectId != match.objectId) ++mismatched;
  if (match.byAllocationUnit) {
    if (h.indexId != static_cast<uint16_t>(match.indexPart)) ++mismatched;
    if (match.version == SqlVersion::k2008 && h.typeFlags != kCatalogTypeFlags2008) ++mismatched;
  }
  return mismatched;
}

}  // namespace

std::vector<int32_t> AddChainedPages(const FileSet& files, const CatalogPageMatch& match, std::vector<int32_t>& pages) {
  std::vector<int32_t> added;
  std::set<int32_t> taken(pages.begin(), pages.end());
  std::vector<int32_t> todo(pages.begin(), pages.end());
  while (!todo.empty()) {
    const int32_t page = todo.back();
    todo.pop_back();
    ChainHeader h;
    if (!ReadChainHeader(files, page, h)) continue;
    for (const bool forward : {false, true}) {
      const int32_t neighbour = GlobalPageOf(files, forward ? h.next : h.previous);
      if (neighbour < 0 || taken.count(neighbour) != 0) continue;
      ChainHeader n;
      if (!ReadChainHeader(files, neighbour, n)) continue;
      // The neighbour must name this page back, and lack only one field.
      if (!((forward ? n.previous : n.next) == h.self)) continue;
      if (n.level != 0 || MismatchedFields(n, match) != 1) continue;
      taken.insert(neighbour);
      added.push_back(neighbour);
      todo.push_back(neighbour);
    }
  }
  if (!added.empty()) {
    pages.assign(taken.begin(), taken.end());
    std::sort(added.begin(), added.end());
  }
  return added;
}

}  // namespace kelvaro
