/*
 * Looks up the row counts the catalog keeps, from rowset rows for 2005 on or from sysindexes rows
 * for 2000, and words the message for a read that came up short. KeptRowCount sums one count per
 * unit of a plan and gives up on any unit it cannot count.
 */
#include "recovery/row_count_check.h"

namespace kelvaro {

std::optional<int64_t> KeptRowsetRows(const CatalogStore& store, SqlVersion sqlVersion, int64_t rowsetId) {
  if (!HasRowsets(sqlVersion) || rowsetId == 0) return std::nullopt;
  std::optional<int64_t> rows;
  auto take = [&](const auto& r) {
    // When several rows share the rowset id, the last one decides the result.
    if (r.rowsetid != rowsetId) return;
    // The heap (0) or clustered index (1) holds the rows; -10 is the
    // catalog's mark of a value the row did not keep.
    rows = (r.idminor == 0 || r.idminor == 1) && r.rcrows >= 0 ? std::optional<int64_t>(r.rcrows) : std::nullopt;
  };
  if (sqlVersion == SqlVersion::k2005) {
    for (const RowsetRow2005& r : store.RowsetRows2005) take(r);
  } else {
    for (const RowsetRow2008& r : store.RowsetRows2008) take(r);
  }
  return rows;
}

std::optional<int64_t> KeptRowCount(const TableReadPlan& plan, const CatalogStore& store, SqlVersion sqlVersion) {
  if (!HasRowsets(sqlVersion) || plan.units.empty()) return std::nullopt;
  int64_t sum = 0;
  for (const TableReadUnit& unit : plan.units) {
    // A unit with rowset 0 or of a nonclustered index makes the whole sum unknown rather than
    // partial.
    if (unit.rowsetId == 0 || (unit.indexId != 0 && unit.indexId != 1)) return std::nullopt;
    const std::optional<int64_t> rows = KeptRowsetRows(store, sqlVersion, unit.rowsetId);
    if (!rows.has_value()) return std::nullopt;
    sum += *rows;
  }
  return sum;
}

std::optional<int64_t> KeptRowCount2000(int32_t objectId, const CatalogStore& store, SqlVersion sqlVersion) {
  if (sqlVersion != SqlVersion::k2000) return std::nullopt;
  // The first matching heap or clustered row with a count wins; a matching row with a negative
  // count is passed over and the search goes on.
  for (const IndexRow2000& r : store.IndexRows2000) {
    // -10: the value the row did not keep.
    if (r.id == objectId && (r.indid == 0 || r.indid == 1) && r.rowcnt >= 0) return r.rowcnt;
  }
  return std::nullopt;
}

std::string KeptRowsLagNote(std::string_view table, int64_t read, int64_t kept) {
  // A read at or above the kept count gives an empty note, so callers test for emptiness.
  if (read >= kept) return {};
  return std::string(table) + ": " + std::to_string(read) + " of " + std::to_string(kept) +
         " rows read (the count SQL Server 2000 keeps can lag behind the table)";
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
