// kelvaro-cli info [--version 2000|2005|2008] PRIMARY [SECONDARY...]
//
// Mounts the set read-only and prints, one "key: value" line each:
//   version word: 661
//   version: SQL2008
//   file 0: <path> pages 384 base 0
//   total pages: 512
//   page types: 1=123 2=45 ...      (type=count over the directory, ascending)
#include <cstdio>
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/mount_options.h"

namespace kelvaro::cli {

namespace {

void PrintInfo(const CliContext& context) {
  const FileSet& files = context.files;
  std::printf("version word: %u\n", unsigned(files.versionWord));
  std::printf("version: %s\n", SqlVersionText(context.shared.SqlVersion));
  for (int f = 0; f < files.FileCount(); ++f) {
    int32_t base = f == 0 ? 0 : files.PageBases[size_t(f - 1)];
    std::printf("file %d: %s pages %d base %d\n", f, files.File(f)->path().c_str(), int(files.FilePageCount(f)),
                int(base));
  }
  std::printf("total pages: %d\n", int(files.TotalPages));
  std::map<int, int64_t> types;
  for (int32_t g = 0; g < files.TotalPages; ++g) ++types[files.directory[size_t(g)].pageType];
  std::printf("page types:");
  for (const auto& [type, count] : types) std::printf(" %d=%lld", type, static_cast<long long>(count));
  std::printf("\n");
}

}  // namespace

void AddInfoCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<MountOptions>();
  CLI::App* command = app.add_subcommand("info", "mount a file set and print its version, files and page types");
  AddMountOptions(*command, *options);
  command->callback([options, &context] {
    if (!MountFromOptions(*options, context)) return;
    PrintInfo(context);
    if (context.files.unreadPages > 0) {
      std::fprintf(stderr, "note: %lld page(s) could not be read in full\n",
                   static_cast<long long>(context.files.unreadPages));
    }
  });
}

}  // namespace kelvaro::cli
