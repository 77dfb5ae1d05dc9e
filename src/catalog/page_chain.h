#pragma once
// Catalog pages whose header a damaged byte changed, found again through the
// page chain.
//
// The catalog scan selects a system table's pages by the header fields that
// name the table (page type, object id, index id and, under 2008, the type
// flags). One changed byte in one of them drops the page, and with it every
// object or column row it holds. The leaf pages of a system table are
// chained (previous page at header offset 8, next page at 16: a 4-byte page
// number and a 2-byte file id), so a dropped page is still named by its
// neighbours. AddChainedPages takes such a page back when
//  - a selected page names it as its previous or next page, and it names
//    that page back (its own links are intact when its damage lies in the
//    fields that name the table);
//  - its header names the table in every field but one, and says level 0.
// An intact file gives no such page.

#include <cstdint>
#include <vector>

#include "common/sql_version.h"
#include "storage/file_set.h"

namespace kelvaro {

// What the selection of a system table's pages compared.
struct CatalogPageMatch {
  SqlVersion version = SqlVersion::kUnknown;
  int32_t objectId = 0;        // the object id or allocation-unit object part
  bool byAllocationUnit = false;
  int16_t indexPart = 0;       // compared when byAllocationUnit
};

// Adds to `pages` (global page numbers, ascending) the pages found through
// the chain, keeps the list ascending, and returns the pages it added.
std::vector<int32_t> AddChainedPages(const FileSet& files, const CatalogPageMatch& match, std::vector<int32_t>& pages);

}  // namespace kelvaro
