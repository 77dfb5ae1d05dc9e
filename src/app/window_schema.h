#pragma once
// WindowSchema: the schema of the scanned database as the main window keeps
// it (read once after each complete "2 tables"), and the plain decisions the
// window takes on it: which module nodes the tree shows, the text a module
// node shows, and whether "5 export table script" writes the table with its
// keys, indexes, foreign keys and triggers or in its plain column form.
//
// Nothing here touches a widget; names and texts are in the system code page
// like every text of the core.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schema_model.h"

namespace kelvaro {

struct WindowSchema {
  DatabaseSchema schema;
  // The reader gave the keys, indexes, constraints and modules of the file's
  // layout (2005 and later). A 2000 file's schema holds tables and columns
  // only, so its table script keeps the plain column form.
  bool keysRead = false;
};

// The modules of one kind under their tree node: caption "views",
// "procedures", "functions" or "triggers"; `modules` are indexes into
// DatabaseSchema::modules, sorted by node name (case-insensitive, then as
// stored).
struct ModuleGroup {
  const char* caption;
  std::vector<size_t> modules;
};

// The groups that have entries, in the order views, procedures, functions,
// triggers.
std::vector<ModuleGroup> GroupModules(const DatabaseSchema& schema);

// The caption of a module's node: "schema.name".
std::string ModuleNodeName(const ModuleDefinition& module);

// The heading over a module's text: "view dbo.Invoices"; a trigger names its
// table: "trigger dbo.employee_insupd on dbo.employee".
std::string ModuleHeading(const DatabaseSchema& schema, const ModuleDefinition& module);

// The text a module node shows: its definition as stored, or one line saying
// that it is encrypted or could not be recovered.
std::string ModuleTextShown(const ModuleDefinition& module);

// The recovered table that the table script writes for the table read last
// (object id `objectId`, named `name`, trimmed of codes 0 to 32), or nullptr
// when the plain form stays: keys not read (2000), the table not in the
// schema under that id and name (a damaged catalog, a dropped table), or no
// columns recovered for it.
const TableDefinition* TableForScript(const WindowSchema& schema, int32_t objectId, std::string_view name);

// A script text cut into lines for the table script file (which ends each
// with CR LF): split at LF, a CR before it dropped, no empty last line.
std::vector<std::string> ScriptLines(std::string_view text);

// The schema read's problems as notes of the damage line: "schema: " + each.
std::vector<std::string> SchemaNotes(const DatabaseSchema& schema);

}  // namespace kelvaro
