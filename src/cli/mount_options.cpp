/*
 * Turns the shared mount options into a mount. AddMountOptions binds --version and the file list
 * to a MountOptions that CLI11 fills in. MountFromOptions then splits that list into a primary
 * path and secondary paths and mounts the set into the context. It ends the progress line and,
 * only when the mount succeeded, compares the forced version with the primary file's version word.
 * ForcedVersion is the one place where the option text becomes a SqlVersion.
 */
#include "cli/mount_options.h"

#include <cstdio>

#include "storage/mount.h"
#include "storage/version.h"

namespace kelvaro::cli {

namespace {

// Joins the option words of the version table with "|", as in "7.0|2000|2005", for the help text
// and the validator's message.
std::string VersionOptionNames() {
  std::string names;
  for (const SqlVersionInfo& info : SqlVersions()) {
    if (!names.empty()) names += "|";
    names += info.option;
  }
  return names;
}

}  // namespace

void AddMountOptions(CLI::App& command, MountOptions& options) {
  command
      .add_option("--version", options.version,
                  "read the files as this version (" + VersionOptionNames() +
                      "), overriding the version word of the primary file "
                      "(the window's version choice only preselects)")
      ->check(CLI::Validator(
          [](std::string& value) {
            // A CLI11 validator accepts the value when it returns an empty string; otherwise the
            // text returned is the error, and it lists the words allowed.
            return FindSqlVersionOption(value) != nullptr ? std::string()
                                                          : "not a version: " + value + " (" + VersionOptionNames() +
                                                                ")";
          },
          "VERSION"));
  // required() makes sure the list holds at least one file, which the call to front() in
  // MountFromOptions relies on.
  command.add_option("files", options.files, "the primary data file, then any secondary data files")
      ->required();
}

// Text that FindSqlVersionOption does not find, the unset option among them, gives kUnknown.
SqlVersion ForcedVersion(const MountOptions& options) {
  const SqlVersionInfo* info = FindSqlVersionOption(options.version);
  return info != nullptr ? info->version : SqlVersion::kUnknown;
}

void WarnVersionOverride(const MountOptions& options, const FileSet& files) {
  const SqlVersion forced = ForcedVersion(options);
  // Only a known word can be compared with the forced version, so an unknown word, or no
  // --version, writes nothing.
  if (forced == SqlVersion::kUnknown || files.versionWordKind != VersionWordKind::kKnown) return;
  const SqlVersion selected = SqlVersionForWord(files.versionWord);
  if (selected == SqlVersion::kUnknown || forced == selected) return;
  std::fprintf(stderr, "the file says %u (%s); reading as %s\n", unsigned(files.versionWord),
               SqlVersionText(selected), SqlVersionText(forced));
}

bool MountFromOptions(const MountOptions& options, CliContext& context) {
  MountRequest request;
  request.primaryPath = options.files.front();
  // With a single file, begin() + 1 equals end(), and the secondary list is left empty.
  request.secondaryPaths.assign(options.files.begin() + 1, options.files.end());
  request.readPfsAllocation = options.readPfsAllocation;
  request.forcedVersion = ForcedVersion(options);
  request.jobs = options.jobs;
  bool mounted = MountFileSet(request, context.files, context.versionChoice, context.shared, context.tables,
                              context.host);
  // The progress line is cleared before the warning below, so that the warning starts on a clear
  // line.
  context.host.EndProgress();
  if (!mounted) context.exitCode = 1;
  if (mounted) WarnVersionOverride(options, context.files);
  return mounted;
}

}  // namespace kelvaro::cli
