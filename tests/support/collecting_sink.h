#pragma once
// CollectingSink: a row receiver for tests that counts what it receives and
// keeps copies as asked.
//
// Every row is counted (catalog rows and grid rows apart) and checked for
// one text per column (`misshapen` counts the rows that have not). What is
// kept depends on `keep`:
//  - kCounts: nothing but the counts (reads of whole databases);
//  - kGridRows: the values of the grid rows, in order, in `rows`;
//  - kEveryRow: `rows` as well, and every row, catalog rows included, in
//    arrival order with its route and object id in `every`.
// It is a ResultGridSink too, so a table read can fill it as its grid:
// ResetResultGrid takes the header and empties `rows`, ClearDataRows empties
// `rows`, and DataRowCount is the grid rows received since. `failOn`, when
// set, makes AppendGridRow throw std::runtime_error for a row it holds for
// (the row is then neither counted nor kept), as a faulty receiver does.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recovery/table_data.h"

namespace kelvaro::testing {

struct CollectedRow {
  bool catalog = false;  // handed to StoreCatalogRow
  int32_t objectId = 0;  // catalog rows only
  RowValues values;
};

class CollectingSink : public ResultGridSink {
 public:
  enum class Keep { kCounts, kGridRows, kEveryRow };

  explicit CollectingSink(Keep keep = Keep::kGridRows) : keep(keep) {}

  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;
  void ResetResultGrid(const ColumnDescriptors& columns) override;
  void ClearDataRows() override;
  int64_t DataRowCount() const override { return dataRows; }

  // The values of `every`, in order.
  std::vector<RowValues> EveryValues() const;

  Keep keep;
  std::function<bool(const RowValues&)> failOn;
  int64_t catalogRows = 0;  // catalog rows received
  int64_t gridRows = 0;     // grid rows received, over all grid pages
  int64_t dataRows = 0;     // grid rows received since the last reset or clear
  int64_t misshapen = 0;    // rows whose value count is not the column count
  int resets = 0;           // ResetResultGrid calls
  std::vector<std::string> header;  // the column names of the last reset
  std::vector<RowValues> rows;      // grid rows since the last reset or clear (kGridRows, kEveryRow)
  std::vector<CollectedRow> every;  // every row received (kEveryRow)
};

}  // namespace kelvaro::testing
