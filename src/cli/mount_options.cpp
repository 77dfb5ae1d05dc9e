#include "cli/mount_options.h"

#include <cstdio>

#include "storage/mount.h"
#include "storage/version.h"

namespace kelvaro::cli {

void AddMountOptions(CLI::App& command, MountOptions& options) {
  command
      .add_option("--version", options.version,
                  "read the files as this on-disk version, overriding the version word of the primary file "
                  "(the window's version buttons only preselect)")
      ->check(CLI::IsMember({"2000", "2005", "2008"}));
  command.add_option("files", options.files, "the primary data file, then any secondary data files")
      ->required();
}

SqlVersion ForcedVersion(const MountOptions& options) {
  if (options.version == "2000") return SqlVersion::k2000;
  if (options.version == "2005") return SqlVersion::k2005;
  if (options.version == "2008") return SqlVersion::k2008;
  return SqlVersion::kUnknown;
}

void WarnVersionOverride(const MountOptions& options, const FileSet& files) {
  const SqlVersion forced = ForcedVersion(options);
  const SqlVersion selected = SqlVersionForWord(files.versionWord);
  if (forced == SqlVersion::kUnknown || selected == SqlVersion::kUnknown || forced == selected) return;
  std::fprintf(stderr, "the file says %u (%s); reading as %s\n", unsigned(files.versionWord),
               SqlVersionText(selected), SqlVersionText(forced));
}

bool MountFromOptions(const MountOptions& options, CliContext& context) {
  MountRequest request;
  request.primaryPath = options.files.front();
  request.secondaryPaths.assign(options.files.begin() + 1, options.files.end());
  request.readPfsAllocation = options.readPfsAllocation;
  request.forcedVersion = ForcedVersion(options);
  request.jobs = options.jobs;
  bool mounted = MountFileSet(request, context.files, context.versionChoice, context.shared, context.tables,
                              context.host);
  context.host.EndProgress();
  if (!mounted) context.exitCode = 1;
  if (mounted) WarnVersionOverride(options, context.files);
  return mounted;
}

}  // namespace kelvaro::cli
