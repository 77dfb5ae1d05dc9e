/*
 * Shows the English message table beside the local one in a two-column table, saves the edited
 * local column and writes the file. FormCreate fills one row for each English entry; local entries
 * missing from the table give empty cells. Cell, SetCell and RowCount address the table as a grid
 * whose row 0 is the header, so grid row i + 1 is table row i. Button1Click updates the local
 * table in memory before it writes the file, so the new texts take effect even when the write
 * fails.
 */
#include "app/frmtranslate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/system_text.h"

namespace kelvaro {
namespace {

// This width applies to both columns.
constexpr int kColumnWidth = 600;

}  // namespace

// Works byte by byte, so "a\r\nb" becomes "a  b", with one space for each byte.
std::string LocalFileEntry(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

TFRMTRANSLATE::TFRMTRANSLATE(MessageTables& tables, Dialogs& dialogs, std::string directory, QWidget* parent)
    : QDialog(parent), tables_(tables), dialogs_(dialogs), directory_(std::move(directory)) {
  setObjectName(QStringLiteral("FRMTRANSLATE"));
  setWindowTitle(QStringLiteral("TRANSLATE THIS APPLICATION INTO MY LANGUAGE"));
  // The dialog stays above other windows and blocks them while it is open.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(true);
  resize(1255, 597);

  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setColumnCount(2);
  StringGrid1->setShowGrid(true);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->setColumnWidth(0, kColumnWidth);
  StringGrid1->setColumnWidth(1, kColumnWidth);
  Button1 = new QPushButton(QStringLiteral("SAVE"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2 = new QPushButton(QStringLiteral("EXIT"), this);
  Button2->setObjectName(QStringLiteral("Button2"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StringGrid1, 1);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  FormCreate();
}

void TFRMTRANSLATE::FormCreate() {
  const int count = int(tables_.EnglishTable.size());
  StringGrid1->setRowCount(count);
  StringGrid1->setHorizontalHeaderLabels({QStringLiteral("world language"), QStringLiteral("local language")});
  for (int i = 0; i < count; ++i) {
    auto* english = new QTableWidgetItem(FromSystem(tables_.EnglishTable[size_t(i)]));
    // English cells cannot be edited; only the local column takes typing.
    english->setFlags(english->flags() & ~Qt::ItemIsEditable);
    english->setBackground(palette().button());  // drawn as the fixed column it is
    StringGrid1->setItem(i, 0, english);
    // A local table shorter than the English one leaves the remaining cells empty.
    const std::string local = size_t(i) < tables_.LocalTable.size() ? tables_.LocalTable[size_t(i)] : std::string();
    StringGrid1->setItem(i, 1, new QTableWidgetItem(FromSystem(local)));
  }
}

QString TFRMTRANSLATE::Cell(int col, int row) const {
  // Valid rows run from 0 to rowCount, because row 0 is the header; any other column or row gives
  // empty text.
  if (col < 0 || col > 1 || row < 0 || row > StringGrid1->rowCount()) return QString();
  // Grid row 0 reads the header titles, and any other row reads table row row - 1.
  const QTableWidgetItem* item = row == 0 ? StringGrid1->horizontalHeaderItem(col) : StringGrid1->item(row - 1, col);
  return item == nullptr ? QString() : item->text();
}

void TFRMTRANSLATE::SetCell(int col, int row, const QString& text) {
  // Calls for column 0, for the header row or for rows out of range are ignored; FormCreate gave
  // every data row an item, so item() is not null here.
  if (col != 1 || row < 1 || row > StringGrid1->rowCount()) return;
  StringGrid1->item(row - 1, 1)->setText(text);
}

// One more than the table rows, to count the header row.
int TFRMTRANSLATE::RowCount() const { return StringGrid1->rowCount() + 1; }

void TFRMTRANSLATE::Button1Click() {
  // 1. The local table first: the launcher sees the texts at once.
  const size_t count = tables_.EnglishTable.size();
  // The table only grows, so entries beyond the English count stay.
  if (tables_.LocalTable.size() < count) tables_.LocalTable.resize(count);
  // Cell(1, i + 1) reads table row i, which is local entry i.
  for (size_t i = 0; i < count; ++i) tables_.LocalTable[i] = LocalFileEntry(ToSystem(Cell(1, int(i) + 1)));
  // 2. The whole table, extra entries included, into a new file that then
  // takes the old one's place.
  std::string bytes;
  // Entries beyond the English count never passed through a cell, so they are cleaned here as
  // well.
  for (const std::string& entry : tables_.LocalTable) bytes += LocalFileEntry(entry) + "\r\n";
  const QString path = QString::fromLocal8Bit(directory_ + "locallan");
  QSaveFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.commit();
  // The window stays open, and the local table keeps the edits already put into it.
  if (!written) dialogs_.Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

void TFRMTRANSLATE::Button2Click() { close(); }

}  // namespace kelvaro
