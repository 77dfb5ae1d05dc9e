#pragma once
// The commands of kelvaro-cli. Each lives in its own <name>_command.cpp and
// adds itself as a subcommand of the application; main() calls every Add*
// function below. A command reports failure through context.exitCode.

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace kelvaro::cli {

// info: mounts a file set and prints its version, files and page types.
void AddInfoCommand(CLI::App& app, CliContext& context);

}  // namespace kelvaro::cli
