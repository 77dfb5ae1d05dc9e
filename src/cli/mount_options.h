#pragma once
// The options every command that mounts a file set shares:
//   [--version 7.0|2000|2005|2008|2008R2|2012|2014|2016|2017|2019|2022|2025]
//   PRIMARY [SECONDARY...]
// AddMountOptions declares them on a subcommand; MountFromOptions mounts the
// set into the context (false, with the message already on stderr and
// exitCode 1, when it fails).
//
// --version overrides the primary file's version word (the window's version
// buttons only preselect a version that a known word then replaces). When it
// names another version than the word selects, WarnVersionOverride says so on
// stderr: "the file says 661 (SQL2008); reading as SQL2005".

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"
#include "common/sql_version.h"
#include "storage/file_set.h"

namespace kelvaro::cli {

struct MountOptions {
  std::string version;             // "" or an option of the version table ("2016")
  std::vector<std::string> files;  // primary first, then the secondary files
  bool readPfsAllocation = false;  // set by commands that offer it
  bool skipBadPages = false;       // --skip-bad-pages, set by commands that offer it
  int jobs = 1;                    // threads of the mount's directory pass (the command's --jobs)
};

void AddMountOptions(CLI::App& command, MountOptions& options);
bool MountFromOptions(const MountOptions& options, CliContext& context);

// The version --version forces; kUnknown when it is not given.
SqlVersion ForcedVersion(const MountOptions& options);

// After a mount: warns on stderr when --version overrides a version word that
// selects another version. Nothing for an unknown word or without --version.
void WarnVersionOverride(const MountOptions& options, const FileSet& files);

}  // namespace kelvaro::cli
