#pragma once
// GridModel: the cells of a text grid addressed like the design's grid, as a
// Qt table model.
//
// Cells are (col, row), both from 0; row 0 is the header row and column 0 the
// fixed first column. RowCount and ColCount include them. Cell texts are held
// as the core gives them (system code page bytes) and turned into QString only
// when the view draws a cell. Data rows are vectors of texts; a row shorter
// than ColCount reads "" for the cells it lacks, so empty rows (the trailing
// row of a result grid) cost no cell storage.
//
// The view sees row 0 as its horizontal header, column 0 as its vertical
// header, and cell (c, r) for c, r >= 1 as its item (r - 1, c - 1).
//
// Appending (AppendGridRow, and SetRowCount growing the grid) is cheap: the
// rows are stored at once and every cell query sees them, but the view learns
// of them only at FlushRows(), in one insertion of all rows added since the
// last flush. The window flushes at every message pump of a long command and
// when the command ends. Every other structural change (shrinking, column
// count, ClearCells) flushes first and resets the view.

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro {

class GridModel final : public QAbstractTableModel {
 public:
  explicit GridModel(QObject* parent = nullptr);

  int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
  int ColCount() const { return colCount_; }
  // At least 1 (the fixed row / column); new cells are empty.
  void SetRowCount(int rows);
  void SetColCount(int cols);

  // The empty text outside the grid; writes outside the grid are dropped.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // Empties every cell, the fixed ones included; the counts stay.
  void ClearCells();

  // Row r from column 0 on; an empty vector outside the grid.
  const std::vector<std::string>& Row(int row) const;

  // The grid row the next appended row fills (1 after a reset).
  int32_t GridRowNumber() const { return gridRowNumber_; }
  void SetGridRowNumber(int32_t row) { gridRowNumber_ = row; }
  // One more row; cell (0, GridRowNumber) gets GridRowNumber in decimal and
  // cell (c + 1, GridRowNumber) value c; GridRowNumber moves on by one.
  void AppendGridRow(const std::vector<std::string>& values);
  // Announces the rows appended since the last flush to the view.
  void FlushRows();

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  using Cells = std::vector<std::string>;
  void MarkChanged(int row);

  std::string corner_;
  Cells header_;            // row 0, from column 0 on
  std::vector<Cells> rows_;  // rows 1 .. RowCount - 1
  int colCount_ = 1;
  int32_t gridRowNumber_ = 1;
  // The view knows rows 1 .. shownRows_ of the grid; rows from firstDirty_
  // up to shownRows_ changed since the last flush (INT_MAX: none).
  int shownRows_ = 0;
  int firstDirty_;
};

}  // namespace kelvaro
