#include "cli/mount_options.h"

#include "storage/mount.h"

namespace kelvaro::cli {

void AddMountOptions(CLI::App& command, MountOptions& options) {
  command.add_option("--version", options.version, "force the on-disk version, as the version buttons do")
      ->check(CLI::IsMember({"2000", "2005", "2008"}));
  command.add_option("files", options.files, "the primary data file, then any secondary data files")
      ->required();
}

bool MountFromOptions(const MountOptions& options, CliContext& context) {
  MountRequest request;
  request.primaryPath = options.files.front();
  request.secondaryPaths.assign(options.files.begin() + 1, options.files.end());
  request.readPfsAllocation = options.readPfsAllocation;
  if (options.version == "2000") request.forcedVersion = VersionChoice::Sql2000;
  if (options.version == "2005") request.forcedVersion = VersionChoice::Sql2005;
  if (options.version == "2008") request.forcedVersion = VersionChoice::Sql2008;
  bool mounted = MountFileSet(request, context.files, context.versionChoice, context.shared, context.tables,
                              context.host);
  context.host.EndProgress();
  if (!mounted) context.exitCode = 1;
  return mounted;
}

}  // namespace kelvaro::cli
