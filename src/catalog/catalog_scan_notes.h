#pragma once
// What a catalog scan had to work around, as one text per fact, for the
// front ends to show (kelvaro-cli prints each after "note: " on stderr, the
// window beside the row count):
//   system table 34: page 2 of 5 could not be read
//   system table 34: page 114 taken through the page chain (its header names another object)
//   system table 7: its column rows do not give its known layout; read with that layout
// In the order of the scan's tables; an intact file gives none.

#include <string>
#include <vector>

#include "catalog/catalog_scan.h"

namespace kelvaro {

std::vector<std::string> CatalogScanNotes(const CatalogScanResult& result);

}  // namespace kelvaro
