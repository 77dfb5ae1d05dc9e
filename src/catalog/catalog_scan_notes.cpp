/*
 * Turns each system table load of a scan result into note texts, in the order the tables were
 * read: a failed page first, then each chained page, then a known-layout fallback.
 */
#include "catalog/catalog_scan_notes.h"

namespace kelvaro {

std::vector<std::string> CatalogScanNotes(const CatalogScanResult& result) {
  std::vector<std::string> notes;
  for (const CatalogTableLoad& table : result.tables) {
    const std::string prefix = "system table " + std::to_string(table.objectId) + ": ";
    // A negative failedPageIndex means the run read every page. The index is printed as stored,
    // next to the number of selected pages.
    if (table.failedPageIndex >= 0) {
      notes.push_back(prefix + "page " + std::to_string(table.failedPageIndex) + " of " +
                      std::to_string(table.pages) + " could not be read");
    }
    for (int32_t page : table.chainedPages) {
      notes.push_back(prefix + "page " + std::to_string(page) +
                      " taken through the page chain (its header names another object)");
    }
    if (table.knownLayout) {
      notes.push_back(prefix + "its column rows do not give its known layout; read with that layout");
    }
  }
  return notes;
}

}  // namespace kelvaro
