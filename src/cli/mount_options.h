#pragma once
// The options every command that mounts a file set shares:
//   [--version 2000|2005|2008] PRIMARY [SECONDARY...]
// AddMountOptions declares them on a subcommand; MountFromOptions mounts the
// set into the context (false, with the message already on stderr and
// exitCode 1, when it fails).

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace kelvaro::cli {

struct MountOptions {
  std::string version;             // "", "2000", "2005" or "2008"
  std::vector<std::string> files;  // primary first, then the secondary files
  bool readPfsAllocation = false;  // set by commands that offer it
};

void AddMountOptions(CLI::App& command, MountOptions& options);
bool MountFromOptions(const MountOptions& options, CliContext& context);

}  // namespace kelvaro::cli
