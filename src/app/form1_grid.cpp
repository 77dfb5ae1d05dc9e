// Main window: the context menu of the result grid: copy the selection, copy
// it with its column names, copy it as CSV, save the page as CSV. The copies
// read the cells in the order the view shows them (sorted or not) and keep
// every text as it is, "<NULL>" included.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/grid_csv.h"
#include "app/string_grid.h"

namespace kelvaro {
namespace {

QAction* MakeAction(QWidget* owner, const char* name, const QString& text) {
  auto* action = new QAction(text, owner);
  action->setObjectName(QLatin1String(name));
  return action;
}

// The selection with the names of its columns as the first row.
std::vector<QStringList> WithColumnNames(const StringGrid& grid) {
  std::vector<QStringList> rows{grid.SelectionHeader()};
  for (QStringList& row : grid.SelectionCells()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace

void TForm1::BuildGridMenu() {
  auto* menu = new QMenu(StringGrid1);
  menu->setObjectName(QStringLiteral("GridMenu"));
  QAction* copy = MakeAction(StringGrid1, "CopyAction", QStringLiteral("Copy"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);  // the grid's own Ctrl+C does the work
  QAction* copyNames = MakeAction(StringGrid1, "CopyWithNamesAction", QStringLiteral("Copy with column names"));
  QAction* copyCsv = MakeAction(StringGrid1, "CopyCsvAction", QStringLiteral("Copy as CSV"));
  QAction* savePage = MakeAction(StringGrid1, "SavePageCsvAction", QStringLiteral("Save this page as CSV…"));
  menu->addAction(copy);
  menu->addAction(copyNames);
  menu->addAction(copyCsv);
  menu->addSeparator();
  menu->addAction(savePage);

  connect(copy, &QAction::triggered, this, [this] { StringGrid1->CopySelection(); });
  connect(copyNames, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(TabText(WithColumnNames(*StringGrid1))); });
  connect(copyCsv, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(CsvText(WithColumnNames(*StringGrid1))); });
  connect(savePage, &QAction::triggered, this, [this] {
    // Not while a read fills the grid: the page is not whole yet.
    RunCommand([this] {
      const std::optional<QString> path = dialogs_.SaveFile(QStringLiteral("Save this page as CSV"), QStringLiteral("*.csv"));
      if (!path) return;
      std::vector<QStringList> rows;
      QStringList names;
      for (int c = 1; c < StringGrid1->ColCount(); ++c) names << StringGrid1->Cell(c, 0);
      rows.push_back(names);
      for (QStringList& row : StringGrid1->ViewRows()) rows.push_back(std::move(row));
      QFile file(*path);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(CsvText(rows).toUtf8()) < 0) {
        dialogs_.Error(QStringLiteral("Cannot write %1: %2").arg(*path, file.errorString()));
      }
    });
  });

  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
    const bool selected = StringGrid1->selectionModel()->hasSelection();
    for (QAction* a : menu->actions()) {
      if (a->objectName() != QLatin1String("SavePageCsvAction") && !a->isSeparator()) a->setEnabled(selected);
    }
    menu->popup(StringGrid1->viewport()->mapToGlobal(at));
  });
}

}  // namespace kelvaro
