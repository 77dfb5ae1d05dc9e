#include "logview/log_catalog_pass.h"

namespace kelvaro {

CatalogScanResult LogViewerCatalogPass(const std::string& primaryPath, const std::vector<std::string>& secondaryPaths,
                                       const CatalogScanContext& context) {
  CatalogScanRequest request;
  request.primaryPath = primaryPath;
  request.secondaryPaths = secondaryPaths;
  // No free-page test, no start page, no forced version: the version word
  // moves the version from what it was (DetectVersion leaves it on an
  // unknown word).
  request.pages = PageRunOptions{};
  const PageSkipOptions noSkips{};
  context.versionChoice = context.shared.SqlVersion;
  const CatalogScanContext pass{context.files, context.versionChoice, context.shared, context.store,
                                context.columns, context.shape, context.run, noSkips, context.messages,
                                context.text, context.trace, context.host, context.gridRows, context.damage};
  return CatalogScan(request, pass);
}

}  // namespace kelvaro
