#pragma once
// One system table of the schema read whole: its rows as texts, with every
// large value fetched in place of its pointer.
//
// ReadSystemTableRows plans the read of `objectId` as a table of type "S "
// (the catalog's own column rows describe it; the columns 2008 refuses, such
// as sysobjvalues.value of type sql_variant, come as their bytes) and reads
// every row through a LobCellSink, so a varbinary(max) value kept off the row
// (a long module definition) arrives as "0x" + its hexadecimal bytes. What
// the read skips is told to the damage report of the context. A table that
// cannot be planned (not in the catalog, no rowsets) gives `read` false and
// no rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"
#include "record/row_sink.h"
#include "recovery/whole_table_read.h"

namespace kelvaro {

struct SystemTableRows {
  bool read = false;
  std::vector<std::string> columnNames;
  std::vector<RowValues> rows;

  // The position of a column by name; nullopt when the table has none.
  std::optional<size_t> Column(std::string_view name) const;
};

SystemTableRows ReadSystemTableRows(int32_t objectId, const TableRowsContext& context, CatalogStore& store);

// The bytes of a "0x..." text (a binary value as the decoder writes it);
// empty for "<NULL>", "" or anything not of that form.
std::vector<uint8_t> HexValueBytes(std::string_view text);

// The number of a decimal text; nullopt for "<NULL>" or anything else.
std::optional<int64_t> IntegerValue(std::string_view text);

}  // namespace kelvaro
