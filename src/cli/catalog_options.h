#pragma once
// The catalog of a file set for the commands that need it (tables,
// columns): CliCatalog holds the result of one catalog scan (the records
// it fills are the context's), and
// ScanCatalogFromOptions runs the scan on the files and version of the
// shared mount options. On failure the message is already on stderr and
// context.exitCode is 1.

#include <memory>

#include "catalog/catalog_scan.h"
#include "catalog/catalog_store.h"
#include "cli/cli_context.h"
#include "cli/mount_options.h"
#include "common/codepage.h"
#include "common/trace_log.h"

namespace kelvaro::cli {

struct CliCatalog {
  CatalogScanResult result;
};

bool ScanCatalogFromOptions(const MountOptions& options, CliContext& context, CliCatalog& catalog);

}  // namespace kelvaro::cli
