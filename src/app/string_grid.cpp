/*
 * A QTableView that shows a GridModel through a GridSortModel, with a light cell delegate and a
 * grid-style API in grid coordinates. Header clicks cycle the sort, and the sort indicator follows
 * the proxy's sort column. Column widths are kept in colWidths_ by view column; user drags,
 * SetColWidth and FitColumns fill it, and it is reapplied after every model reset. Fitting can
 * wait for the first flush that shows rows. View rows and selections are mapped back through the
 * proxy to grid rows before cells are read, and the copy key puts the selection on the clipboard
 * as tab text.
 */
#include "app/string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>

#include "app/grid_csv.h"
#include "app/grid_sort.h"
#include "app/system_text.h"

namespace kelvaro {
namespace {
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;
constexpr int kTextMargin = 3;
constexpr int kMinFittedWidth = 32;
// Room for the sort indicator beside a header text.
constexpr int kHeaderExtra = 22;

// Draws a cell as a plain text grid does: one line of text from the left,
// cut at the cell's edge; the selection in the highlight colours. Cheaper
// than the styled delegate, which lays every cell's text out for wrapping
// and eliding.
class CellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty cell gets only its background, with no pen or font changes.
    if (text.isEmpty()) return;
    const bool isNull = index.data(GridModel::kNullRole).toBool();
    const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter->save();
    QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (isNull) pen.setAlphaF(0.45f);  // a NULL, dimmed: not the text "<NULL>"
    painter->setPen(pen);
    if (isNull) {
      QFont italic = painter->font();
      italic.setItalic(true);
      painter->setFont(italic);
    }
    painter->setClipRect(option.rect);
    // Only left or right is taken from the model's alignment; the text is always centred
    // vertically.
    const Qt::Alignment horizontal = (align & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    painter->drawText(option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                      horizontal | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
  }
};
}  // namespace

StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent), model_ptr_(new GridModel(this)), firstColWidth_(kDefaultColWidth) {
  // The proxy wraps the model, and the view is given the proxy, so every index the view hands out
  // is a proxy index.
  sort_ = new GridSortModel(*model_ptr_, this);
  setModel(sort_);
  setItemDelegate(new CellDelegate(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);  // a long text is cut at the cell edge
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  verticalHeader()->setMinimumSectionSize(kDefaultRowHeight);
  verticalHeader()->setFixedWidth(kDefaultColWidth);
  verticalHeader()->setHighlightSections(false);
  // A header click sorts the view (three states, see GridSortModel); the
  // clicks on cells, double clicks included, stay the view's.
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(false);
  // After CycleSort the indicator is shown only while a column is sorted; the third click on a
  // column leaves sortColumn at -1 and hides it.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    sort_->CycleSort(section);
    if (sort_->sortColumn() < 0) {
      horizontalHeader()->setSortIndicatorShown(false);
    } else {
      horizontalHeader()->setSortIndicatorShown(true);
      horizontalHeader()->setSortIndicator(sort_->sortColumn(), sort_->sortOrder());
    }
  });
  // A width the user drags stays with its column.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // Missing entries are filled with 0, which ApplyColWidths reads as the default width.
    if (size_t(section) >= colWidths_.size()) colWidths_.resize(size_t(section) + 1, 0);
    colWidths_[size_t(section)] = size;
  });
  // After every reset (new column count, ClearCells, shrinking), the widths in colWidths_ are put
  // back on the header sections.
  connect(model_ptr_, &QAbstractItemModel::modelReset, this, [this] { ApplyColWidths(); });
  // The initial 5 by 5 grid shows 4 item columns and 4 data rows.
  SetColCount(5);
  SetRowCount(5);
}

void StringGrid::SetColCount(int cols) { model_ptr_->SetColCount(cols); }

void StringGrid::ClearSort() {
  sort_->ClearSort();
  horizontalHeader()->setSortIndicatorShown(false);
}

void StringGrid::FlushRows() {
  model_ptr_->FlushRows();
  // Fitting waits until the view shows at least one data row, so widths are measured on rows and
  // not on the header alone.
  if (fitPending_ && model_ptr_->rowCount() > 0) FitPendingColumns();
}

void StringGrid::FitColumnsOnNextRows() { fitPending_ = true; }

void StringGrid::FitPendingColumns() {
  if (!fitPending_) return;
  fitPending_ = false;
  FitColumns();
}

void StringGrid::FitColumns() {
  const QFontMetrics cells = fontMetrics();
  const QFontMetrics headers = horizontalHeader()->fontMetrics();
  // At most kFitRows data rows are measured. Texts are cut to kTooltipChars characters, so a long
  // cell does not widen its column past that; its tooltip shows the rest.
  const int rows = std::min(model_ptr_->RowCount() - 1, kFitRows);
  auto clipped = [](QString text) {
    if (text.size() > GridModel::kTooltipChars) text.truncate(GridModel::kTooltipChars);
    return text;
  };
  colWidths_.assign(size_t(std::max(ColCount() - 1, 0)), 0);
  for (int c = 1; c < ColCount(); ++c) {
    // The header text gets kHeaderExtra so the sort indicator fits beside it.
    int width = headers.horizontalAdvance(clipped(Cell(c, 0))) + kHeaderExtra;
    for (int r = 1; r <= rows; ++r) {
      width = std::max(width, cells.horizontalAdvance(clipped(Cell(c, r))) + 2 * kTextMargin + 4);
    }
    // Example: a header "id" 12 px wide gives 34, and a cell "7" 7 px wide gives 7 + 6 + 4 = 17,
    // so the column gets 34. Any result below kMinFittedWidth is raised to it.
    colWidths_[size_t(c - 1)] = std::max(width, kMinFittedWidth);
  }
  ApplyColWidths();
}

