/*
 * Turns a recovered table definition into SQLite statements limited to the columns an export
 * keeps, and stores module texts in a side table. `exported` holds positions in `columns`. Each
 * key, constraint and index is matched to those columns by name through AllExported and dropped
 * when any of its columns is missing. Names pass through TargetName for the SQLite target, while
 * module texts are bound as parameters.
 */
#include "export/sqlite_schema.h"

#include "export/insert_statement.h"

namespace kelvaro {
namespace {

std::string Quoted(std::string_view name) { return TargetName(name, ExportTargetKind::kSqlite); }

// The exported column of each name; false when one is not exported.
bool AllExported(const std::vector<std::string>& names, const ColumnDescriptors& columns,
                 const std::vector<size_t>& exported) {
  for (const std::string& name : names) {
    bool found = false;
    // Linear search per name. An empty name list returns true, so a constraint without columns is
    // kept.
    for (size_t c : exported) found |= columns[c].name == name;
    if (!found) return false;
  }
  return true;
}

std::vector<std::string> KeyNames(const IndexDefinition& index) {
  std::vector<std::string> names;
  for (const IndexKey& key : index.keys) names.push_back(key.column);
  return names;
}

// Joined by "," without a space: ("a","b").
std::string NameList(const std::vector<std::string>& names) {
  std::string out = "(";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    out += Quoted(names[i]);
  }
  return out + ")";
}

const char* Action(ReferentialAction action) {
  switch (action) {
    case ReferentialAction::kCascade: return "cascade";
    case ReferentialAction::kSetNull: return "set null";
    case ReferentialAction::kSetDefault: return "set default";
    case ReferentialAction::kNoAction: break;
  }
  return "no action";
}

}  // namespace

std::string SqliteSchemaTableStatement(std::string_view tableName, const ColumnDescriptors& columns,
                                       const std::vector<size_t>& exported, const TableDefinition& table) {
  std::string statement = "create table " + Quoted(tableName) + "( ";
  for (size_t i = 0; i < exported.size(); ++i) {
    const ColumnDescriptor& column = columns[exported[i]];
    // A column with no matching definition is written " null". Among definitions with the same
    // name, the last one wins.
    bool notNull = false;
    for (const ColumnDefinition& definition : table.columns) {
      if (definition.name == column.name) notNull = definition.notNull;
    }
    if (i > 0) statement += ',';
    statement += Quoted(column.name);
    statement += ' ';
    statement += SqliteColumnType(column);
    statement += notNull ? " not null" : " null";
  }
  for (const IndexDefinition& index : table.indexes) {
    if (!index.primaryKey && !index.uniqueConstraint) continue;
    const std::vector<std::string> keys = KeyNames(index);
    // Primary keys and unique constraints are appended as table constraints after the last column,
    // each one starting with ",".
    if (!AllExported(keys, columns, exported)) continue;
    statement += ",constraint " + Quoted(index.name) + (index.primaryKey ? " primary key " : " unique ") + NameList(keys);
  }
  for (const ForeignKeyDefinition& key : table.foreignKeys) {
    if (!AllExported(key.columns, columns, exported)) continue;
    statement += ",constraint " + Quoted(key.name) + " foreign key " + NameList(key.columns) + " references " +
                 Quoted(ExportTableName(key.referencedTable, ExportTargetKind::kSqlite)) +
                 NameList(key.referencedColumns);
    // NO ACTION is SQLite's default, so it is omitted.
    if (key.onDelete != ReferentialAction::kNoAction) statement += std::string(" on delete ") + Action(key.onDelete);
    if (key.onUpdate != ReferentialAction::kNoAction) statement += std::string(" on update ") + Action(key.onUpdate);
  }
  statement += ')';
  return statement;
}

std::vector<std::string> SqliteIndexStatements(std::string_view tableName, const ColumnDescriptors& columns,
                                               const std::vector<size_t>& exported, const TableDefinition& table) {
  std::vector<std::string> statements;
  const std::string target(tableName);
  for (const IndexDefinition& index : table.indexes) {
    // Skips the keys that are already inside the CREATE TABLE.
    if (index.primaryKey || index.uniqueConstraint) continue;
    if (!AllExported(KeyNames(index), columns, exported)) continue;
    std::string statement = index.unique ? "create unique index " : "create index ";
    // The index name is "<table>.<index>" quoted as one identifier, e.g. table t and index ix give
    // "t.ix".
    statement += Quoted(target + "." + index.name) + " on " + Quoted(target) + "(";
    for (size_t i = 0; i < index.keys.size(); ++i) {
      if (i > 0) statement += ',';
      statement += Quoted(index.keys[i].column);
      // Only DESC is written, because ascending is the default.
      if (index.keys[i].descending) statement += " desc";
    }
    statement += ')';
    statements.push_back(std::move(statement));
  }
  return statements;
}

bool WriteSqliteModules(TargetDatabase& target, const std::vector<ModuleDefinition>& modules, std::string* error) {
  // "if not exists" lets repeated calls add rows to the same table.
  if (!target.Execute(std::string("create table if not exists ") + Quoted(kSqliteModulesTable) +
                          "( \"kind\" TEXT not null,\"schema\" TEXT not null,\"name\" TEXT not null,\"definition\" TEXT null)",
                      error)) {
    return false;
  }
  const std::string insert = std::string("insert into ") + Quoted(kSqliteModulesTable) +
                             "(\"kind\",\"schema\",\"name\",\"definition\") values (?,?,?,?)";
  for (const ModuleDefinition& module : modules) {
    // The values are bound in the insert's column order. The definition is NULL unless the state
    // is kText.
    const std::vector<BoundValue> values = {
        BoundValue::Text(ModuleKindName(module.type)), BoundValue::Text(module.schema), BoundValue::Text(module.name),
        module.definitionState == DefinitionState::kText ? BoundValue::Text(module.definition) : BoundValue::Null()};
    // Stops at the first failing insert, so the later modules are not written.
    if (!target.ExecuteBound(insert, values, error)) return false;
  }
  return true;
}

}  // namespace kelvaro
