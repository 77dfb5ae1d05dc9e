/*
 * Builds the T-SQL text of a recovered schema by appending to one string through small writers,
 * one for each kind of object. SchemaScriptPart picks the tables (every table, or those whose
 * object id is in the set) and runs the writer of the requested part over each; modules come
 * straight from schema.modules and ignore the set. IsConstraint splits a table's indexes: primary
 * keys and unique constraints go inside CREATE TABLE, the rest into separate CREATE INDEX
 * statements. SchemaScript joins the four parts in dependency order, and TableSchemaScript runs
 * the same writers for a single table plus its triggers.
 */
#include "export/schema_script.h"

#include "export/table_script.h"

namespace kelvaro {
namespace {

// Any value outside the three named cases, kNoAction included, falls through to "NO ACTION".
const char* ActionText(ReferentialAction action) {
  switch (action) {
    case ReferentialAction::kCascade: return "CASCADE";
    case ReferentialAction::kSetNull: return "SET NULL";
    case ReferentialAction::kSetDefault: return "SET DEFAULT";
    case ReferentialAction::kNoAction: break;
  }
  return "NO ACTION";
}

// A name inside a comment line: line breaks would end the comment.
std::string CommentName(std::string text) {
  // Each CR or LF becomes a space, so "a\nb" gives "a b" and the "-- " line that holds the name
  // stays one line.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Keys are joined by ", " inside parentheses, with a direction only where it is known: keys [id]
// descending and [name] of unknown direction give "([id] DESC, [name])". An empty key list gives
// "()".
std::string KeyList(const std::vector<IndexKey>& keys) {
  std::string out = "(";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += BracketName(keys[i].column);
    if (keys[i].directionKnown) out += keys[i].descending ? " DESC" : " ASC";
  }
  return out + ")";
}

std::string NameList(const std::vector<std::string>& names) {
  std::string out = "(";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += BracketName(names[i]);
  }
  return out + ")";
}

// A computed column returns early with only its expression and PERSISTED, so it gets no type,
// identity, nullability or default. Otherwise the type comes from ColumnTypeText in file form,
// e.g. "    [Id] int IDENTITY(1,1) NOT NULL".
std::string ColumnLine(const ColumnDefinition& column) {
  std::string line = "    " + BracketName(column.name);
  if (!column.computed.empty()) {
    line += " AS " + column.computed;
    if (column.persisted) line += " PERSISTED";
    return line;
  }
  line += " " + ColumnTypeText(column.descriptor, TableScriptMode::kFile);
  if (column.identity) {
    line += " IDENTITY";
    if (!column.identitySeed.empty()) line += "(" + column.identitySeed + "," + column.identityIncrement + ")";
  }
  line += column.notNull ? " NOT NULL" : " NULL";
  if (!column.defaultName.empty()) {
    line += " CONSTRAINT " + BracketName(column.defaultName) + " DEFAULT " + column.defaultText;
  }
  return line;
}

// WriteCreateTable keeps the indexes this accepts and WriteIndexes skips them, so each index is
// written exactly once.
bool IsConstraint(const IndexDefinition& index) { return index.primaryKey || index.uniqueConstraint; }

void WriteCreateTable(const TableDefinition& table, std::string& out) {
  out += "CREATE TABLE " + QualifiedName(table.schema, table.name) + " (\n";
  // The lines are collected first because the comma separator depends on knowing which line is
  // last.
  std::vector<std::string> lines;
  for (const ColumnDefinition& column : table.columns) lines.push_back(ColumnLine(column));
  for (const IndexDefinition& index : table.indexes) {
    if (!IsConstraint(index)) continue;
    lines.push_back("    CONSTRAINT " + BracketName(index.name) + (index.primaryKey ? " PRIMARY KEY" : " UNIQUE") +
                    (index.clustered ? " CLUSTERED " : " NONCLUSTERED ") + KeyList(index.keys));
  }
  for (const CheckDefinition& check : table.checks) {
    lines.push_back("    CONSTRAINT " + BracketName(check.name) + " CHECK " + check.text);
  }
  // Each line but the last gets ",\n": two columns and one check give "col1,\ncol2,\ncheck\n".
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    out += i + 1 < lines.size() ? ",\n" : "\n";
  }
  // Each CREATE TABLE is its own batch ended by GO.
  out += ");\nGO\n";
}

void WriteIndexes(const TableDefinition& table, std::string& out) {
  for (const IndexDefinition& index : table.indexes) {
    if (IsConstraint(index)) continue;
    out += "CREATE ";
    if (index.unique) out += "UNIQUE ";
    out += index.clustered ? "CLUSTERED" : "NONCLUSTERED";
    out += " INDEX " + BracketName(index.name) + " ON " + QualifiedName(table.schema, table.name) + " " +
           KeyList(index.keys);
    if (!index.included.empty()) out += " INCLUDE " + NameList(index.included);
    out += ";\nGO\n";
  }
}

