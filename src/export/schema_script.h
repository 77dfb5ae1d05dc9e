#pragma once
// The schema script: a T-SQL script that creates the recovered schema on a
// SQL Server, in an order that creates each object after what it needs:
//   1. each table with its columns (type, IDENTITY(seed,increment), NULL or
//      NOT NULL, a computed column's AS expression, a default constraint),
//      its primary key, unique constraints and check constraints;
//   2. the other indexes of every table;
//   3. the foreign keys (ALTER TABLE ... ADD CONSTRAINT), once every table
//      they reference exists;
//   4. the views, functions, procedures and triggers, in order of creation
//      (each after the modules it uses),
//      each as its stored text.
// Batches end with "GO" lines. Names are bracketed with "]" doubled
// (BracketName), so a name read from a data file stays one identifier;
// expressions and module texts are written as stored. A module whose text is
// encrypted or missing is a comment line saying so, never made-up text; a
// comment line never holds a line break of a name. A key whose direction the
// file does not tell is written without ASC or DESC (a first comment line
// says so); a foreign key whose actions it does not tell, without ON DELETE
// or ON UPDATE and with a comment saying so.
// Lines end with LF.

#include <cstdint>
#include <set>
#include <string>

#include "schema/schema_model.h"

namespace kelvaro {

// The whole database: every table, then every module.
std::string SchemaScript(const DatabaseSchema& schema);

// The parts of the script, for a writer that puts rows between them (the
// script file of `export --script --schema`): the CREATE TABLE statements,
// the other indexes, the foreign keys, the modules. `tables`, when given,
// limits the first three to those tables (by object id).
enum class SchemaPart { kTables, kIndexes, kForeignKeys, kModules };
std::string SchemaScriptPart(const DatabaseSchema& schema, SchemaPart part, const std::set<int32_t>* tables = nullptr);

// One table: its CREATE TABLE, its indexes, its foreign keys and its
// triggers.
std::string TableSchemaScript(const DatabaseSchema& schema, const TableDefinition& table);

// "[schema].[name]".
std::string QualifiedName(const std::string& schemaName, const std::string& name);

}  // namespace kelvaro
