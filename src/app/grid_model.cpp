#include "app/grid_model.h"

#include <algorithm>
#include <climits>

#include "app/system_text.h"

namespace kelvaro {
namespace {
const std::string kEmpty;
const std::vector<std::string> kNoCells;
}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent), firstDirty_(INT_MAX) {}

void GridModel::SetRowCount(int rows) {
  const size_t dataRows = static_cast<size_t>(std::max(rows, 1) - 1);
  if (dataRows >= rows_.size()) {
    rows_.resize(dataRows);  // shown at the next flush
    return;
  }
  beginResetModel();
  rows_.resize(dataRows);
  shownRows_ = static_cast<int>(rows_.size());
  firstDirty_ = INT_MAX;
  endResetModel();
}

void GridModel::SetColCount(int cols) {
  cols = std::max(cols, 1);
  if (cols == colCount_) return;
  beginResetModel();
  colCount_ = cols;
  if (header_.size() > size_t(cols)) header_.resize(size_t(cols));
  for (Cells& row : rows_) {
    if (row.size() > size_t(cols)) row.resize(size_t(cols));
  }
  shownRows_ = static_cast<int>(rows_.size());
  firstDirty_ = INT_MAX;
  endResetModel();
}

const std::string& GridModel::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= RowCount()) return kEmpty;
  if (col == 0 && row == 0) return corner_;
  const Cells& cells = row == 0 ? header_ : rows_[size_t(row - 1)];
  return size_t(col) < cells.size() ? cells[size_t(col)] : kEmpty;
}

const std::vector<std::string>& GridModel::Row(int row) const {
  if (row == 0) return header_;
  if (row < 0 || row >= RowCount()) return kNoCells;
  return rows_[size_t(row - 1)];
}

void GridModel::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= colCount_ || row >= RowCount()) return;
  if (col == 0 && row == 0) {
    corner_ = std::move(text);
    return;
  }
  Cells& cells = row == 0 ? header_ : rows_[size_t(row - 1)];
  if (cells.size() <= size_t(col)) {
    if (text.empty()) return;
    cells.resize(size_t(col) + 1);
  }
  cells[size_t(col)] = std::move(text);
  if (row == 0) {
    if (col > 0) Q_EMIT headerDataChanged(Qt::Horizontal, col - 1, col - 1);
  } else if (row <= shownRows_) {
    if (col == 0) {
      Q_EMIT headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else {
      const QModelIndex at = index(row - 1, col - 1);
      Q_EMIT dataChanged(at, at);
    }
  }
}

void GridModel::ClearCells() {
  beginResetModel();
  corner_.clear();
  header_.clear();
  for (Cells& row : rows_) Cells().swap(row);
  shownRows_ = static_cast<int>(rows_.size());
  firstDirty_ = INT_MAX;
  endResetModel();
}

void GridModel::MarkChanged(int row) {
  if (row <= shownRows_) firstDirty_ = std::min(firstDirty_, row);
}

void GridModel::AppendGridRow(const std::vector<std::string>& values) {
  rows_.emplace_back();
  const int row = gridRowNumber_;
  if (row >= 1 && row < RowCount()) {
    Cells& cells = rows_[size_t(row - 1)];
    const size_t width = std::min(values.size() + 1, size_t(colCount_));
    cells.resize(width);
    cells[0] = std::to_string(row);
    for (size_t c = 1; c < width; ++c) cells[c] = values[c - 1];
    MarkChanged(row);
  }
  ++gridRowNumber_;
}

void GridModel::FlushRows() {
  if (firstDirty_ <= shownRows_) {
    Q_EMIT dataChanged(index(firstDirty_ - 1, 0), index(shownRows_ - 1, std::max(colCount_ - 2, 0)));
    Q_EMIT headerDataChanged(Qt::Vertical, firstDirty_ - 1, shownRows_ - 1);
  }
  firstDirty_ = INT_MAX;
  const int total = static_cast<int>(rows_.size());
  if (total > shownRows_) {
    beginInsertRows(QModelIndex(), shownRows_, total - 1);
    shownRows_ = total;
    endInsertRows();
  }
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount_ - 1; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
  return FromSystem(Cell(index.column() + 1, index.row() + 1));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) return FromSystem(Cell(section + 1, 0));
  return FromSystem(Cell(0, section + 1));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace kelvaro