int StringGrid::GridRowOf(int viewRow) const {
  // View row, then proxy index, then source row, then grid row by adding 1; a view row that is out
  // of range gives -1.
  const QModelIndex source = sort_->mapToSource(sort_->index(viewRow, 0));
  return source.isValid() ? source.row() + 1 : -1;
}

std::pair<int, int> StringGrid::GridCellOf(const QModelIndex& viewIndex) const {
  // Accepts both proxy and source indices, mapping only the proxy's.
  const QModelIndex source = viewIndex.model() == sort_ ? sort_->mapToSource(viewIndex) : viewIndex;
  if (!source.isValid()) return {-1, -1};
  return {source.column() + 1, source.row() + 1};
}

void StringGrid::ApplyColWidths() {
  QHeaderView* header = horizontalHeader();
  // A copy is needed because resizeSection emits sectionResized, whose handler writes colWidths_
  // during the loop. A width of 0 or a missing entry gives the default.
  const std::vector<int> widths = colWidths_;  // setting a width reports it back
  for (int c = 0; c < header->count(); ++c) {
    const int w = size_t(c) < widths.size() && widths[size_t(c)] > 0 ? widths[size_t(c)] : kDefaultColWidth;
    // A section is resized only when its size differs, sparing needless resize signals.
    if (header->sectionSize(c) != w) header->resizeSection(c, w);
  }
}

QString StringGrid::Cell(int col, int row) const { return FromSystem(model_ptr_->Cell(col, row)); }

void StringGrid::SetCell(int col, int row, const QString& text) { model_ptr_->SetCell(col, row, ToSystem(text)); }

void StringGrid::SetColWidth(int col, int width) {
  // Column 0 is drawn by the vertical header, whose width is fixed.
  if (col == 0) {
    firstColWidth_ = width;
    verticalHeader()->setFixedWidth(width);
  } else if (col > 0) {
    // A width for a column not yet in the grid is stored and applied when the column exists.
    if (size_t(col - 1) >= colWidths_.size()) colWidths_.resize(size_t(col), 0);
    colWidths_[size_t(col - 1)] = width;
    if (col < ColCount()) horizontalHeader()->resizeSection(col - 1, width);
  }
}

int StringGrid::ColWidth(int col) const {
  if (col == 0) return firstColWidth_;
  if (col > 0 && col < ColCount()) return horizontalHeader()->sectionSize(col - 1);
  return 0;
}

bool StringGrid::SelectionRect(int& top, int& left, int& bottom, int& right) const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return false;
  // The bounding box of every selected index, in view rows and columns.
  top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
  for (const QModelIndex& i : selected) {
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
    left = std::min(left, i.column());
    right = std::max(right, i.column());
  }
  return true;
}

std::vector<QStringList> StringGrid::SelectionCells() const {
  std::vector<QStringList> cells;
  int top, left, bottom, right;
  if (!SelectionRect(top, left, bottom, right)) return cells;
  for (int r = top; r <= bottom; ++r) {
    QStringList row;
    const int gridRow = GridRowOf(r);
    for (int c = left; c <= right; ++c) {
      // Unselected cells inside the box are copied as empty, keeping every row the same length.
      // View column c is grid column c + 1, and the row goes through the sort mapping.
      row << (selectionModel()->isSelected(sort_->index(r, c)) ? Cell(c + 1, gridRow) : QString());
    }
    cells.push_back(row);
  }
  return cells;
}

std::vector<QStringList> StringGrid::ViewRows() const {
  std::vector<QStringList> rows;
  const int count = sort_->rowCount();
  rows.reserve(size_t(count));
  for (int r = 0; r < count; ++r) {
    QStringList row;
    const int gridRow = GridRowOf(r);
    // Only rows the proxy shows are included, in view order; column 0 is left out.
    for (int c = 1; c < ColCount(); ++c) row << Cell(c, gridRow);
    rows.push_back(row);
  }
  return rows;
}

QStringList StringGrid::SelectionHeader() const {
  int top, left, bottom, right;
  if (!SelectionRect(top, left, bottom, right)) {
    // With no selection, every item column is named, view columns 0 to ColCount - 2.
    left = 0;
    right = ColCount() - 2;
  }
  QStringList names;
  for (int c = left; c <= right; ++c) names << Cell(c + 1, 0);
  return names;
}

QString StringGrid::SelectionText() const { return TabText(SelectionCells()); }

void StringGrid::CopySelection() const {
  const QString text = SelectionText();
  // An empty selection leaves the clipboard untouched.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
  // The copy key sequence is handled here; every other key goes to QTableView.
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace kelvaro
