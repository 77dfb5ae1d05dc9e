#pragma once
// ResultGrid: the result grid StringGrid1 as the receiver of the table reads.
//
//  - ResetResultGrid: every cell emptied (header included), column count =
//    descriptors + 1, descriptor c's name in header cell (c + 1, 0),
//    GridRowNumber 1, row count 2 (the header and the trailing empty row).
//  - AppendGridRow: one more row, numbered in column 0 (see GridModel).
//  - ClearDataRows: the data rows go, the header stays; GridRowNumber 1,
//    row count 2 (the next-rows command).
//  - DataRowCount: row count - 2.
//  - StoreCatalogRow: a catalog row (only while the catalog mode is on) goes
//    to the catalog store, as the catalog scan's receiver would send it.
// The grid and the records must outlive the receiver.

#include "recovery/table_data.h"

namespace kelvaro {

class StringGrid;

class ResultGrid final : public ResultGridSink {
 public:
  ResultGrid(StringGrid& grid, CatalogStore& store, const SharedValues& shared)
      : grid_(grid), store_(store), shared_(shared) {}

  void ResetResultGrid(const ColumnDescriptors& columns) override;
  void ClearDataRows() override;
  int64_t DataRowCount() const override;
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;

 private:
  StringGrid& grid_;
  CatalogStore& store_;
  const SharedValues& shared_;
};

}  // namespace kelvaro
