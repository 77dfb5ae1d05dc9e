// kelvaro-cli dump --out DIR [--format csv|tsv] [--version V] PRIMARY [SECONDARY...]
//                  [--skip-free-pages] [--skip-bad-pages] [--jobs N]
//
// Every user table of the database in one run: one catalog scan, then each
// table, in catalog order, written to DIR/<name>.csv (or .tsv) exactly as
// `kelvaro-cli rows --id N` writes it to stdout. The file names are the
// table names made safe for a file system and unique in DIR
// (recovery/table_file_names.h); DIR is created when missing and files of
// the same names are replaced. One progress line per table goes to stderr
// ("dump: Orders: 830 rows from 20 of 20 pages -> Orders.csv"), the damage
// summary follows at the end. --jobs N parses each table's pages on N
// threads as `rows --jobs N` does. A table that cannot be read or written is
// reported and the others are still written; any such table, and any page
// that could not be read, gives exit status 1.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/catalog_options.h"
#include "catalog/catalog_lookups.h"
#include "cli/commands.h"
#include "cli/expert_options.h"
#include "cli/jobs_option.h"
#include "cli/table_lookup.h"
#include "common/number_forms.h"
#include "recovery/row_output.h"
#include "recovery/table_read_runs.h"
#include "recovery/table_file_names.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

namespace {

struct DumpOptions {
  MountOptions mount;
  std::string out;
  std::string format = "csv";
  int jobs = DefaultJobs();
};

// Every user table in catalog order, each object id once.
std::vector<FoundTable> UserTables(const CatalogStore& store) {
  std::vector<FoundTable> tables;
  std::set<int32_t> seen;
  for (const ObjectRow& o : store.ObjectRows) {
    if (!IsUserTable(o) || !seen.insert(o.id).second) continue;
    tables.push_back(FoundTable{o.id, o.xtype, o.name});
  }
  return tables;
}

// Writes one table to `path`; false when it could not be read or written
// (the reason is on stderr).
bool DumpTable(const FoundTable& table, const std::string& path, const std::string& fileName, RowFormat format,
               const DumpOptions& options, CliContext& context) {
  TableReadPlanRequest request;
  request.objectId = table.id;
  request.objectType = table.type;
  const TableReadPlan plan = PlanTableRead(request, context.shared.SqlVersion, context.store);
  if (!ReportPlanFailure(plan, table, context)) {
    std::fprintf(stderr, "dump: %s: not written\n", table.name.c_str());
    return false;
  }
  context.run.stepName = table.name;
  WriteColumnNotes(context, table, plan.columns);
  WriteUndecodedColumnNotes(context, table, plan.columns);
  WriteCollationNotes(context, table, plan.columns);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "dump: %s: %s cannot be written\n", table.name.c_str(), path.c_str());
    return false;
  }
  TableReadTotals totals;
  bool written = true;
  {
    OutputBuffer output(fd);
    RowTextSink sink(format, output);
    sink.WriteHeader(plan.columns);
    const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                                context.text,  context.tables, context.host, &context.damage};
    const PageRunOptions pages = PageRunOptionsOf(TableReadOptions{}, options.mount);
    if (options.jobs > 1) {
      totals = ReadTableRowsInRuns(
          plan, pages, rows, [&] { return std::make_unique<TextRunRows>(format, sink); }, context.run, options.jobs);
    } else {
      totals = ReadTableRows(plan, pages, rows, sink, context.run);
    }
    written = output.Flush();
    context.host.EndProgress();
    if (!context.quiet) std::fprintf(stderr, "dump: %s: %lld rows from %d of %d pages -> %s\n", table.name.c_str(),
                 static_cast<long long>(sink.rowsWritten()), int(totals.pagesParsed), int(totals.pages),
                 fileName.c_str());
  }
  if (::close(fd) != 0) written = false;
  if (!written) std::fprintf(stderr, "dump: %s: the output could not be written\n", table.name.c_str());
  const bool missing = ReportMissingRows(plan, table, totals, context);
  return written && totals.failedPages == 0 && !missing;
}

void RunDump(const DumpOptions& options, CliContext& context) {
  RowFormat format = RowFormat::kCsv;
  ParseRowFormat(options.format, format);
  std::error_code error;
  std::filesystem::create_directories(options.out, error);
  if (!std::filesystem::is_directory(options.out, error)) {
    std::fprintf(stderr, "dump: %s is not a directory that can be written\n", options.out.c_str());
    context.exitCode = 1;
    return;
  }
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  // The skip options take effect after the catalog scan, for the tables' pages alone.
  context.skip = PageSkipOptions{};
  context.skip.skipBadPages = options.mount.skipBadPages;

  const std::vector<FoundTable> tables = UserTables(context.store);
  std::vector<std::string> names;
  for (const FoundTable& t : tables) names.push_back(t.name);
  const std::vector<std::string> files = UniqueFileNames(names, format == RowFormat::kCsv ? ".csv" : ".tsv");
  int failed = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string path = (std::filesystem::path(options.out) / files[i]).string();
    if (!DumpTable(tables[i], path, files[i], format, options, context)) ++failed;
  }
  std::fprintf(stderr, "dump: %zu of %zu tables written to %s\n", tables.size() - size_t(failed), tables.size(),
               options.out.c_str());
  if (failed > 0) context.exitCode = 1;
  // A database without a single user table is a catalog that was lost (a
  // file cut short, damaged catalog pages), not an empty database.
  if (tables.empty()) {
    std::fprintf(stderr, "dump: the catalog scan found no user table (%zu objects)\n",
                 context.store.ObjectRows.size());
    context.exitCode = 1;
  }
}

}  // namespace

void AddDumpCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* command =
      app.add_subcommand("dump", "run the catalog scan once and write every user table to a file of its own");
  command->add_option("--out", options->out, "the directory of the table files (created when missing)")
      ->required();
  command->add_option("--format", options->format, "csv (default) or tsv")->check(CLI::IsMember({"csv", "tsv"}));
  AddMountOptions(*command, options->mount);
  AddFreePagesOption(*command, options->mount);
  AddBadPagesOption(*command, options->mount);
  AddJobsOption(*command, options->jobs);
  command->callback([options, &context] {
    options->mount.jobs = options->jobs;
    RunDump(*options, context);
  });
}

}  // namespace kelvaro::cli
