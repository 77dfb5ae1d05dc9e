#pragma once
// StringGrid: the text grid of the windows, addressed by (column, row) like a
// text grid with a fixed header row and first column.
//
// A QTableView over a GridModel (grid_model.h): cells are (col, row), both
// from 0. Row 0 is the fixed header row and column 0 the fixed first column:
// they stay in view while the rest scrolls (they are drawn by the view's
// header sections). RowCount and ColCount include the fixed row and column, so
// a grid of k data rows plus one trailing empty row has RowCount k + 2. Every
// cell starts empty; the cells are read-only for the user, who can select
// ranges, copy them (Ctrl+C: rows separated by line feeds, cells by tabs) and
// resize columns. Column widths belong to the grid, not to its contents: they
// stay when the cells or the column count change, until FitColumnsOnNextRows
// asks for widths fitted to the next rows (a new table).
//
// The view shows the model's rows through a sort proxy (GridSortModel): a
// click on a column header cycles that column through ascending, descending
// and the read order, with the header's sort indicator. Cell coordinates of
// this class (Cell, SetCell, RowCount) are always the model's; a row of the
// view (an index from a view signal, the current index, the selection) is
// turned into the model's row by GridRowOf / GridCellOf.
//
// Texts cross as QString through Cell/SetCell and as the core's bytes (system
// code page) through CellText/SetCellText and AppendGridRow. Rows appended
// reach the screen at FlushRows() (see GridModel).

#include <QString>
#include <QStringList>
#include <QTableView>
#include <utility>
#include <string>
#include <vector>

#include "app/grid_model.h"

namespace kelvaro {

class GridSortModel;

class StringGrid : public QTableView {
  Q_OBJECT

 public:
  explicit StringGrid(QWidget* parent = nullptr);

  GridModel& gridModel() { return *model_ptr_; }
  const GridModel& gridModel() const { return *model_ptr_; }

  int RowCount() const { return model_ptr_->RowCount(); }
  int ColCount() const { return model_ptr_->ColCount(); }
  // At least 1 (the fixed row / column); new cells are empty.
  void SetRowCount(int rows) { model_ptr_->SetRowCount(rows); }
  void SetColCount(int cols);

  // The empty text outside the grid; writes outside the grid are dropped.
  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  // Valid until the grid next changes.
  std::string_view CellText(int col, int row) const { return model_ptr_->Cell(col, row); }
  void SetCellText(int col, int row, std::string_view text) { model_ptr_->SetCell(col, row, text); }

  void SetColWidth(int col, int width);
  int ColWidth(int col) const;
  // Empties every cell, the fixed ones included; the counts stay.
  void ClearCells() { model_ptr_->ClearCells(); }

  // The grid row the next appended row fills; AppendGridRow as GridModel.
  int32_t GridRowNumber() const { return model_ptr_->GridRowNumber(); }
  void SetGridRowNumber(int32_t row) { model_ptr_->SetGridRowNumber(row); }
  void AppendGridRow(const std::vector<std::string>& values) { model_ptr_->AppendGridRow(values); }
  // Shows the appended rows; fits the columns when a fit is pending and
  // rows have come.
  void FlushRows();

  // The next rows to be shown decide the column widths: each column as wide
  // as its header and the texts of the first rows (at most
  // GridModel::kTooltipChars characters of each), instead of the widths kept
  // so far. FitPendingColumns fits to what there is (the header alone when
  // no rows came).
  void FitColumnsOnNextRows();
  void FitPendingColumns();
  bool FitPending() const { return fitPending_; }
  static constexpr int kFitRows = 50;

  // The sort of the view (see above); ClearSort restores the read order.
  GridSortModel& sortModel() { return *sort_; }
  void ClearSort();

  // The model's grid row of view row `viewRow` (view rows from 0 are grid
  // rows from 1), or -1 outside the rows; the model's (col, row) of a view
  // index (-1, -1 for an invalid one).
  int GridRowOf(int viewRow) const;
  std::pair<int, int> GridCellOf(const QModelIndex& viewIndex) const;
  // The cell texts of the selection's rectangle, row by row in view order
  // (cells inside it that are not selected are empty); every data row of
  // the view in view order; the column names. Column ranges are view columns.
  std::vector<QStringList> SelectionCells() const;
  std::vector<QStringList> ViewRows() const;
  // The header texts of the selection's columns (all columns when nothing is
  // selected).
  QStringList SelectionHeader() const;

  // The selected cells as text: the rectangle around the selection, rows
  // separated by "\n", cells by "\t" (cells inside it that are not selected
  // are empty). What Ctrl+C puts on the clipboard.
  QString SelectionText() const;
  void CopySelection() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyColWidths();
  void FitColumns();
  // The selection's rectangle in view coordinates; false when empty.
  bool SelectionRect(int& top, int& left, int& bottom, int& right) const;

  GridModel* model_ptr_;
  GridSortModel* sort_;
  bool fitPending_ = false;
  std::vector<int> colWidths_;  // from column 1 on; 0 = the default width
  int firstColWidth_;
};

}  // namespace kelvaro
