#pragma once
// Storage this program cannot read yet, told from the catalog.
//
// SQL Server 2008 and later can keep a table's records in forms other than
// the plain record (docs/formats/record.md): row or page compression and
// columnstore indexes (the compression level of the table's heap or
// clustered rowsets, sysrowsets.cmprlevel: 1 row, 2 page, 3 columnstore,
// 4 columnstore archive), and sparse columns and column sets (bits 0x1000000
// and 0x2000000 of the column's syscolpars status). Such records decoded as
// plain records would give wrong values, so the table is refused, named,
// instead of read.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalog_store.h"

namespace kelvaro {

// The compression levels of sysrowsets.cmprlevel.
inline constexpr int32_t kCompressionNone = 0;

// Bits of a column's status (syscolpars) for sparse storage.
inline constexpr int32_t kColumnStatusSparse = 0x1000000;
inline constexpr int32_t kColumnStatusColumnSet = 0x2000000;

// Empty when every record of the table is a plain record; otherwise the
// words for the user, e.g. "Sales uses page compression, which this program
// cannot read yet". Reads the rowset rows (2008 and later) and the column
// parameter rows (2008 and later) of `objectId`; nothing for other versions.
std::string UnreadableStorageText(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                                  std::string_view tableName);

}  // namespace kelvaro
