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

#include "app/system_text.h"

namespace kelvaro {
namespace {
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;
constexpr int kTextMargin = 3;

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
    if (text.isEmpty()) return;
    painter->save();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(kTextMargin, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      text);
    painter->restore();
  }
};
}  // namespace

StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent), model_ptr_(new GridModel(this)), firstColWidth_(kDefaultColWidth) {
  setModel(model_ptr_);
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
  // A width the user drags stays with its column.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (size_t(section) >= colWidths_.size()) colWidths_.resize(size_t(section) + 1, 0);
    colWidths_[size_t(section)] = size;
  });
  connect(model_ptr_, &QAbstractItemModel::modelReset, this, [this] { ApplyColWidths(); });
  SetColCount(5);
  SetRowCount(5);
}

void StringGrid::SetColCount(int cols) { model_ptr_->SetColCount(cols); }

void StringGrid::ApplyColWidths() {
  QHeaderView* header = horizontalHeader();
  const std::vector<int> widths = colWidths_;  // setting a width reports it back
  for (int c = 0; c < header->count(); ++c) {
    const int w = size_t(c) < widths.size() && widths[size_t(c)] > 0 ? widths[size_t(c)] : kDefaultColWidth;
    if (header->sectionSize(c) != w) header->resizeSection(c, w);
  }
}

QString StringGrid::Cell(int col, int row) const { return FromSystem(model_ptr_->Cell(col, row)); }

void StringGrid::SetCell(int col, int row, const QString& text) { model_ptr_->SetCell(col, row, ToSystem(text)); }

void StringGrid::SetColWidth(int col, int width) {
  if (col == 0) {
    firstColWidth_ = width;
    verticalHeader()->setFixedWidth(width);
  } else if (col > 0) {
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

QString StringGrid::SelectionText() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return QString();
  int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
  for (const QModelIndex& i : selected) {
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
    left = std::min(left, i.column());
    right = std::max(right, i.column());
  }
  QString text;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (c > left) text += QLatin1Char('\t');
      if (selectionModel()->isSelected(model_ptr_->index(r, c))) text += Cell(c + 1, r + 1);
    }
    text += QLatin1Char('\n');
  }
  return text;
}

void StringGrid::CopySelection() const {
  const QString text = SelectionText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace kelvaro
