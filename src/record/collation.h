#pragma once
// The collation id of a column and the code page of its 8-bit text.
//
// Every char, varchar and text column carries a 4-byte collation id in the
// catalog: 2000 keeps it in syscolumns.collationid, 2005 and later in
// syscolpars.collationid (both a little-endian int32; layout in
// docs/formats/collation.md). Its fields:
//   bits 24-31  the sort id of a SQL collation ("SQL_Latin1_General_CP1_CI_AS"
//               is 52); 0 for a Windows collation
//   bits 20-23  0 in every id seen; an id with any of them set is not read
//   bits 12-19  comparison flags: 12 ignore case, 13 ignore accent, 14 ignore
//               kana type, 15 ignore width, 16 binary
//   bits 0-11   the Windows collation family ("Latin1_General" is 8)
// A SQL collation's code page follows from its sort id alone, from the
// published table of sort orders. A Windows collation's code page follows
// from its family; only the families whose code page this program knows for
// certain are read in it. Everything else (an unknown sort id or family, a
// set bit 20-23, no id at all: 0, or -10, the catalog's mark of a NULL) has
// code page 0: the column is read in the
// default data code page, and UnknownCollationNotes says so.
//
// Pure functions of the id, no state: safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"

namespace kelvaro {

class TextConverter;

struct CollationFields {
  uint8_t sortId = 0;    // SQL collation's sort id, 0 for a Windows collation
  uint8_t reserved = 0;  // bits 20-23
  uint8_t flags = 0;     // bits 12-19
  uint16_t family = 0;   // bits 0-11
};

constexpr CollationFields SplitCollationId(int32_t collationId) {
  const uint32_t id = uint32_t(collationId);
  return {uint8_t(id >> 24), uint8_t((id >> 20) & 0xF), uint8_t((id >> 12) & 0xFF), uint16_t(id & 0xFFF)};
}

// The Windows code page of a SQL collation's sort id, 0 when not known.
int SortIdCodePage(uint8_t sortId);
// The Windows code page of a Windows collation family, 0 when not known.
int WindowsFamilyCodePage(uint16_t family);
// A collation id that names no collation: 0, or -10, the catalog store's
// mark of a missing value (2000 keeps NULL for non-text columns).
constexpr bool IsNoCollation(int32_t collationId) { return collationId == 0 || collationId == -10; }

// The Windows code page of a collation id (1252, 1251, 932 ...), 0 when it is
// not known.
int CollationCodePage(int32_t collationId);

// The code page of a column's 8-bit text, for TextConverter::DataToSystem.
inline int ColumnCodePage(const ColumnDescriptor& column) { return CollationCodePage(column.collationid); }

// One note per collation whose 8-bit text columns of the table are not read
// in their own code page (nothing when the data code page is forced), in
// the order of their first column:
//   columns Title, Genre of Films have collation id 53280 (0x0000D020), whose
//   code page is not known: read as CP1252
//   column Name of Towns has no collation id: read as CP1252
//   column Name of Towns has collation id ... of code page 950, which iconv
//   cannot convert: read as CP1252
std::vector<std::string> UnknownCollationNotes(std::string_view tableName, const ColumnDescriptors& columns,
                                               const TextConverter& text);

}  // namespace kelvaro
