#include "catalog/table_storage.h"

namespace kelvaro {
namespace {

std::string CompressionName(int32_t level) {
  switch (level) {
    case 1: return "row compression";
    case 2: return "page compression";
    case 3: return "a columnstore index";
    case 4: return "columnstore archive compression";
    default: return "compression of an unknown kind (level " + std::to_string(level) + ")";
  }
}

}  // namespace

std::string UnreadableStorageText(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                                  std::string_view tableName) {
  if (!HasRsColRows(sqlVersion)) return {};
  std::string what;
  for (const RowsetRow2008& r : store.RowsetRows2008) {
    // The heap (index 0) or clustered index (1) holds the rows; -10 is a
    // level the row did not keep (a damaged or short row): nothing to tell.
    if (r.idmajor != objectId || (r.idminor != 0 && r.idminor != 1)) continue;
    if (r.cmprlevel > kCompressionNone) {
      what = CompressionName(r.cmprlevel);
      break;
    }
  }
  if (what.empty()) {
    for (const ColParRow& c : store.ColParRows) {
      if (c.id != objectId || c.number != 0 || c.status < 0) continue;
      if ((c.status & kColumnStatusColumnSet) != 0) {
        what = "a column set";
        break;
      }
      if ((c.status & kColumnStatusSparse) != 0) {
        what = "sparse columns (" + c.name + ")";
        break;
      }
    }
  }
  if (what.empty()) return {};
  return std::string(tableName) + " uses " + what + ", which this program cannot read yet";
}

}  // namespace kelvaro
