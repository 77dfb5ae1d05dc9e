#pragma once
// ReadDatabaseSchema2000: the schema of a SQL Server 2000 (or 7.0) file from
// its own system tables. ReadDatabaseSchema (schema_reader.h) calls it for
// every file without rowsets.
//
// It takes:
//   sysobjects (1, in the store)   every object: xtype, parent_obj (a
//                                  constraint's or trigger's table), uid (the
//                                  owner), crdate; status bit 31 marks what
//                                  shipped with the server (left out unless
//                                  options.shippedObjects)
//   syscolumns (3, in the store)   per column: typestat bit 0 NOT NULL;
//                                  colstat bit 0 identity, bit 2 computed;
//                                  cdefault the default's object; autoval the
//                                  identity's last value, seed and increment
//   sysusers (10)                  the owners' names
//   sysindexes (2)                 indid 1-254 whose status has none of the
//                                  statistics bits: bit 1 unique, bit 4
//                                  clustered, bit 11 primary key, bit 12
//                                  unique constraint; keys the key columns
//   sysreferences (14)             per foreign key: the tables and the two
//                                  column lists
//   syscomments (6)                the texts of modules, defaults, checks
//                                  (id, number 0 or a procedure's 1) and
//                                  computed columns (the table, number the
//                                  column id), in chunks by colid
// The direction of index keys and the actions of foreign keys are not read:
// they are marked unknown. What a damaged or missing system table leaves out
// is named in `problems`; the rest is still given.

#include "catalog/catalog_store.h"
#include "recovery/whole_table_read.h"
#include "schema/schema_model.h"
#include "schema/schema_read_options.h"

namespace kelvaro {

DatabaseSchema ReadDatabaseSchema2000(const TableRowsContext& context, CatalogStore& store,
                                      const SchemaReadOptions& options);

}  // namespace kelvaro
