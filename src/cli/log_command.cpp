// kelvaro-cli log --ldf FILE [PRIMARY [SECONDARY...]]
//
// Scans a transaction log and prints its virtual log files in sequence order,
// one line each, then a total line:
//   vlf <sequence> parity 0x40 start <offset> size <bytes> blocks <n> current <n>
//   total vlfs <n> blocks <n> current <n>
// With data files given, the log viewer's catalog pass runs first and prints
//   catalog <version> objects <n> user tables <n>
// (a data file that cannot be opened, or a catalog the pass cannot read, ends
// the command before the log is read). A log that cannot be opened gives
// message 23, a file that is not a log (no VLF header at offset 8192) says so;
// both end with exit status 1. A chain of more than 10000 VLFs gives message 78
// after the lines of the first 10000, and exit status 1.
// Only VLFs and blocks whose headers hold are listed; what failed goes to the
// damage report (its summary on stderr after the lines). A broken chain (a
// VLF header that fails, or a chain that does not reach the end of the file)
// gives exit status 1; faults of log blocks alone keep status 0.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "catalog/catalog_lookups.h"
#include "common/number_forms.h"
#include "logview/log_catalog_pass.h"
#include "logview/log_scan.h"

namespace kelvaro::cli {
namespace {

struct LogOptions {
  std::string ldf;
  std::vector<std::string> files;  // primary first, then the secondary files
};

bool RunCatalogPass(const LogOptions& options, CliContext& context) {
  const std::vector<std::string> secondaries(options.files.begin() + 1, options.files.end());
  const CatalogScanContext scan{context.files, context.versionChoice, context.shared, context.store,
                                context.columns, context.shape, context.run, context.skip, context.tables,
                                context.text, context.trace, context.host, nullptr, &context.damage};
  const CatalogScanResult result = LogViewerCatalogPass(options.files.front(), secondaries, scan);
  if (result.status != CatalogScanStatus::kComplete) {
    context.exitCode = 1;
    return false;
  }
  size_t userTables = 0;
  for (const ObjectRow& o : context.store.ObjectRows) userTables += IsUserTable(o) ? 1 : 0;
  std::printf("catalog %s objects %zu user tables %zu\n", SqlVersionText(context.shared.SqlVersion),
              context.store.ObjectRows.size(), userTables);
  return true;
}

void PrintLog(const LogScanResult& result) {
  int64_t blocks = 0;
  int64_t current = 0;
  for (const VlfEntry& vlf : result.vlfs) {
    std::printf("vlf %d parity 0x%02x start %llu size %llu blocks %d current %d\n", int(vlf.sequence),
                unsigned(vlf.parity), static_cast<unsigned long long>(vlf.start),
                static_cast<unsigned long long>(vlf.size), int(vlf.blocks), int(vlf.currentBlocks));
    blocks += vlf.blocks;
    current += vlf.currentBlocks;
  }
  std::printf("total vlfs %zu blocks %lld current %lld\n", result.vlfs.size(), static_cast<long long>(blocks),
              static_cast<long long>(current));
}

void RunLog(const LogOptions& options, CliContext& context) {
  if (!options.files.empty() && !RunCatalogPass(options, context)) return;
  LogFile log;
  if (!log.Open(options.ldf)) {
    context.host.ShowMessage(MessageText(context.tables, 23));
    context.exitCode = 1;
    return;
  }
  const LogScanResult result = ScanLog(log);
  if (result.status == LogScanStatus::kNotALog) {
    std::fprintf(stderr, "log: %s is not a transaction log (no VLF header at offset 8192)\n", options.ldf.c_str());
    context.exitCode = 1;
    return;
  }
  PrintLog(result);
  TellLogDamage(result, context.damage);
  if (result.chainBroken) context.exitCode = 1;
  if (result.status == LogScanStatus::kVlfLimit) {
    context.host.ShowMessage(MessageText(context.tables, 78));
    context.exitCode = 1;
  }
  if (result.blockLimit) {
    std::fprintf(stderr, "log: the block list is full (%zu blocks); the later VLFs were not searched\n",
                 result.blocks.size());
    context.exitCode = 1;
  }
}

}  // namespace

void AddLogCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<LogOptions>();
  CLI::App* command =
      app.add_subcommand("log", "list the virtual log files and log blocks of a transaction log (.ldf)");
  command->add_option("--ldf", options->ldf, "the transaction log file")->required();
  command->add_option("files", options->files, "primary data file, then secondary files (optional)");
  command->callback([options, &context] { RunLog(*options, context); });
}

}  // namespace kelvaro::cli
