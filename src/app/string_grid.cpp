#include "app/string_grid.h"

#include <QHeaderView>
#include <algorithm>

namespace kelvaro {
namespace {
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;
}  // namespace

StringGrid::StringGrid(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setShowGrid(true);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  verticalHeader()->setFixedWidth(kDefaultColWidth);
  verticalHeader()->setHighlightSections(false);
  SetColCount(5);
  SetRowCount(5);
}

void StringGrid::SetRowCount(int rows) {
  const int old = rowCount();
  setRowCount(std::max(rows, 1) - 1);
  // A header section without an item shows its number; the design's fixed
  // column is empty until written.
  for (int r = old; r < rowCount(); ++r) setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
}

void StringGrid::SetColCount(int cols) {
  const int old = columnCount();
  setColumnCount(std::max(cols, 1) - 1);
  for (int c = old; c < columnCount(); ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

QString StringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return QString();
  if (col == 0 && row == 0) return corner_;
  const QTableWidgetItem* item = nullptr;
  if (row == 0) {
    item = horizontalHeaderItem(col - 1);
  } else if (col == 0) {
    item = verticalHeaderItem(row - 1);
  } else {
    item = this->item(row - 1, col - 1);
  }
  return item != nullptr ? item->text() : QString();
}

void StringGrid::SetCell(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
  if (col == 0 && row == 0) {
    corner_ = text;
  } else if (row == 0) {
    setHorizontalHeaderItem(col - 1, new QTableWidgetItem(text));
  } else if (col == 0) {
    setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
  } else if (QTableWidgetItem* item = this->item(row - 1, col - 1)) {
    item->setText(text);
  } else {
    setItem(row - 1, col - 1, new QTableWidgetItem(text));
  }
}

void StringGrid::SetColWidth(int col, int width) {
  if (col == 0) {
    verticalHeader()->setFixedWidth(width);
  } else if (col > 0 && col < ColCount()) {
    setColumnWidth(col - 1, width);
  }
}

int StringGrid::ColWidth(int col) const {
  if (col == 0) return verticalHeader()->width();
  if (col > 0 && col < ColCount()) return columnWidth(col - 1);
  return 0;
}

void StringGrid::ClearCells() {
  corner_.clear();
  clearContents();
  for (int c = 0; c < columnCount(); ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
  for (int r = 0; r < rowCount(); ++r) setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
}

}  // namespace kelvaro
