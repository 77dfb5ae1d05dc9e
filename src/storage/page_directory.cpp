/*
 * Fills one directory entry from fixed offsets of a page header, and counts how many entries of a
 * directory hold each verification state. The check, allocated and pfsMarked fields are left for
 * the mount and the PFS parser.
 */
#include "storage/page_directory.h"

#include "common/bytes.h"

namespace kelvaro {

// The highest read ends at byte 37, so `page` must hold at least 38 bytes.
void ReadDirectoryEntry(const uint8_t* page, PageDirectoryEntry& entry) {
  entry.headerVersion = page[0];
  entry.pageType = page[1];
  entry.typeFlags = page[2];
  entry.indexId = LoadU16(page + 6);
  entry.slotcn = LoadU16(page + 22);
  entry.objectId = LoadI32(page + 24);
  entry.pageid = LoadI32(page + 32);
  entry.fileId = LoadI16(page + 36);
}

PageCheckCounts CountPageChecks(const PageDirectory& directory) {
  PageCheckCounts counts;
  for (const PageDirectoryEntry& entry : directory) {
    switch (entry.check) {
      case PageCheck::kChecksumVerified: ++counts.verified; break;
      case PageCheck::kChecksumFailed: ++counts.failed; break;
      case PageCheck::kTornBitsHeld: ++counts.tornBitsHeld; break;
      case PageCheck::kTorn: ++counts.torn; break;
      case PageCheck::kNone: ++counts.neither; break;
    }
  }
  return counts;
}

}  // namespace kelvaro
