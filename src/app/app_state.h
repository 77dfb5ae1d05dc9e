#pragma once
// The program state of the windows: one object, created by main() before the
// launcher and passed by reference to every window. It holds the core's
// program-wide records (message tables, shared values, the file set, the
// version choice, the catalog store, the column descriptors in force with
// their table shape, the page run of the last table read, the page-skip
// options, the text converter and the trace log) and the front end's own
// settings and command gate. There is exactly one per run; nothing here is
// global. The main window's close releases the catalog records and the files.

#include <string>

#include "app/command_gate.h"
#include "catalog/catalog_store.h"
#include "catalog/column_descriptors.h"
#include "catalog/page_runs.h"
#include "common/codepage.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/page_parser.h"
#include "storage/version.h"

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
  // The code pages come from the locale and $KELVARO_CODEPAGE /
  // $KELVARO_DATA_CODEPAGE; the trace log from $KELVARO_TRACE_DIR.
  AppState();

  MessageTables tables;
  SharedValues shared;
  FileSet files;
  // Stands for the version buttons during a mount (DetectVersion moves it).
  VersionChoice versionChoice = VersionChoice::Sql2000;
  CatalogStore store;
  ColumnDescriptors columns;  // the descriptors in force (last table read)
  TableShape shape;
  PageRunState run;           // PageList, NextPageIndex of the last table read
  PageSkipOptions skip;       // ">pageid" and "jump pageid" options
  TextConverter text;
  TraceLog trace;
  AppSettings settings;
  CommandGate commands;
};

}  // namespace kelvaro
