#pragma once
// CliContext: the program state of one kelvaro-cli run.
//
// main() creates one, hands it to every command's registration function, and
// returns its exitCode after the chosen command ran. It holds what the window
// front end keeps for its life: the message table, the shared values, the
// version choice and the mounted file set.

#include "cli/stderr_host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/version.h"

namespace kelvaro::cli {

struct CliContext {
  MessageTables messages;
  SharedValues shared;
  VersionChoice versionChoice = VersionChoice::Sql2000;
  FileSet files;
  StderrHost host;
  int exitCode = 0;
};

}  // namespace kelvaro::cli
