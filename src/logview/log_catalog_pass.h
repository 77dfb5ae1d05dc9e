#pragma once
// The log viewer's catalog pass: the catalog scan of the data files the way
// the log viewer runs it.
//
// It differs from the main window's "2 tables" in three ways: the primary
// file's version word sets the version directly (515/539: 2000, 611: 2005,
// 643/655/661: 2008; page 9 unreadable: 539; any other word leaves the
// version as it was, and with none set before no system table is read), the
// mount marks no free pages (no PFS step), and the page runs use none of the
// expert options (no free-page test, always from the first page, no page
// skips). `context.skip` is ignored: the pass reads with no page skips.

#include <string>
#include <vector>

#include "catalog/catalog_scan.h"

namespace kelvaro {

CatalogScanResult LogViewerCatalogPass(const std::string& primaryPath, const std::vector<std::string>& secondaryPaths,
                                       const CatalogScanContext& context);

}  // namespace kelvaro
