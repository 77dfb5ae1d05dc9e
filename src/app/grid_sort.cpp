/*
 * Orders and filters the grid's rows for the view through a QSortFilterProxyModel, reading NULL
 * flags, display texts and number-column marks from the wrapped GridModel. sort(-1) in the
 * constructor starts in read order. CycleSort and ClearSort change the sort column and then
 * invalidate, because filterAcceptsRow depends on whether any column is sorted.
 */
#include "app/grid_sort.h"

#include <QCollator>

#include "app/grid_model.h"

namespace kelvaro {

GridSortModel::GridSortModel(GridModel& source, QObject* parent) : QSortFilterProxyModel(parent), source_(source) {
  setSourceModel(&source);
  setSortCaseSensitivity(Qt::CaseInsensitive);
  setSortLocaleAware(true);
  setDynamicSortFilter(true);
  sort(-1);
}

void GridSortModel::CycleSort(int column) {
  if (column != sortColumn()) {
    sort(column, Qt::AscendingOrder);
  } else if (sortOrder() == Qt::AscendingOrder) {
    sort(column, Qt::DescendingOrder);
  } else {
    ClearSort();
    return;
  }
  invalidate();  // the filter depends on the sort
}

bool GridSortModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // Source row r is grid row r + 1. A row whose column-0 cell, its row number, is empty is hidden
  // only while a column is sorted.
  return sortColumn() < 0 || !source_.Cell(0, sourceRow + 1).empty();
}

void GridSortModel::ClearSort() {
  // Sorting column -1 keeps the present order; the read order needs the
  // mapping rebuilt from the source.
  sort(-1);
  invalidate();
}

bool GridSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const bool leftNull = source_.data(left, GridModel::kNullRole).toBool();
  const bool rightNull = source_.data(right, GridModel::kNullRole).toBool();
  // Returns true only when left is a NULL and right is not; two NULLs compare equal both ways.
  if (leftNull || rightNull) return leftNull && !rightNull;
  const QString a = source_.data(left, Qt::DisplayRole).toString();
  const QString b = source_.data(right, Qt::DisplayRole).toString();
  if (source_.IsNumberColumn(left.column() + 1)) {
    bool aOk = false, bOk = false;
    const double x = a.toDouble(&aOk);
    const double y = b.toDouble(&bOk);
    if (aOk && bOk) {
      if (x != y) return x < y;
      // Equal numbers fall back to the source row, so equal values keep their read order.
      return left.row() < right.row();
    }
    // Example: 5 against "abc": only 5 reads as a number, so 5 comes first whichever side it is
    // on.
    if (aOk != bOk) return aOk;  // numbers before texts that do not read as one
  }
  // Both texts are case-folded before the locale-aware comparison, making the order
  // case-insensitive.
  const int order = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
  if (order != 0) return order < 0;
  return left.row() < right.row();
}

}  // namespace kelvaro
