// kelvaro-cli rows (--table NAME | --id N) [--partition K] [--format csv|tsv]
//                  [--limit N] [--version V] PRIMARY [SECONDARY...]
//                  [--skip-free-pages] [--skip-bad-pages] [--given-id OBJECT[:INDEX]]
//                  [--start-page-index N] [--after-page N] [--skip-pages LIST] [--lob]
//                  [--structure-from EARLY_PRIMARY [--structure-from EARLY_SECONDARY...]]
//                  [--jobs N]
//
// Runs the catalog scan, finds the table (by name: exact, case-sensitive, the
// last equal entry wins; or by object id) and writes every row of it, in page
// order, to stdout: a header line of column names, then one line per row in
// the decoder's texts (csv: RFC 4180, NULL as an empty field; tsv: the grid's
// texts with COPY escapes). Rows go straight from the page parser to one
// large output buffer; with --jobs N (default: the number of cores) above 1
// the pages are parsed on N threads in runs and written in page order, the
// same bytes as --jobs 1 (not with --limit or --lob, which read on one
// thread). --partition K reads the K-th partition-list entry
// alone; --limit N writes the first N rows. Progress and messages go to
// stderr; a table that is not in the catalog, is not a table, or whose
// descriptors are refused gives exit status 1, and so does a page that could
// not be read or output that could not be written. The expert options
// (expert_options.h) choose and skip the pages of the table read as the
// window's do; only --skip-free-pages and --skip-bad-pages also apply to the
// catalog scan. With --lob every cell that holds a large-value pointer
// carries the value itself (recovery/lob_cells.h); a value that cannot be
// fetched keeps the pointer and is named in the damage report.
// --structure-from reads a file whose catalog is too damaged to scan: the
// table (--table, letter case ignored) is described by the catalog of an
// early copy, and its pages are found in the damaged files by their header
// ids alone.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "catalog/catalog_lookups.h"
#include "record/system_schemas.h"
#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/rows_end.h"
#include "cli/expert_options.h"
#include "cli/jobs_option.h"
#include "cli/table_lookup.h"
#include "recovery/dropped_table.h"
#include "recovery/lob_cells.h"
#include "recovery/row_output.h"
#include "recovery/table_read_runs.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

namespace {

struct RowsOptions {
  MountOptions mount;
  std::string table;
  std::optional<int32_t> id;
  std::optional<int> partition;
  std::string format = "csv";
  std::optional<int64_t> limit;
  TableReadOptions pages;
  bool lob = false;
  int jobs = DefaultJobs();
  // The files of an early copy whose catalog describes the table, when the
  // files read from have no usable catalog of their own.
  std::vector<std::string> structureFrom;
};

// Advanced recovery: the table's structure and page keys from the early
// copy's catalog (found by name, letter case ignored), the pages from the
// damaged files, mounted afresh (their page directory built from their own
// page headers only, no catalog scan), read as the early copy's version.
void RunRowsWithEarlyStructure(const RowsOptions& options, RowFormat format, CliContext& context) {
  MountOptions earlyMount = options.mount;
  earlyMount.files = options.structureFrom;
  CliCatalog early;
  if (!ScanCatalogFromOptions(earlyMount, context, early)) return;
  const SqlVersion version = context.shared.SqlVersion;
  const DroppedPlan structure = PlanFromEarlyCatalog(options.table, version, context.store);
  if (!structure.ok) {
    std::fprintf(stderr, "rows: %s\n", structure.failure.c_str());
    context.exitCode = 1;
    return;
  }
  MountOptions damaged = options.mount;
  if (damaged.version.empty()) damaged.version = std::string(SqlVersionText(version)).substr(3);
  if (!MountFromOptions(damaged, context)) return;
  context.shared.CatalogMode = false;
  context.shared.CommandContext = CommandKind::kKeepStructure;
  context.run.stepName = options.table;
  context.columns = structure.plan.columns;
  context.shape = structure.plan.shape;
  OutputBuffer output(STDOUT_FILENO);
  RowTextSink sink(format, output, options.limit.value_or(-1));
  sink.WriteHeader(structure.plan.columns);
  const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                              context.text,  context.tables, context.host, &context.damage};
  const TableReadTotals totals = ReadTableRows(structure.plan, PageRunOptions{}, rows, sink, context.run);
  output.Flush();
  context.host.EndProgress();
  if (!context.quiet) {
    std::fprintf(stderr, "%lld rows from %d of %d pages, with the structure of the early file\n",
               static_cast<long long>(sink.rowsWritten()), int(totals.pagesParsed), int(totals.pages));
  }
  if (totals.failedPages > 0 || output.failed()) context.exitCode = 1;
}

