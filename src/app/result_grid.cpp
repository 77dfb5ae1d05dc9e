/*
 * Feeds table-read results into a StringGrid. Column descriptors set the header names and mark the
 * number columns, row values are appended through the grid's model, and stored "<NULL>" texts are
 * marked there. Catalog rows go to the catalog store with the shared SQL version instead of the
 * grid.
 */
#include "app/result_grid.h"

#include "app/string_grid.h"
#include "record/column_types.h"

namespace kelvaro {

bool IsNumberType(int32_t xtype) {
  const ColumnType* type = FindColumnType(xtype);
  if (type == nullptr) return false;
  // Only the integer, float, money and decimal value kinds count as numbers; an unknown xtype does
  // not.
  switch (type->text) {
    case ValueText::kInteger:
    case ValueText::kFloat:
    case ValueText::kMoney:
    case ValueText::kDecimal:
      return true;
    default:
      return false;
  }
}

void ResultGrid::ResetResultGrid(const ColumnDescriptors& columns) {
  grid_.ClearCells();
  // Column 0 holds the row numbers, so descriptor c lands in grid column c + 1.
  grid_.SetColCount(static_cast<int>(columns.size()) + 1);
  for (size_t c = 0; c < columns.size(); ++c) {
    grid_.SetCellText(static_cast<int>(c) + 1, 0, columns[c].name);
    grid_.gridModel().SetNumberColumn(static_cast<int>(c) + 1, IsNumberType(columns[c].xtype));
  }
  grid_.ClearSort();
  grid_.FitColumnsOnNextRows();
  grid_.SetGridRowNumber(1);
  // Row count 2 is the header plus one empty row. Each append fills the numbered row and adds a
  // new empty one, so after 3 appends the row count is 5 and DataRowCount gives 3.
  grid_.SetRowCount(2);
}

void ResultGrid::ClearDataRows() {
  // Shrinking to 1 drops every data row with a model reset; growing back to 2 then adds a fresh
  // empty row instead of keeping row 1's old cells.
  grid_.SetRowCount(1);
  grid_.SetRowCount(2);
  grid_.SetGridRowNumber(1);
}

int64_t ResultGrid::DataRowCount() const { return grid_.RowCount() - 2; }

void ResultGrid::StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) {
  StoreCheckedCatalogRow(store_, shared_.SqlVersion, objectId, columns, values);
}

void ResultGrid::AppendGridRow(const ColumnDescriptors&, const RowValues& values) { grid_.AppendGridRow(values); }

void ResultGrid::NoteStoredNullText(size_t column) {
  // GridRowNumber is the row the next AppendGridRow fills, so this must be called before that
  // append.
  grid_.gridModel().MarkStoredNullText(static_cast<int>(column) + 1, grid_.GridRowNumber());
}

}  // namespace kelvaro
