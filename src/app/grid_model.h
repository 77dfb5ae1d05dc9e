#pragma once
// GridModel: the cells of a text grid addressed as a text grid (column, row), as a
// Qt table model.
//
// Cells are (col, row), both from 0; row 0 is the header row and column 0 the
// fixed first column. RowCount and ColCount include them. Cell texts are held
// as the core gives them (system code page bytes) and turned into QString only
// when the view draws a cell. A data row is packed into one buffer (its cell
// ends, then its texts: one allocation per row, however many columns); a row
// shorter than ColCount reads "" for the cells it lacks, so empty rows (the
// trailing row of a result grid) cost no cell storage.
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
//
// How the view shows a cell: columns marked as numbers are right-aligned; a
// cell reading "<NULL>" is a NULL and drawn dimmed, unless it was marked as
// holding that text as its stored value (MarkStoredNullText); a cell's
// tooltip is its full text when it is longer than the width a column is
// fitted to. None of this changes the texts: copies read them as they are.

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The cells of one grid row in one string: the cell count n (uint32), the
// end offset of each cell's text (n x uint32, counted from the first text
// byte), then the texts one after the other.
class PackedRow {
 public:
  size_t size() const;
  // "" past the last cell.
  std::string_view cell(size_t c) const;
  // Cell 0 = `first`, cells 1.. = values[0..], at most `width` cells.
  void Assign(std::string_view first, const std::vector<std::string>& values, size_t width);
  // Sets cell c (the row grows to c + 1 cells when shorter).
  void Set(size_t c, std::string_view text);
  // Keeps the first `width` cells.
  void Truncate(size_t width);
  void Clear() { std::string().swap(bytes_); }

 private:
  void Build(const std::vector<std::string_view>& cells);
  std::string bytes_;
};

class GridModel final : public QAbstractTableModel {
 public:
  // data() of this role: true for a NULL cell (see IsNullCell).
  static constexpr int kNullRole = Qt::UserRole + 1;

  explicit GridModel(QObject* parent = nullptr);

  int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
  int ColCount() const { return colCount_; }
  // At least 1 (the fixed row / column); new cells are empty.
  void SetRowCount(int rows);
  void SetColCount(int cols);

  // The empty text outside the grid; writes outside the grid are dropped.
  // A returned text stays valid until the grid next changes.
  std::string_view Cell(int col, int row) const;
  void SetCell(int col, int row, std::string_view text);
  // Empties every cell, the fixed ones included; the counts stay.
  void ClearCells();

  // The grid row the next appended row fills (1 after a reset).
  int32_t GridRowNumber() const { return gridRowNumber_; }
  void SetGridRowNumber(int32_t row) { gridRowNumber_ = row; }
  // One more row; cell (0, GridRowNumber) gets GridRowNumber in decimal and
  // cell (c + 1, GridRowNumber) value c; GridRowNumber moves on by one.
  void AppendGridRow(const std::vector<std::string>& values);
  // Announces the rows appended since the last flush to the view.
  void FlushRows();

  // Grid column `col` holds numbers (drawn right-aligned); all columns are
  // text again after ClearCells or a new column count.
  void SetNumberColumn(int col, bool isNumber);
  bool IsNumberColumn(int col) const;
  // Cell (col, row) reads "<NULL>" because that is its stored text.
  void MarkStoredNullText(int col, int row);
  // The cell is a NULL (its text "<NULL>", not marked as stored text).
  bool IsNullCell(int col, int row) const;
  // Cells whose text is longer than this many characters get a tooltip.
  static constexpr int kTooltipChars = 40;

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void MarkChanged(int row);
  PackedRow& RowAt(int row) { return row == 0 ? header_ : rows_[size_t(row - 1)]; }
  const PackedRow& RowAt(int row) const { return row == 0 ? header_ : rows_[size_t(row - 1)]; }

  void ForgetMarks();

  std::vector<bool> numberColumns_;  // by grid column
  std::vector<int64_t> storedNullTexts_;  // (row << 32 | col), rare, unsorted
  PackedRow header_;             // row 0, from column 0 on (cell 0: the corner)
  std::vector<PackedRow> rows_;  // rows 1 .. RowCount - 1
  int colCount_ = 1;
  int32_t gridRowNumber_ = 1;
  // The view knows rows 1 .. shownRows_ of the grid; rows from firstDirty_
  // up to shownRows_ changed since the last flush (INT_MAX: none).
  int shownRows_ = 0;
  int firstDirty_;
};

}  // namespace kelvaro
