#pragma once
// The program-wide values that the commands of the main window share.
//
// One instance lives in the program state (see state.h) for the whole run and
// is passed by reference to whatever reads or sets it; there are no globals.
// Each value is set and reset where its command says; the defaults here are
// the values at window creation.

#include <cstdint>
#include <string>
#include <vector>

#include "common/sql_version.h"

namespace kelvaro {

struct SharedValues {
  // On-disk layout every decoder applies; kUnknown before the first mount.
  kelvaro::SqlVersion SqlVersion = kelvaro::SqlVersion::kUnknown;
  // While on, decoded rows of the catalog system tables go to the catalog
  // store instead of the result grid.
  bool CatalogMode = true;
  // Which kind of command last took charge of the grid: 0, 1, 10, 100, 200.
  int CommandContext = 0;
  // What the grid holds: 1 table data, 2 deleted rows, 3 dropped table.
  int RecoveryMode = 1;
  bool ExportRunning = false;
  bool ImportAllActive = false;
  bool TargetConnected = false;
  bool KeepColumnDescriptors = false;
  bool NoRowLimit = false;
  std::string TableScriptText;
  // Object id (2000) or allocation-unit id (2005, 2008) of the table last read.
  std::string LastTableKey;
  std::vector<uint8_t> LobBuffer;
  int LobFileCount = 0;
};

}  // namespace kelvaro
