#include "cli/catalog_options.h"

#include <cstdio>

namespace kelvaro::cli {

bool ScanCatalogFromOptions(const MountOptions& options, CliContext& context, CliCatalog& catalog) {
  CatalogScanRequest request;
  request.primaryPath = options.files.front();
  request.secondaryPaths.assign(options.files.begin() + 1, options.files.end());
  request.pages.skipFreePages = options.readPfsAllocation;
  request.forcedVersion = ForcedVersion(options);
  // The bad-page option applies to the catalog scan as to the table read.
  context.skip.skipBadPages = options.skipBadPages;
  const CatalogScanContext scan{context.files, context.versionChoice, context.shared,   context.store,
                                context.columns, context.shape,       context.run,      context.skip,
                                context.tables, context.text,       context.trace,    context.host,
                                nullptr,        &context.damage};
  catalog.result = CatalogScan(request, scan);
  context.host.EndProgress();
  if (catalog.result.status != CatalogScanStatus::kMountFailed) WarnVersionOverride(options, context.files);
  if (catalog.result.status != CatalogScanStatus::kComplete) {
    context.exitCode = 1;
    return false;
  }
  for (const CatalogTableLoad& table : catalog.result.tables) {
    if (table.failedPageIndex >= 0) {
      std::fprintf(stderr, "note: system table %d: page %d of %d could not be read\n", int(table.objectId),
                   int(table.failedPageIndex), int(table.pages));
    }
    for (int32_t page : table.chainedPages) {
      std::fprintf(stderr, "note: system table %d: page %d taken through the page chain (its header names another object)\n",
                   int(table.objectId), int(page));
    }
    if (table.knownLayout) {
      std::fprintf(stderr, "note: system table %d: its column rows do not give its known layout; read with that layout\n",
                   int(table.objectId));
    }
  }
  return true;
}

}  // namespace kelvaro::cli
