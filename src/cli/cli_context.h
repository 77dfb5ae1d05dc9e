#pragma once
// CliContext: the program state of one kelvaro-cli run.
//
// main() creates one, hands it to every command's registration function, and
// returns its exitCode after the chosen command ran. It holds the core's
// program-wide records (ProgramState: message tables, shared values, file
// set, catalog, descriptors, page run, text converter, trace log), the host
// that writes messages to stderr, and the exit status.
//
// With --json (`json`) the damage report is a JSON document
// (damage_output.h); info, tables and columns open `document` instead of
// printing text, and the damage report closes it on stdout.

#include "cli/stderr_host.h"
#include "common/json_writer.h"
#include "recovery/program_state.h"

namespace kelvaro::cli {

struct CliContext : ProgramState {
  StderrHost host;
  int exitCode = 0;
  bool json = false;
  // The document of a command that prints its facts as JSON, begun with
  // its object open; empty for the other commands.
  JsonWriter document;
  // --quiet: no progress line, no notes and no per-table count lines; errors,
  // the damage summary and the exit status stay.
  bool quiet = false;
};

}  // namespace kelvaro::cli
