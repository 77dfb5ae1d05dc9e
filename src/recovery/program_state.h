#pragma once
// ProgramState: the core's program-wide records, in one object.
//
// A front end creates exactly one (the windows inside AppState, the CLI inside
// CliContext) and passes it, or the records a function needs, by reference;
// nothing of it is global. It holds the message tables, the shared values,
// the mounted file set with the version choice (the version buttons), the
// catalog store, the column descriptors in force with their table shape, the
// page run of the last table read, the page-skip options, the text converter,
// the trace log and the damage report of the current command. Construction
// reads the code pages from the locale and $KELVARO_CODEPAGE /
// $KELVARO_DATA_CODEPAGE, and the trace directory from $KELVARO_TRACE_DIR.

#include "catalog/catalog_store.h"
#include "record/column_descriptors.h"
#include "catalog/page_runs.h"
#include "common/codepage.h"
#include "common/damage_report.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "record/page_parser.h"
#include "recovery/deleted_rows.h"
#include "storage/version.h"

namespace kelvaro {

struct ProgramState {
  ProgramState();
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  MessageTables tables;
  SharedValues shared;
  FileSet files;
  // Stands for the version buttons during a mount (DetectVersion moves it).
  SqlVersion versionChoice = SqlVersion::k2000;
  CatalogStore store;
  ColumnDescriptors columns;  // the descriptors in force (last table read)
  TableShape shape;
  PageRunState run;           // PageList, NextPageIndex of the last table read
  PageSkipOptions skip;       // ">pageid" and "jump pageid" options
  TextConverter text;
  TraceLog trace;
  DamageReport damage;        // what the current command's reads skipped (reset per command)
  DeletedScanState deleted;   // search mode, record headers and row limit of the deleted-row search
};

}  // namespace kelvaro
