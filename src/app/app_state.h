#pragma once
// The program state of the windows: one object, created by main() before the
// launcher and passed by reference to every window. It holds the core's
// program-wide records (ProgramState) and the front end's own settings and
// command gate. There is exactly one per run; nothing here is
// global. The main window's close releases the catalog records and the files.

#include <memory>
#include <string>

#include "app/command_gate.h"
#include "app/window_schema.h"
#include "export/export_summary.h"
#include "export/target_database.h"
#include "recovery/program_state.h"

namespace kelvaro {

// Settings of the windows. The access code reveals the expert options group
// and the version buttons of the main window when typed into its row-count
// box; $KELVARO_ACCESS_CODE replaces the built-in one when set and not empty.
// The launcher's log viewer button stays hidden unless $KELVARO_SHOW_LOG_VIEWER
// is "1".
struct AppSettings {
  std::string AccessCode = "kit7358";
  bool ShowLogViewer = false;
};

// Fills `settings` from the environment (see AppSettings).
void ReadAppSettings(AppSettings& settings);

// The core's records (ProgramState) plus the windows' own settings, command
// gate, export target and the schema of the scanned database.
struct AppState : ProgramState {
  AppSettings settings;
  CommandGate commands;
  // The export's target database, opened by the connection dialog and kept
  // open for the rest of the run.
  std::unique_ptr<TargetDatabase> target;
  // What the export into the target did over the tables of one command (one
  // table, or the walk of import all), for its closing message.
  ExportSummary exportSummary;
  // The schema of the database, read after each complete catalog scan
  // (empty before the first, and once another primary file is chosen).
  WindowSchema schema;
};

}  // namespace kelvaro
