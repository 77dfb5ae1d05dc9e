/*
 * Runs one catalog scan from the mount options: the first file is the primary, the rest
 * secondaries, and the scan fills the context's shared records. Any status but complete sets exit
 * status 1 and returns false; notes go to stderr unless quiet.
 */
#include "cli/catalog_options.h"

#include <cstdio>

#include "catalog/catalog_scan_notes.h"

namespace kelvaro::cli {

bool ScanCatalogFromOptions(const MountOptions& options, CliContext& context, CliCatalog& catalog) {
  CatalogScanRequest request;
  // Needs at least one file: front() and begin() + 1 assume a non-empty list.
  request.primaryPath = options.files.front();
  request.secondaryPaths.assign(options.files.begin() + 1, options.files.end());
  request.pages.skipFreePages = options.readPfsAllocation;
  request.forcedVersion = ForcedVersion(options);
  request.jobs = options.jobs;
  // The bad-page option applies to the catalog scan as to the table read.
  context.skip.skipBadPages = options.skipBadPages;
  const CatalogScanContext scan{context.files, context.versionChoice, context.shared,   context.store,
                                context.columns, context.shape,       context.run,      context.skip,
                                context.tables, context.text,       context.trace,    context.host,
                                nullptr,        &context.damage};
  catalog.result = CatalogScan(request, scan);
  context.host.EndProgress();
  // The version-override warning needs a mounted file set, so a failed mount skips it.
  if (catalog.result.status != CatalogScanStatus::kMountFailed) WarnVersionOverride(options, context.files);
  if (catalog.result.status != CatalogScanStatus::kComplete) {
    context.exitCode = 1;
    return false;
  }
  // Quiet drops only the notes; the scan still counts as a success.
  if (context.quiet) return true;
  for (const std::string& note : CatalogScanNotes(catalog.result)) std::fprintf(stderr, "note: %s\n", note.c_str());
  return true;
}

}  // namespace kelvaro::cli