void RunRows(const RowsOptions& options, CliContext& context) {
  RowFormat format = RowFormat::kCsv;
  if (!ParseRowFormat(options.format, format)) {
    std::fprintf(stderr, "rows: --format must be csv or tsv\n");
    context.exitCode = 1;
    return;
  }
  if (!options.structureFrom.empty()) {
    RunRowsWithEarlyStructure(options, format, context);
    return;
  }
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  const std::optional<FoundTable> table = FindTable(context.store, context.shared.SqlVersion, options.table, options.id);
  if (!table.has_value()) {
    context.exitCode = 1;
    return;
  }

  TableReadPlanRequest request;
  request.objectId = table->id;
  request.objectType = table->type;
  request.partition = options.partition;
  ApplyGivenId(options.pages, request);
  const TableReadPlan plan = PlanTableRead(request, context.shared.SqlVersion, context.store);
  if (!ReportPlanFailure(plan, *table, context)) return;
  WriteColumnNotes(context, *table, plan.columns);
  WriteUndecodedColumnNotes(context, *table, plan.columns);
  WriteCollationNotes(context, *table, plan.columns);

  context.run.stepName = table->name;
  OutputBuffer output(STDOUT_FILENO);
  RowTextSink sink(format, output, options.limit.value_or(-1));
  sink.WriteHeader(plan.columns);
  TableReadTotals totals;
  if (!options.limit.has_value() || *options.limit > 0) {
    // Stop after the page that reaches the limit: a run stops once its rows
    // pass its limit, so limit - 1.
    const int64_t runLimit = options.limit.has_value() ? *options.limit - 1 : kNoRowLimit;
    const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                                context.text,  context.tables, context.host, &context.damage};
    // The skip options take effect after the catalog scan, for the table's pages alone.
    context.skip = PageSkipOptionsOf(options.pages);
    context.skip.skipBadPages = options.mount.skipBadPages;
    const PageRunOptions pages = PageRunOptionsOf(options.pages, options.mount);
    if (options.lob) {
      LobFetchContext fetch{context.files, context.shared, &context.trace, &context.damage};
      LobCellSink lobSink(sink, fetch, context.text);
      lobSink.SetPassWhile([&sink] { return sink.full(); });  // rows past --limit are not written
      totals = ReadTableRows(plan, pages, rows, lobSink, context.run, runLimit);
    } else if (options.jobs > 1 && !options.limit.has_value()) {
      totals = ReadTableRowsInRuns(
          plan, pages, rows, [&] { return std::make_unique<TextRunRows>(format, sink); }, context.run, options.jobs);
    } else {
      totals = ReadTableRows(plan, pages, rows, sink, context.run, runLimit);
    }
  }
  // A whole read (no limit, partition or page option) is checked against the
  // rows the catalog keeps.
  const bool whole = !options.limit.has_value() && !options.partition.has_value() &&
                     options.pages.givenId.empty() && !options.pages.startPageIndex.has_value() &&
                     !options.pages.afterPage.has_value() && options.pages.skipPages.empty();
  if (whole) ReportMissingRows(plan, *table, totals, context);
  FinishRowsOutput("rows", output, sink, totals, context);
}

}  // namespace

void AddRowsCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<RowsOptions>();
  CLI::App* command = app.add_subcommand("rows", "run the catalog scan and write every row of a table");
  AddTableOptions(*command, options->table, options->id, context, [options, &context] {
    options->mount.jobs = options->jobs;
    RunRows(*options, context);
  });
  command->add_option("--partition", options->partition, "read only the K-th partition-list entry (from 1)")
      ->check(CLI::PositiveNumber);
  command->add_option("--format", options->format, "csv (default) or tsv")->check(CLI::IsMember({"csv", "tsv"}));
  command->add_option("--limit", options->limit, "write at most N rows")->check(CLI::NonNegativeNumber);
  command
      ->add_option("--structure-from", options->structureFrom,
                   "read the table with the structure of this early copy's catalog (its primary file, then its "
                   "secondary files; repeat the option or separate with commas): the files read need no catalog")
      ->expected(1)
      ->delimiter(',');
  command->add_flag("--lob", options->lob, "write the large values themselves instead of their pointers");
  AddJobsOption(*command, options->jobs);
  AddMountOptions(*command, options->mount);
  AddFreePagesOption(*command, options->mount);
  AddBadPagesOption(*command, options->mount);
  AddTableReadOptions(*command, options->pages);
}

}  // namespace kelvaro::cli
