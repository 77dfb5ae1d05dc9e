#pragma once
// WindowSchema: the schema of the scanned database as the main window keeps
// it (read once after each complete "2 tables"), and the plain decisions the
// window takes on it: which module nodes the tree shows and the text a module
// node shows. "export schema script" writes it whole; "5 export table
// script" keeps its plain column form (every column nullable, no key), the
// form a recovered table's rows always load into.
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

// A script text cut into lines for the script file (which ends each with
// CR LF): split at LF, a CR before it dropped, no empty last line.
std::vector<std::string> ScriptLines(std::string_view text);

// The schema read's problems as notes of the damage line: "schema: " + each.
std::vector<std::string> SchemaNotes(const DatabaseSchema& schema);

}  // namespace kelvaro
