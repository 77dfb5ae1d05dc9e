#pragma once
// GridSortModel: the order in which a StringGrid shows the rows of its page.
//
// A sort proxy between the GridModel and the view. Its sort column is -1
// (the read order: the rows as the page run appended them) until a header
// click asks for a column; CycleSort moves a column through ascending,
// descending and back to the read order. Number columns compare as numbers,
// other columns by the locale, case-insensitively; NULL cells come before
// every value, and equal values keep their read order. While sorted, rows
// without a row number (the grid's trailing empty row) are left out, so they
// do not sort among the data. The rows and the paging stay the model's: only
// the view's order changes.

#include <QSortFilterProxyModel>

namespace kelvaro {

class GridModel;

class GridSortModel final : public QSortFilterProxyModel {
 public:
  explicit GridSortModel(GridModel& source, QObject* parent = nullptr);

  // A click on the header of view column `column`: the first sorts it
  // ascending, a second descending, a third restores the read order; a
  // click on another column starts that one ascending.
  void CycleSort(int column);
  // Back to the read order.
  void ClearSort();

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  GridModel& source_;
};

}  // namespace kelvaro
