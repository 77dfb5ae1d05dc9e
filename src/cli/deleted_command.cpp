// kelvaro-cli deleted (--table NAME | --id N) [--mode restricted|easy|signature]
//                     [--format csv|tsv] [--with-location] [--jobs N] [--version V]
//                     PRIMARY [SECONDARY...]
//
// Runs the catalog scan, finds the table as `rows` does and writes the rows
// that were deleted from it and still lie in its pages, whole table, in page
// order: a header line, then one line per row in the forms of `rows`.
// --mode answers the search-mode question: restricted (default when the
// table's pages hold live or ghost records: a free-space record must start
// with one of their headers), easy (that or the signature test), signature
// (the table's shape alone; used anyway when no record header was found).
// --with-location puts three columns before the table's: the page number,
// the byte offset of the record in the page, and where it was found
// (`ghost`: a slot record marked deleted; `free`: free space between the
// records of an allocated page; `unallocated`: a page the allocation map
// marks free). The count of rows, pages and the mode go to stderr; a page
// that could not be read gives exit status 1. With --jobs N (default: the
// number of cores) above 1 both passes of the search parse the pages on N
// threads; the output, the summary and the exit status are those of
// --jobs 1.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/expert_options.h"
#include "cli/jobs_option.h"
#include "cli/table_lookup.h"
#include "record/column_types.h"
#include "recovery/deleted_rows.h"
#include "recovery/deleted_rows_runs.h"
#include "recovery/row_output.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

namespace {

struct DeletedOptions {
  MountOptions mount;
  std::string table;
  std::optional<int32_t> id;
  std::string mode;
  std::string format = "csv";
  bool withLocation = false;
  int jobs = DefaultJobs();
};

// The table's rows with the three location columns in front.
class LocatedRowSink final : public RowSink {
 public:
  LocatedRowSink(RowTextSink& out, const ColumnDescriptors& columns) : out_(out) {
    ColumnDescriptor page;
    page.name = "page";
    page.xtype = kTypeInt;
    page.length = 4;
    ColumnDescriptor offset = page;
    offset.name = "offset";
    ColumnDescriptor found;
    found.name = "found";
    found.xtype = kTypeVarChar;
    columns_ = {page, offset, found};
    columns_.insert(columns_.end(), columns.begin(), columns.end());
    values_.resize(columns_.size());
  }
  const ColumnDescriptors& columns() const { return columns_; }
  void Note(const DeletedRowLocation& where) { where_ = where; }

  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override {
    out_.StoreCatalogRow(objectId, columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    (void)columns;
    values_[0] = std::to_string(where_.page);
    values_[1] = std::to_string(where_.offset);
    values_[2] = std::string(DeletedRowPlaceText(where_.place));
    for (size_t i = 0; i < values.size() && i + 3 < values_.size(); ++i) values_[i + 3] = values[i];
    out_.AppendGridRow(columns_, values_);
  }

 private:
  RowTextSink& out_;
  ColumnDescriptors columns_;
  RowValues values_;
  DeletedRowLocation where_;
};

std::optional<DeletedScanMode> ModeOf(const std::string& text) {
  if (text == "restricted") return DeletedScanMode::kRestricted;
  if (text == "easy") return DeletedScanMode::kEasy;
  if (text == "signature") return DeletedScanMode::kSignature;
  return std::nullopt;
}

std::string_view ModeText(DeletedScanMode mode) {
  switch (mode) {
    case DeletedScanMode::kRestricted:
      return "restricted";
    case DeletedScanMode::kEasy:
      return "easy";
    case DeletedScanMode::kSignature:
      return "signature";
    case DeletedScanMode::kCollectHeaders:
      break;
  }
  return "signature";
}

void RunDeleted(const DeletedOptions& options, CliContext& context) {
  RowFormat format = RowFormat::kCsv;
  if (!ParseRowFormat(options.format, format)) {
    std::fprintf(stderr, "deleted: --format must be csv or tsv\n");
    context.exitCode = 1;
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
  const TableReadPlan plan = PlanTableRead(request, context.shared.SqlVersion, context.store);
  if (!ReportPlanFailure(plan, *table, context)) return;
  context.run.stepName = table->name;
  WriteColumnNotes(context, *table, plan.columns);
  WriteUndecodedColumnNotes(context, *table, plan.columns);
  WriteCollationNotes(context, *table, plan.columns);

  OutputBuffer output(STDOUT_FILENO);
  RowTextSink text(format, output);
  LocatedRowSink located(text, plan.columns);
  RowSink* sink = &text;
  std::function<void(const DeletedRowLocation&)> note;
  if (options.withLocation) {
    sink = &located;
    note = [&located](const DeletedRowLocation& where) { located.Note(where); };
    text.WriteHeader(located.columns());
  } else {
    text.WriteHeader(plan.columns);
  }
  const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                              context.text,  context.tables, context.host, &context.damage};
  const DeletedTableTotals totals =
      options.jobs > 1 ? ReadDeletedTableRowsInRuns(plan, rows, *sink, context.deleted, context.run,
                                                    ModeOf(options.mode), note, options.jobs)
                       : ReadDeletedTableRows(plan, rows, *sink, context.deleted, context.run, ModeOf(options.mode), note);
  // What the grid would show afterwards: the deleted rows.
  context.shared.RecoveryMode = GridContent::kDeletedRows;
  output.Flush();
  context.host.EndProgress();
  if (output.failed()) {
    std::fprintf(stderr, "deleted: the output could not be written\n");
    context.exitCode = 1;
    return;
  }
  if (!context.quiet)
    std::fprintf(stderr, "%lld deleted rows (%lld ghost, %lld in free space) from %d pages, %s search\n",
               static_cast<long long>(text.rowsWritten()), static_cast<long long>(totals.ghostRows),
               static_cast<long long>(totals.freeRows), int(totals.pages), std::string(ModeText(totals.mode)).c_str());
  if (totals.failedPages > 0) context.exitCode = 1;
}

}  // namespace

void AddDeletedCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<DeletedOptions>();
  CLI::App* command = app.add_subcommand("deleted", "run the catalog scan and write the deleted rows of a table");
  AddTableOptions(*command, options->table, options->id, context,
                  [options, &context] {
                    options->mount.jobs = options->jobs;
                    RunDeleted(*options, context);
                  });
  command->add_option("--mode", options->mode, "restricted (default when record headers are found), easy or signature")
      ->check(CLI::IsMember({"restricted", "easy", "signature"}));
  command->add_option("--format", options->format, "csv (default) or tsv")->check(CLI::IsMember({"csv", "tsv"}));
  command->add_flag("--with-location", options->withLocation,
                    "put page, byte offset and where found (ghost, free, unallocated) before each row");
  AddJobsOption(*command, options->jobs);
  AddMountOptions(*command, options->mount);
}

}  // namespace kelvaro::cli
