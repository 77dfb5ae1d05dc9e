#pragma once
// The schema of a database as the schema reader recovers it: per table its
// columns with NOT NULL, identity, computed expression and default; its
// primary key, unique constraints and indexes; its foreign keys and check
// constraints; per database the views, procedures, functions and triggers
// with their text.
//
// Plain records, filled by ReadDatabaseSchema (schema_reader.h) and written
// by the schema script (export/schema_script.h). Names and texts are in the
// system code page, as every text of the program. A part the reader could not
// recover stays empty and is named in DatabaseSchema::problems, never made
// up: a module whose text is missing has `definitionState` kMissing, one
// created WITH ENCRYPTION kEncrypted (its bytes are not text).

#include <cstdint>
#include <string>
#include <vector>

#include "record/column_descriptor.h"

namespace kelvaro {

struct ColumnDefinition {
  int32_t columnId = 0;
  std::string name;
  ColumnDescriptor descriptor;  // the type, as the table script writes it
  bool notNull = false;
  bool identity = false;
  std::string identitySeed;       // decimal text; empty when not known
  std::string identityIncrement;  // decimal text; empty when not known
  std::string computed;           // the expression of a computed column, else empty
  bool persisted = false;
  std::string defaultName;        // the default constraint, when the column has one
  std::string defaultText;        // its expression as stored, e.g. "((0))"
};

struct IndexKey {
  std::string column;
  bool descending = false;
  // False when the file does not tell the direction (SQL Server 2000):
  // `descending` then says nothing and the key is written without ASC/DESC.
  bool directionKnown = true;
};

struct IndexDefinition {
  int32_t indexId = 0;
  std::string name;
  bool clustered = false;
  bool unique = false;
  bool primaryKey = false;        // a PRIMARY KEY constraint
  bool uniqueConstraint = false;  // a UNIQUE constraint
  std::vector<IndexKey> keys;     // in key order
  std::vector<std::string> included;
};

enum class ReferentialAction : uint8_t { kNoAction, kCascade, kSetNull, kSetDefault };

struct ForeignKeyDefinition {
  int32_t objectId = 0;
  std::string name;
  std::vector<std::string> columns;
  std::string referencedSchema;
  std::string referencedTable;
  int32_t referencedTableId = 0;
  std::vector<std::string> referencedColumns;
  ReferentialAction onDelete = ReferentialAction::kNoAction;
  ReferentialAction onUpdate = ReferentialAction::kNoAction;
  // False when the file does not tell the actions (SQL Server 2000):
  // onDelete/onUpdate then say nothing.
  bool actionsKnown = true;
};

struct CheckDefinition {
  int32_t objectId = 0;
  std::string name;
  std::string text;  // as stored, e.g. "([UnitPrice]>=(0))"
};

struct TableDefinition {
  int32_t objectId = 0;
  std::string schema;
  std::string name;
  std::vector<ColumnDefinition> columns;  // in column order
  std::vector<IndexDefinition> indexes;   // by index id: the clustered one first
  std::vector<ForeignKeyDefinition> foreignKeys;
  std::vector<CheckDefinition> checks;
};

enum class DefinitionState : uint8_t { kText, kEncrypted, kMissing };

struct ModuleDefinition {
  int32_t objectId = 0;
  std::string type;  // as stored, trimmed: "V", "P", "FN", "IF", "TF", "TR"
  std::string schema;
  std::string name;
  int32_t parentId = 0;  // a trigger's table
  std::string created;   // creation time as stored (the order of creation)
  DefinitionState definitionState = DefinitionState::kMissing;
  std::string definition;  // the text as written, when kText
};

struct DatabaseSchema {
  std::vector<TableDefinition> tables;    // user tables, in object order of the catalog
  std::vector<ModuleDefinition> modules;  // in order of creation, each after the modules it uses
  // What could not be recovered, one sentence each (a system table that
  // could not be read, a definition not found, a key column unknown).
  std::vector<std::string> problems;
};

// "V" -> "view", "P" -> "procedure", "FN"/"IF"/"TF" -> "function",
// "TR" -> "trigger"; empty for any other type.
const char* ModuleKindName(const std::string& type);

}  // namespace kelvaro
