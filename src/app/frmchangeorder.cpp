/*
 * Implements the modal column-order editor. The constructor builds a three-column table, and
 * FormCreate fills one row per column descriptor with its name (read only), colorder and xoffset.
 * Cell, SetCell and RowCount give a text-grid view of the table in which row 0 is the header and
 * row i + 1 is descriptor i. OK parses every number cell before it changes any descriptor, and
 * writes them back only when all of them parse. The descriptors are held by reference, so the
 * changes land directly in the caller's vector.
 */
#include "app/frmchangeorder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

#include "app/dialogs.h"
#include "app/system_text.h"
#include "common/number_forms.h"

namespace kelvaro {
namespace {

// The grid's columns are name, colorder and offset; Cell and SetCell check col against this count.
constexpr int kColumns = 3;

}  // namespace

Tfrmchangeorder::Tfrmchangeorder(ColumnDescriptors& columns, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), columns_(columns), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmchangeorder"));
  setWindowTitle(QStringLiteral("change colorder"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(true);
  resize(470, 480);

  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setColumnCount(kColumns);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Any key press starts an edit, so the user can type over a number without double-clicking it
  // first.
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Button1 = new QPushButton(QStringLiteral(" 确定(ok)"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2 = new QPushButton(QStringLiteral("取消(cancel)"), this);
  Button2->setObjectName(QStringLiteral("Button2"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Label1);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StringGrid1, 1);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  // FormCreate runs last because it fills StringGrid1 and Label1, which must already exist.
  FormCreate();
}

void Tfrmchangeorder::FormCreate() {
  ok_ = false;
  // There is one row per descriptor; an empty vector leaves only the header, and Label1 shows 0.
  StringGrid1->setRowCount(int(columns_.size()));
  StringGrid1->setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("colorder"), QStringLiteral("offset")});
  for (int i = 0; i < int(columns_.size()); ++i) {
    const ColumnDescriptor& column = columns_[size_t(i)];
    // The first column is fixed: the name is shown, not edited.
    auto* name = new QTableWidgetItem(FromSystem(column.name));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    name->setBackground(palette().button());  // drawn as the fixed column it is
    StringGrid1->setItem(i, 0, name);
    StringGrid1->setItem(i, 1, new QTableWidgetItem(QString::number(column.colorder)));
    StringGrid1->setItem(i, 2, new QTableWidgetItem(QString::number(column.xoffset)));
  }
  StringGrid1->resizeColumnToContents(0);
  Label1->setText(QString::number(columns_.size()));
}

QString Tfrmchangeorder::Cell(int col, int row) const {
  // Rows count from the header, so row == rowCount() is the last descriptor. For example, with 3
  // descriptors rows 0..3 are valid and row 3 reads table row 2; anything outside gives empty
  // text.
  if (col < 0 || col >= kColumns || row < 0 || row > StringGrid1->rowCount()) return QString();
  const QTableWidgetItem* item = row == 0 ? StringGrid1->horizontalHeaderItem(col) : StringGrid1->item(row - 1, col);
  return item == nullptr ? QString() : item->text();
}

void Tfrmchangeorder::SetCell(int col, int row, const QString& text) {
  // Only columns 1 and 2 of descriptor rows can be typed into; the name column and the header row
  // are refused without a message.
  if (col < 1 || col >= kColumns || row < 1 || row > StringGrid1->rowCount()) return;
  StringGrid1->item(row - 1, col)->setText(text);
}

// The header row is counted too, so 3 descriptors give 4.
int Tfrmchangeorder::RowCount() const { return StringGrid1->rowCount() + 1; }

void Tfrmchangeorder::Button1Click() {
  // Every cell is read before any descriptor changes: a bad cell leaves
  // them all as they were.
  std::vector<int32_t> orders;
  std::vector<int32_t> offsets;
  orders.reserve(columns_.size());
  offsets.reserve(columns_.size());
  // StrToInt throws ConversionError on text that is not an integer; the catch shows its message
  // and returns with ok_ still false and the window open.
  try {
    for (int row = 1; row <= int(columns_.size()); ++row) {
      orders.push_back(StrToInt(ToSystem(Cell(1, row))));
      offsets.push_back(StrToInt(ToSystem(Cell(2, row))));
    }
  } catch (const ConversionError& e) {
    dialogs_.Error(FromSystem(e.what()));
    return;
  }
  // This is reached only when every cell parsed, so orders and offsets hold exactly one entry per
  // descriptor.
  for (size_t i = 0; i < columns_.size(); ++i) {
    columns_[i].colorder = orders[i];
    columns_[i].xoffset = offsets[i];
  }
  ok_ = true;
  accept();
}

void Tfrmchangeorder::Button2Click() {
  ok_ = false;
  reject();
}

}  // namespace kelvaro
