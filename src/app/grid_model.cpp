/*
 * Holds a text grid in packed byte rows and presents it to Qt views as a table model. PackedRow
 * encodes one row as a cell count, the cumulative end offset of each cell, then the texts.
 * GridModel keeps row 0 in header_ and the data rows in rows_, and shifts grid (col, row) by one
 * to view (row - 1, col - 1). Appends only grow rows_ and record the first changed shown row.
 * FlushRows then sends one dataChanged for the changed rows and one insertion for the new ones.
 * Shrinking the grid, a new column count and ClearCells reset the view instead and drop marks.
 */
#include "app/grid_model.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/system_text.h"

namespace kelvaro {
namespace {

// memcpy reads and writes a uint32 inside char storage without alignment or aliasing concerns; the
// native byte order is kept.
uint32_t LoadU32(const char* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void StoreU32(char* at, uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

// --- PackedRow ---

size_t PackedRow::size() const { return bytes_.size() < 4 ? 0 : LoadU32(bytes_.data()); }

// A cell runs from the previous cell's end offset (0 for cell 0) to its own. Example: cells "ab",
// "" and "xyz" store ends 2, 2 and 5, so cell 2 starts at byte 2 of the texts with length 5 - 2 =
// 3.
std::string_view PackedRow::cell(size_t c) const {
  const size_t n = size();
  if (c >= n) return {};
  const char* ends = bytes_.data() + 4;
  const char* text = ends + 4 * n;
  const uint32_t begin = c == 0 ? 0 : LoadU32(ends + 4 * (c - 1));
  return std::string_view(text + begin, LoadU32(ends + 4 * c) - begin);
}

void PackedRow::Assign(std::string_view first, const std::vector<std::string>& values, size_t width) {
  // Count the first cell plus every value, capped at width. Example: 3 values with width 3 give n
  // = 3, so values[2] is dropped; width 0 gives n = 0 and an emptied row.
  const size_t n = std::min(values.size() + 1, width);
  if (n == 0) {
    Clear();
    return;
  }
  // The total text size is summed first so the buffer is sized by one resize: 4 bytes for the
  // count, 4 per cell for the ends, then the texts.
  size_t textBytes = first.size();
  for (size_t c = 1; c < n; ++c) textBytes += values[c - 1].size();
  bytes_.resize(4 + 4 * n + textBytes);
  char* out = bytes_.data();
  StoreU32(out, uint32_t(n));
  char* ends = out + 4;
  char* text = ends + 4 * n;
  uint32_t at = 0;
  // An empty view may have no bytes at all (a null pointer); memcpy must
  // not be handed one, even for zero bytes.
  if (!first.empty()) std::memcpy(text, first.data(), first.size());
  at += uint32_t(first.size());
  StoreU32(ends, at);
  for (size_t c = 1; c < n; ++c) {
    const std::string& v = values[c - 1];
    std::memcpy(text + at, v.data(), v.size());
    at += uint32_t(v.size());
    StoreU32(ends + 4 * c, at);
  }
}

// Builds into a fresh string and swaps it in only at the end, because the views in cells may point
// into the current bytes_, as they do when called from Set and Truncate.
void PackedRow::Build(const std::vector<std::string_view>& cells) {
  size_t textBytes = 0;
  for (std::string_view c : cells) textBytes += c.size();
  std::string bytes(4 + 4 * cells.size() + textBytes, '\0');
  StoreU32(bytes.data(), uint32_t(cells.size()));
  char* ends = bytes.data() + 4;
  char* text = ends + 4 * cells.size();
  uint32_t at = 0;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (!cells[c].empty()) std::memcpy(text + at, cells[c].data(), cells[c].size());
    at += uint32_t(cells[c].size());
    StoreU32(ends + 4 * c, at);
  }
  bytes_.swap(bytes);
}

void PackedRow::Set(size_t c, std::string_view text) {
  std::vector<std::string_view> cells;
  // The row widens to c + 1 cells when c is past its end, and the cells in between come from
  // cell(), which reads "" there. Example: 2 cells and Set(4, x) give 5 cells, with cells 2 and 3
  // empty.
  const size_t n = std::max(size(), c + 1);
  cells.reserve(n);
  for (size_t i = 0; i < n; ++i) cells.push_back(i == c ? text : cell(i));
  Build(cells);  // builds a new buffer before the old one (the views' bytes) goes
}

void PackedRow::Truncate(size_t width) {
  // A row no wider than width keeps its buffer, so short and empty rows cost nothing here.
  if (size() <= width) return;
  std::vector<std::string_view> cells;
  for (size_t i = 0; i < width; ++i) cells.push_back(cell(i));
  Build(cells);
}

// --- GridModel ---

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent), firstDirty_(INT_MAX) {}

void GridModel::SetRowCount(int rows) {
  // rows counts the header row, so rows_ holds rows - 1 entries, and anything below 1 counts as 1.
  // Example: SetRowCount(2) leaves one data row.
  const size_t dataRows = static_cast<size_t>(std::max(rows, 1) - 1);
  // Growing only appends empty rows; the view is told of them at the next FlushRows, so no reset
  // is needed.
  if (dataRows >= rows_.size()) {
    rows_.resize(dataRows);  // shown at the next flush
    return;
  }
  // Only shrinking clears the stored-NULL marks, whose rows may be gone, and resets the view; the
  // number-column marks stay.
  storedNullTexts_.clear();
  beginResetModel();
  rows_.resize(dataRows);
  // After the reset the view knows every row and nothing is pending, so no insertion or dirty
  // range is left for FlushRows.
  shownRows_ = static_cast<int>(rows_.size());
  firstDirty_ = INT_MAX;
  endResetModel();
}

void GridModel::ForgetMarks() {
  numberColumns_.clear();
  storedNullTexts_.clear();
}

void GridModel::SetNumberColumn(int col, bool isNumber) {
  if (col < 0) return;
  if (size_t(col) >= numberColumns_.size()) numberColumns_.resize(size_t(col) + 1, false);
  numberColumns_[size_t(col)] = isNumber;
}

bool GridModel::IsNumberColumn(int col) const {
  return col >= 0 && size_t(col) < numberColumns_.size() && numberColumns_[size_t(col)];
}

void GridModel::MarkStoredNullText(int col, int row) {
  // The key holds the row in the high 32 bits and the column in the low 32. A repeated mark is
  // stored again, and lookups search the list linearly.
  storedNullTexts_.push_back((int64_t(row) << 32) | uint32_t(col));
}

bool GridModel::IsNullCell(int col, int row) const {
  // Only a cell whose text is exactly "<NULL>" can be a NULL; among those, the marked ones are
  // excluded.
  if (Cell(col, row) != "<NULL>") return false;
  const int64_t key = (int64_t(row) << 32) | uint32_t(col);
  return std::find(storedNullTexts_.begin(), storedNullTexts_.end(), key) == storedNullTexts_.end();
}

void GridModel::SetColCount(int cols) {
  // Fewer than 1 column becomes 1, the fixed column. An unchanged count returns before
  // ForgetMarks, so the marks survive.
  cols = std::max(cols, 1);
  if (cols == colCount_) return;
  ForgetMarks();
  beginResetModel();
  colCount_ = cols;
  // Rows wider than cols are cut. A narrower row needs no change, since the cells it lacks read as
  // empty.
  header_.Truncate(size_t(cols));
  for (PackedRow& row : rows_) row.Truncate(size_t(cols));
  shownRows_ = static_cast<int>(rows_.size());
  firstDirty_ = INT_MAX;
  endResetModel();
}

std::string_view GridModel::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= RowCount()) return {};
  return RowAt(row).cell(size_t(col));
}

