#pragma once
// The program state of the windows: one object, created by main() before the
// launcher and passed by reference to every window. It holds the core's
// program-wide records (message tables, shared values, the file set; the
// catalog store and column descriptors join it with their commands) and the
// front end's own settings and command gate. There is exactly one per run;
// nothing here is global.

#include <string>

#include "app/command_gate.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"

namespace kelvaro {

// Settings of the windows. The access code reveals the expert options group
// and the version buttons of the main window when typed into its row-count
// box; $KELVARO_ACCESS_CODE replaces the built-in one when set and not empty.
struct AppSettings {
  std::string AccessCode = "kit7358";
};

// Fills `settings` from the environment (see AppSettings).
void ReadAppSettings(AppSettings& settings);

struct AppState {
  MessageTables tables;
  SharedValues shared;
  FileSet files;
  AppSettings settings;
  CommandGate commands;
};

}  // namespace kelvaro
