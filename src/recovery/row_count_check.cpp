#include "recovery/row_count_check.h"

namespace kelvaro {

std::optional<int64_t> KeptRowCount(const TableReadPlan& plan, const CatalogStore& store, SqlVersion sqlVersion) {
  if (!HasRowsets(sqlVersion) || plan.units.empty()) return std::nullopt;
  int64_t sum = 0;
  for (const TableReadUnit& unit : plan.units) {
    if (unit.rowsetId == 0 || (unit.indexId != 0 && unit.indexId != 1)) return std::nullopt;
    std::optional<int64_t> rows;
    if (sqlVersion == SqlVersion::k2005) {
      for (const RowsetRow2005& r : store.RowsetRows2005) {
        if (r.rowsetid == unit.rowsetId) rows = r.rcrows;
      }
    } else {
      for (const RowsetRow2008& r : store.RowsetRows2008) {
        if (r.rowsetid == unit.rowsetId) rows = r.rcrows;
      }
    }
    // -10 is the catalog's mark of a value the row did not keep.
    if (!rows.has_value() || *rows < 0) return std::nullopt;
    sum += *rows;
  }
  return sum;
}

std::string MissingRowsText(std::string_view table, int64_t read, int64_t kept, int64_t pagesParsed) {
  if (read >= kept) return {};
  std::string text(table);
  text += ": ";
  text += std::to_string(read);
  text += " of ";
  text += std::to_string(kept);
  text += " rows read";
  if (pagesParsed == 0) text += "; its pages are zeroed or past the end of the file";
  return text;
}

}  // namespace kelvaro
