#pragma once
// The page directory: a short summary of every page header of the mounted
// file set, indexed by global page number, filled while the set is mounted.
//
// An entry is written only when its page is read in full during a mount, so
// the entries of pages that could not be read keep what they held before
// (zero at first). The directory grows to hold every page of the set.
// Byte layout of the header fields: docs/formats/page-header.md.

#include <cstdint>
#include <vector>

#include "storage/page_checks.h"

namespace kelvaro {

struct PageDirectoryEntry {
  uint8_t headerVersion = 0;  // header byte 0
  uint8_t pageType = 0;       // header byte 1 (1 data, 11 PFS, ...)
  PageCheck check = PageCheck::kNone;  // checksum / torn bits of the page as stored (mount)
  uint8_t pfsMarked = 0;      // 1 once a PFS page gave `allocated` (a page no PFS covers keeps 0)
  int32_t objectId = 0;       // bytes 24..27: object id (2000) or allocation-unit object part
  int32_t pageid = 0;         // bytes 32..35: the page's number inside its file
  int16_t fileId = 0;         // bytes 36..37: the file number the page claims
  uint16_t slotcn = 0;        // bytes 22..23: number of slots
  uint16_t indexId = 0;       // bytes 6..7: allocation-unit index part
  uint8_t allocated = 0;      // from the PFS byte (bit 6), not the header
  uint8_t typeFlags = 0;      // header byte 2
};

static_assert(sizeof(PageDirectoryEntry) == 20, "a directory entry takes 20 bytes per page");

// Growable: MountFileSet sizes it to the set's TotalPages.
using PageDirectory = std::vector<PageDirectoryEntry>;

// Copies the header fields of one full page (8192 bytes at `page`) into
// `entry`: every field but `allocated` and `pfsMarked`, which only PFS pages write, and
// `check`, which the mount sets (CheckPage).
void ReadDirectoryEntry(const uint8_t* page, PageDirectoryEntry& entry);

// How many entries of a directory hold each verification state.
struct PageCheckCounts {
  int64_t verified = 0;      // kChecksumVerified
  int64_t failed = 0;        // kChecksumFailed
  int64_t tornBitsHeld = 0;  // kTornBitsHeld
  int64_t torn = 0;          // kTorn
  int64_t neither = 0;       // kNone
};

PageCheckCounts CountPageChecks(const PageDirectory& directory);

}  // namespace kelvaro
