#pragma once
// The program-wide values that the commands of the main window share.
//
// One instance lives in the program state (ProgramState,
// recovery/program_state.h) for the whole run and is passed by reference to whatever reads or sets it; there are no globals.
// Each value is set and reset where its command says; the defaults here are
// the values at window creation.

#include <cstdint>
#include <string>
#include <vector>

#include "common/sql_version.h"

namespace kelvaro {

// Which kind of command last took charge of the result grid. The numbers are
// the values the commands have always compared against.
enum class CommandKind : int {
  kNone = 0,             // nothing yet, or the table data button has the focus
  kDeletedRows = 1,      // the deleted-row command (or its button has the focus)
  kTableData = 10,       // a table data command ran to its end
  kKeepStructure = 100,  // export, dropped-table or advanced recovery drives the
                         // reads: the current columns and partition stay
  kPartitionBrowse = 200,  // the partition browse chose the partition
};

// What the result grid holds.
enum class GridContent : int {
  kTableData = 1,
  kDeletedRows = 2,
  kDroppedTable = 3,
};

// True while another command drives the table reads with the structure it
// set up (the columns and partition in force are kept).
inline bool KeepsStructure(CommandKind kind) {
  return kind == CommandKind::kKeepStructure || kind == CommandKind::kPartitionBrowse;
}

struct SharedValues {
  // On-disk layout every decoder applies; kUnknown before the first mount.
  kelvaro::SqlVersion SqlVersion = kelvaro::SqlVersion::kUnknown;
  // While on, decoded rows of the catalog system tables go to the catalog
  // store instead of the result grid.
  bool CatalogMode = true;
  CommandKind CommandContext = CommandKind::kNone;
  GridContent RecoveryMode = GridContent::kTableData;
  bool ExportRunning = false;
  // Import-all runs the export table after table: no questions, the
  // database target, no success box.
  bool ImportAllActive = false;
  // The connection dialog opened the export's target database.
  bool TargetConnected = false;
  bool KeepColumnDescriptors = false;
  std::string TableScriptText;
  // Object id (2000) or allocation-unit id (2005, 2008) of the table last read.
  std::string LastTableKey;
  std::vector<uint8_t> LobBuffer;
  int LobFileCount = 0;
};

}  // namespace kelvaro