void GridModel::SetCell(int col, int row, std::string_view text) {
  if (col < 0 || row < 0 || col >= colCount_ || row >= RowCount()) return;
  PackedRow& cells = RowAt(row);
  // Writing "" past a row's stored cells is skipped: those cells already read as empty, and the
  // row buffer is not widened.
  if (cells.size() <= size_t(col) && text.empty()) return;
  cells.Set(size_t(col), text);
  // Row 0 is the horizontal header, whose cell 0 is the corner and has no section. Column 0 is the
  // vertical header, and every other cell is item (row - 1, col - 1). Rows past shownRows_ are not
  // yet known to the view and get no signal.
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
  ForgetMarks();
  beginResetModel();
  header_.Clear();
  for (PackedRow& row : rows_) row.Clear();
  shownRows_ = static_cast<int>(rows_.size());
  firstDirty_ = INT_MAX;
  endResetModel();
}

void GridModel::MarkChanged(int row) {
  // Rows beyond shownRows_ are announced by the insertion in FlushRows, so only rows the view
  // already knows are marked as changed.
  if (row <= shownRows_) firstDirty_ = std::min(firstDirty_, row);
}

void GridModel::AppendGridRow(const std::vector<std::string>& values) {
  // rows_ grows by one on every call, and the values fill the row numbered gridRowNumber_ when it
  // lies inside the grid. Example: after a reset to row count 2 with number 1, the first append
  // makes 2 data rows, fills row 1 and leaves row 2 as the empty trailing row.
  rows_.emplace_back();
  const int row = gridRowNumber_;
  if (row >= 1 && row < RowCount()) {
    // Cell 0 gets the row number in decimal, and values beyond colCount_ - 1 are cut off by the
    // width.
    rows_[size_t(row - 1)].Assign(std::to_string(row), values, size_t(colCount_));
    MarkChanged(row);
  }
  ++gridRowNumber_;
}

void GridModel::FlushRows() {
  // One dataChanged covers every item column from the first changed row to the last shown row. The
  // vertical header is signalled too, because column 0 holds the row numbers.
  if (firstDirty_ <= shownRows_) {
    Q_EMIT dataChanged(index(firstDirty_ - 1, 0), index(shownRows_ - 1, std::max(colCount_ - 2, 0)));
    Q_EMIT headerDataChanged(Qt::Vertical, firstDirty_ - 1, shownRows_ - 1);
  }
  firstDirty_ = INT_MAX;
  const int total = static_cast<int>(rows_.size());
  // Every row added since the last flush reaches the view in a single insertion.
  if (total > shownRows_) {
    beginInsertRows(QModelIndex(), shownRows_, total - 1);
    shownRows_ = total;
    endInsertRows();
  }
}

// The view's rows leave out the header row, and its columns leave out column 0.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount_ - 1; }

namespace {
QString Display(std::string_view text) { return FromSystem(text); }
}  // namespace

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const int col = index.column() + 1;
  const int row = index.row() + 1;
  switch (role) {
    case Qt::DisplayRole:
      return Display(Cell(col, row));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment((IsNumberColumn(col) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::ToolTipRole: {
      const QString text = Display(Cell(col, row));
      // The length is counted in QString characters after conversion from the system code page.
      return text.size() > kTooltipChars ? QVariant(text) : QVariant();
    }
    case kNullRole:
      return IsNullCell(col, row);
    default:
      return QVariant();
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) return Display(Cell(section + 1, 0));
  return Display(Cell(0, section + 1));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // ItemIsEditable is absent, so the view cannot edit cells.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace kelvaro
