#pragma once
// ResultGrid: the result grid StringGrid1 as the receiver of the table reads.
//
//  - ResetResultGrid: every cell emptied (header included), column count =
//    descriptors + 1, descriptor c's name in header cell (c + 1, 0),
//    GridRowNumber 1, row count 2 (the header and the trailing empty row).
//    The columns of number types (integers, decimal, numeric, money, float,
//    real) are marked as numbers, the view goes back to the read order and
//    the column widths are fitted afresh to the rows that come.
//  - AppendGridRow: one more row, numbered in column 0 (see GridModel).
//  - ClearDataRows: the data rows go, the header stays; GridRowNumber 1,
//    row count 2 (the next-rows command).
//  - DataRowCount: row count - 2.
//  - StoreCatalogRow: a catalog row (only while the catalog mode is on) goes
//    to the catalog store, as the catalog scan's receiver would send it.
//  - NoteStoredNullText: the cell of the row about to be appended reads
//    "<NULL>" as its stored text, not as a NULL.
// The grid and the records must outlive the receiver.


#include "recovery/table_data.h"

namespace kelvaro {

class StringGrid;

// True for the column types whose values are numbers (by xtype).
bool IsNumberType(int32_t xtype);

class ResultGrid final : public ResultGridSink {
 public:
  ResultGrid(StringGrid& grid, CatalogStore& store, const SharedValues& shared)
      : grid_(grid), store_(store), shared_(shared) {}

  void ResetResultGrid(const ColumnDescriptors& columns) override;
  void ClearDataRows() override;
  int64_t DataRowCount() const override;
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;
  void NoteStoredNullText(size_t column) override;

 private:
  StringGrid& grid_;
  CatalogStore& store_;
  const SharedValues& shared_;
};

}  // namespace kelvaro
