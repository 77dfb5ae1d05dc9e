#pragma once
// StringGrid: the text grid of the windows, addressed like the design's grid.
//
// Cells are (col, row), both from 0. Row 0 is the fixed header row and column
// 0 the fixed first column: they stay in view while the rest scrolls (they are
// drawn by the table's header sections). RowCount and ColCount include the
// fixed row and column, so a grid of k data rows plus one trailing empty row
// has RowCount k + 2. Every cell starts empty; the cells are read-only for the
// user, who can select ranges and resize columns.

#include <QString>
#include <QTableWidget>

namespace kelvaro {

class StringGrid : public QTableWidget {
 public:
  explicit StringGrid(QWidget* parent = nullptr);

  int RowCount() const { return rowCount() + 1; }
  int ColCount() const { return columnCount() + 1; }
  // At least 1 (the fixed row / column); new cells are empty.
  void SetRowCount(int rows);
  void SetColCount(int cols);

  // The empty text outside the grid; writes outside the grid are dropped.
  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);

  void SetColWidth(int col, int width);
  int ColWidth(int col) const;
  // Empties every cell, the fixed ones included; the counts stay.
  void ClearCells();

 private:
  QString corner_;
};

}  // namespace kelvaro