// Foreign keys are separate ALTER TABLE batches, so that SchemaScript can place them after every
// CREATE TABLE.
void WriteForeignKeys(const TableDefinition& table, std::string& out) {
  for (const ForeignKeyDefinition& key : table.foreignKeys) {
    out += "ALTER TABLE " + QualifiedName(table.schema, table.name) + " ADD CONSTRAINT " + BracketName(key.name) +
           " FOREIGN KEY " + NameList(key.columns) + " REFERENCES " +
           QualifiedName(key.referencedSchema, key.referencedTable) + " " + NameList(key.referencedColumns);
    // NO ACTION is the default, so it is left out. When the actions are unknown, the comment
    // follows the ";" on the same line.
    if (key.actionsKnown) {
      if (key.onDelete != ReferentialAction::kNoAction) out += std::string(" ON DELETE ") + ActionText(key.onDelete);
      if (key.onUpdate != ReferentialAction::kNoAction) out += std::string(" ON UPDATE ") + ActionText(key.onUpdate);
      out += ";\n";
    } else {
      out += "; -- its ON DELETE and ON UPDATE actions are not known\n";
    }
    out += "GO\n";
  }
}

// Stored text gets a line break added when it lacks one, so GO starts a line of its own. Encrypted
// and missing modules produce only a comment and no GO, because they open no batch.
void WriteModule(const ModuleDefinition& module, std::string& out) {
  const std::string kind = ModuleKindName(module.type);
  switch (module.definitionState) {
    case DefinitionState::kText:
      out += module.definition;
      if (module.definition.empty() || module.definition.back() != '\n') out += "\n";
      out += "GO\n";
      return;
    case DefinitionState::kEncrypted:
      out += "-- " + kind + " " + CommentName(QualifiedName(module.schema, module.name)) +
             " was created WITH ENCRYPTION: its text is not stored readable\n";
      return;
    case DefinitionState::kMissing:
      out += "-- " + kind + " " + CommentName(QualifiedName(module.schema, module.name)) +
             ": its definition could not be recovered\n";
      return;
  }
}

// A first line when the direction of some index key is not known.
void WriteUnknownDirections(const std::vector<const TableDefinition*>& tables, std::string& out) {
  // Returns at the first key with an unknown direction, so the note is written at most once,
  // whatever the number of such keys.
  for (const TableDefinition* table : tables) {
    for (const IndexDefinition& index : table->indexes) {
      for (const IndexKey& key : index.keys) {
        if (key.directionKnown) continue;
        out += "-- The direction (ASC or DESC) of the index keys is not known: they are written without one.\n";
        return;
      }
    }
  }
}

}  // namespace

std::string QualifiedName(const std::string& schemaName, const std::string& name) {
  return BracketName(schemaName) + "." + BracketName(name);
}

// With `tables` null every table is chosen. Modules return before the choice is made.
std::string SchemaScriptPart(const DatabaseSchema& schema, SchemaPart part, const std::set<int32_t>* tables) {
  std::string out;
  if (part == SchemaPart::kModules) {
    for (const ModuleDefinition& module : schema.modules) WriteModule(module, out);
    return out;
  }
  std::vector<const TableDefinition*> chosen;
  for (const TableDefinition& table : schema.tables) {
    if (tables == nullptr || tables->count(table.objectId) != 0) chosen.push_back(&table);
  }
  // The direction note goes only before the CREATE TABLE part, once, ahead of every table.
  if (part == SchemaPart::kTables) WriteUnknownDirections(chosen, out);
  for (const TableDefinition* table : chosen) {
    if (part == SchemaPart::kTables) WriteCreateTable(*table, out);
    if (part == SchemaPart::kIndexes) WriteIndexes(*table, out);
    if (part == SchemaPart::kForeignKeys) WriteForeignKeys(*table, out);
  }
  return out;
}

// The order is tables, indexes, foreign keys, modules: an index or foreign key is written only
// after every table it names.
std::string SchemaScript(const DatabaseSchema& schema) {
  return SchemaScriptPart(schema, SchemaPart::kTables) + SchemaScriptPart(schema, SchemaPart::kIndexes) +
         SchemaScriptPart(schema, SchemaPart::kForeignKeys) + SchemaScriptPart(schema, SchemaPart::kModules);
}

std::string TableSchemaScript(const DatabaseSchema& schema, const TableDefinition& table) {
  std::string out;
  // The set holds only this table, so the note depends on its keys alone.
  WriteUnknownDirections({&table}, out);
  WriteCreateTable(table, out);
  WriteIndexes(table, out);
  WriteForeignKeys(table, out);
  for (const ModuleDefinition& module : schema.modules) {
    // Only modules of type "TR" whose parentId is this table's object id are written, i.e. its
    // triggers.
    if (module.type == "TR" && module.parentId == table.objectId) WriteModule(module, out);
  }
  return out;
}

}  // namespace kelvaro
