// kelvaro-cli dropped --name NAME [--early EARLY_PRIMARY [--early EARLY_SECONDARY...]]
//                     [--format csv|tsv] [--version V] PRIMARY [SECONDARY...]
//
// Reads a table that was dropped from the database in PRIMARY (and its
// secondary files) and writes its rows to stdout as `rows` writes them. The
// table is found by name, letter case ignored. With --early (the files of
// an early copy of the database that still held the table) the structure
// and page keys come from that copy's catalog and the pages from PRIMARY;
// without it they come from the table's deleted catalog rows, searched in
// the system tables' pages of PRIMARY (recovery/dropped_table.h).
// The route taken (or why the deleted catalog rows were not enough) goes to
// stderr with the row count; no route, or a page that could not be read,
// gives exit status 1.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/rows_end.h"
#include "recovery/dropped_table.h"
#include "recovery/row_output.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

namespace {

struct DroppedOptions {
  MountOptions mount;
  std::string name;
  std::vector<std::string> early;
  std::string format = "csv";
};

void RunDropped(const DroppedOptions& options, CliContext& context) {
  RowFormat format = RowFormat::kCsv;
  if (!ParseRowFormat(options.format, format)) {
    std::fprintf(stderr, "dropped: --format must be csv or tsv\n");
    context.exitCode = 1;
    return;
  }
  // The early copy's structure is taken first: the files read last stay mounted.
  DroppedPlan early;
  if (!options.early.empty()) {
    MountOptions earlyMount = options.mount;
    earlyMount.files = options.early;
    CliCatalog earlyCatalog;
    if (!ScanCatalogFromOptions(earlyMount, context, earlyCatalog)) return;
    early = PlanFromEarlyCatalog(options.name, context.shared.SqlVersion, context.store);
  }
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  context.deleted.NoRowLimit = true;
  context.shared.CommandContext = CommandKind::kKeepStructure;
  context.shared.RecoveryMode = GridContent::kDroppedTable;

  DroppedPlan chosen;
  if (!options.early.empty()) {
    // The early copy is trusted over deleted rows: a file holds stale
    // copies of catalog rows of tables long gone, under the same name too.
    if (!early.ok) {
      std::fprintf(stderr, "dropped: %s\n", early.failure.c_str());
      context.exitCode = 1;
      return;
    }
    chosen = std::move(early);
    std::fprintf(stderr, "dropped: %s (object %d) with the structure of the early file\n", options.name.c_str(),
                 int(chosen.objectId));
  } else {
    // The system-table searches report no damage of their own: they look
    // through free space where most bytes are no record.
    const TableRowsContext search{context.files, context.shared, context.skip, context.trace,
                                  context.text,  context.tables, context.host, nullptr};
    chosen = PlanFromDeletedCatalog(options.name, search, context.store, context.deleted, context.run);
    if (!chosen.ok) {
      std::fprintf(stderr, "dropped: the deleted catalog rows do not give %s: %s\n", options.name.c_str(),
                   chosen.failure.c_str());
      std::fprintf(stderr, "dropped: give --early with the files of an early copy that still holds the table\n");
      context.exitCode = 1;
      return;
    }
    std::fprintf(stderr, "dropped: %s (object %d) from its deleted catalog rows\n", options.name.c_str(),
                 int(chosen.objectId));
  }

  OutputBuffer output(STDOUT_FILENO);
  RowTextSink sink(format, output);
  sink.WriteHeader(chosen.plan.columns);
  const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                              context.text,  context.tables, context.host, &context.damage};
  context.columns = chosen.plan.columns;
  context.shape = chosen.plan.shape;
  context.shared.LastTableKey = chosen.plan.lastTableKey;
  const TableReadTotals totals = ReadTableRows(chosen.plan, PageRunOptions{}, rows, sink, context.run);
  FinishRowsOutput("dropped", output, sink, totals, context);
}

}  // namespace

void AddDroppedCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<DroppedOptions>();
  CLI::App* command =
      app.add_subcommand("dropped", "write the rows of a dropped table, found by name in deleted catalog rows "
                                    "or in an early copy of the database");
  command->add_option("--name", options->name, "the dropped table's name (letter case ignored)")->required();
  // One file per occurrence (or a comma-separated list), so that the files
  // read from stay positional: --early EARLY.mdf --early EARLY2.ndf DATA.mdf.
  command
      ->add_option("--early", options->early,
                   "a file of an early copy that still holds the table: its primary file first, then its "
                   "secondary files (repeat the option or separate with commas)")
      ->expected(1)
      ->delimiter(',');
  command->add_option("--format", options->format, "csv (default) or tsv")->check(CLI::IsMember({"csv", "tsv"}));
  AddMountOptions(*command, options->mount);
  command->callback([options, &context] { RunDropped(*options, context); });
}

}  // namespace kelvaro::cli
