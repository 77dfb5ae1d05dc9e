#pragma once
// The recovered schema of a table in a SQLite file, as far as SQLite can
// express it:
//  - SqliteSchemaTableStatement: the CREATE TABLE of the exported columns
//    (SqliteTableStatement's types) with NOT NULL where the column is, the
//    primary key and the unique constraints as table constraints, and the
//    foreign keys as FOREIGN KEY ... REFERENCES clauses with their actions
//    (SQLite checks them only when a connection turns foreign_keys on, so
//    the rows go in in any order). A constraint over a column the export
//    leaves out is left out too.
//  - SqliteIndexStatements: the other indexes, made after the rows are in.
//    SQLite keeps index names per database where SQL Server keeps them per
//    table, so each is named "<table>.<index>".
//  - the table kelvaro_modules (kind, schema, name, definition) with the
//    text of every view, procedure, function and trigger, so that nothing
//    recovered is lost: SQLite cannot run T-SQL.
// `tableName` is the table's name as the export writes it (ExportTableName).
// Names are quoted as SQLite quotes them ("..." with " doubled); texts are
// bound, never written into a statement.

#include <string>
#include <vector>

#include "export/target_database.h"
#include "record/column_descriptor.h"
#include "schema/schema_model.h"

namespace kelvaro {

inline constexpr const char* kSqliteModulesTable = "kelvaro_modules";

std::string SqliteSchemaTableStatement(std::string_view tableName, const ColumnDescriptors& columns,
                                       const std::vector<size_t>& exported, const TableDefinition& table);

std::vector<std::string> SqliteIndexStatements(std::string_view tableName, const ColumnDescriptors& columns,
                                               const std::vector<size_t>& exported, const TableDefinition& table);

// Creates kelvaro_modules when missing and adds one row per module (kind as
// ModuleKindName, its schema and name, its text; NULL when the text is
// encrypted or missing). False, with the target's words in *error, when a
// statement fails.
bool WriteSqliteModules(TargetDatabase& target, const std::vector<ModuleDefinition>& modules,
                        std::string* error = nullptr);

}  // namespace kelvaro
