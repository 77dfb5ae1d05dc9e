#pragma once
// The window's expert options on the command line, parsed in one place:
//   --skip-free-pages          "free pages not counted": pages the PFS marks
//                              unallocated are not read (catalog scan and
//                              table read); every table command.
//   --skip-bad-pages           pages whose checksum fails or that were torn
//                              give no rows (catalog scan and table read;
//                              reported as skipped pages); every table
//                              command. Without it their rows are read and
//                              counted in the damage summary.
//   --given-id OBJECT[:INDEX]  "given id": read the pages of this header
//                              object id (2000) or allocation unit parts
//                              (2005/2008; INDEX 0 when left out) instead of
//                              the table's own; rows.
//   --start-page-index N       "start from a given page": each page run of
//                              the table read starts at index N of its page
//                              list (0 is the first page; not a page number);
//                              rows.
//   --after-page N             ">pageid": pages numbered N and below give no
//                              rows; rows.
//   --skip-pages LIST          "jump pageid": the pages of LIST (page
//                              numbers, "77,1203") give no rows; rows.
// Page numbers are those of the file set (in a single file, the page number
// in the file). The table-read options apply to the table read only, never
// to the catalog scan before it. Bad values are refused by the parser (a
// message and exit status 1) before any file is opened.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "catalog/page_runs.h"
#include "cli/mount_options.h"
#include "record/page_parser.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

// Declares --skip-free-pages, which sets options.readPfsAllocation (the
// mount reads the PFS pages and the page selection leaves the free ones out).
void AddFreePagesOption(CLI::App& command, MountOptions& options);

// Declares --skip-bad-pages, which sets options.skipBadPages (the catalog
// scan and the table read leave out the pages whose check failed).
void AddBadPagesOption(CLI::App& command, MountOptions& options);

// The options of the table read, as given.
struct TableReadOptions {
  std::string givenId;                     // "OBJECT" or "OBJECT:INDEX", empty when not given
  std::optional<int32_t> startPageIndex;
  std::optional<int32_t> afterPage;
  std::string skipPages;                   // "77,1203", empty when not given
};

// Declares --given-id, --start-page-index, --after-page and --skip-pages.
void AddTableReadOptions(CLI::App& command, TableReadOptions& options);

// The core's forms of them, as the window fills them from its controls.
PageRunOptions PageRunOptionsOf(const TableReadOptions& options, const MountOptions& mount);
PageSkipOptions PageSkipOptionsOf(const TableReadOptions& options);
// Sets givenObjectPart/givenIndexPart of `request` when --given-id was given.
void ApplyGivenId(const TableReadOptions& options, TableReadPlanRequest& request);

}  // namespace kelvaro::cli
