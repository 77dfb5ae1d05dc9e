#pragma once
// ReadDatabaseSchema: keys, indexes, constraints, defaults, identity and the
// code of a database, from the system tables of its catalog.
//
// Run after a catalog scan (the store holds the object and column rows).
// From SQL Server 2005 on the reader takes:
//   sysschobjs (34, in the store)   every object, its type, parent (pid) and
//                                   schema (nsid); a foreign key's status
//                                   keeps its actions (bits 14-15 on delete,
//                                   12-13 on update: 0 no action, 1 cascade,
//                                   2 set null, 3 set default)
//   syscolpars (41, in the store)   per column: status bit 0 NOT NULL, bit 2
//                                   identity, bit 4 computed; dflt the
//                                   default constraint; idtval the identity's
//                                   last value, seed and increment
//   sysclsobjs (64)                 class 50: the schema names
//   sysidxstats (54)                per index: status bit 0 an index (else
//                                   statistics), bit 3 unique, bit 5 primary
//                                   key, bit 6 unique constraint; type 1
//                                   clustered, 2 nonclustered
//   sysiscols (55)                  per index column: status bit 1 key, bit 2
//                                   descending, bit 4 included; intprop the
//                                   column id; in subid order
//   syssingleobjrefs (74)           per foreign key: class 27 the referenced
//                                   table, 28 its columns (indepsubid),
//                                   29 the referenced columns, by depsubid
//   sysmultiobjrefs (75)            class 0: depid uses indepid; a module
//                                   comes after those it uses
//   sysobjvalues (60)               valclass 1: the text of a module, a
//                                   default, a check constraint or a
//                                   computed column (subobjid the column);
//                                   value (sql_variant int) bit 1: the text
//                                   is 8-bit in the data code page, else
//                                   UTF-16
// The layouts are in docs/formats/schema-tables.md.
// What a damaged or missing system table leaves out is named in `problems`
// and the rest is still given; the pages the reads skip go to the damage
// report of the context.
//
// SQL Server 2000 (and 7.0) files are read from their own system tables
// (schema_reader_2000.h): sysobjects, syscolumns, sysindexes, sysreferences,
// syscomments and sysusers. They do not tell the direction of index keys nor
// the actions of foreign keys: these are marked unknown (IndexKey::
// directionKnown, ForeignKeyDefinition::actionsKnown), never guessed.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "catalog/catalog_store.h"
#include "recovery/whole_table_read.h"
#include "schema/schema_model.h"
#include "schema/schema_read_options.h"

namespace kelvaro {

DatabaseSchema ReadDatabaseSchema(const TableRowsContext& context, CatalogStore& store,
                                  const SchemaReadOptions& options = {});

// `modules` in their order, except that each comes after the modules it
// needs (`needs`: object id -> ids it uses; ids of no module are ignored; a
// cycle, which no database can hold, keeps the given order among its own).
std::vector<ModuleDefinition> DependenciesFirst(std::vector<ModuleDefinition> modules,
                                                const std::map<int64_t, std::set<int64_t>>& needs);

}  // namespace kelvaro
