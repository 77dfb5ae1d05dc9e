// The result grid as a reader uses it, on real data files: record number 0
// before any read, columns fitted to their texts afresh for each table,
// numbers right-aligned and NULLs apart, a header click sorting the page,
// the copies of the context menu (CSV that keeps a line break inside one
// field) and the page saved as CSV, a second click on the selected table,
// the tree sorted as a reader expects, and the notice of the commands the
// window does not have yet.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/grid_model.h"
#include "app/grid_sort.h"
#include "app/string_grid.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::MainWindowTest;
using testing::SaveScreenshot;
using GridViewTest = testing::ScannedWindowTest;
namespace fs = std::filesystem;

const char* const kNorthwind = "northwind-2008-a/northwnd.mdf";

// The grid column headed `name` (0 if none).
int ColumnOf(const StringGrid& grid, const QString& name) {
  for (int c = 1; c < grid.ColCount(); ++c) {
    if (grid.Cell(c, 0) == name) return c;
  }
  ADD_FAILURE() << name.toStdString() << " is not a column";
  return 0;
}

// The first grid row whose cell in column `col` satisfies `test` (0 if none).
template <typename Test>
int RowWhere(const StringGrid& grid, int col, Test test) {
  for (int r = 1; r < grid.RowCount() - 1; ++r) {
    if (test(grid.Cell(col, r))) return r;
  }
  return 0;
}

// Selects one cell of the grid given in the model's coordinates.
void SelectCell(StringGrid& grid, int col, int row) {
  const QModelIndex view = grid.sortModel().mapFromSource(grid.gridModel().index(row - 1, col - 1));
  grid.selectionModel()->select(view, QItemSelectionModel::ClearAndSelect);
}

// Reads CSV text back as a spreadsheet does (quoted fields may hold commas,
// doubled quotes and line breaks; lines end with CR LF).
std::vector<QStringList> ReadCsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (quoted) {
      if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (ch == u'"') {
        quoted = false;
      } else {
        field += ch;
      }
    } else if (ch == u'"') {
      quoted = true;
    } else if (ch == u',') {
      row << field;
      field.clear();
    } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      row << field;
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      field += ch;
    }
  }
  if (!field.isEmpty() || !row.isEmpty()) rows.push_back(row << field);
  return rows;
}

void ClickHeader(StringGrid& grid, int col) {
  QHeaderView* header = grid.horizontalHeader();
  const int section = col - 1;
  grid.scrollTo(grid.model()->index(0, section));
  const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
}

TEST_F(MainWindowTest, RecordNumberIsZeroBeforeAnyRead) {
  EXPECT_EQ(form->Edit2->text(), "0");
  EXPECT_EQ(form->StringGrid1->RowCount(), 2);
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("0 rows shown"))) << form->StatusText().toStdString();
}

TEST_F(GridViewTest, RecordNumberStaysZeroAfterTheScan) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  EXPECT_EQ(form->Edit2->text(), "0");
  SaveScreenshot(form.get(), "grid_after_scan");
}

TEST_F(GridViewTest, ColumnsFitTheirTextsAfreshForEachTable) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  StringGrid& grid = *form->StringGrid1;
  const QFontMetrics metrics = grid.fontMetrics();
  Select("Shippers");
  const int phone = ColumnOf(grid, QStringLiteral("Phone"));
  EXPECT_GE(grid.ColWidth(phone), metrics.horizontalAdvance(QStringLiteral("(503) 555-9831")) + 6);
  EXPECT_GE(grid.ColWidth(ColumnOf(grid, QStringLiteral("CompanyName"))),
            metrics.horizontalAdvance(QStringLiteral("Federal Shipping")) + 6);
  SaveScreenshot(form.get(), "grid_fitted_shippers");

  // A width the user set does not carry over to the next table.
  grid.horizontalHeader()->resizeSection(phone - 1, 40);
  ASSERT_EQ(grid.ColWidth(phone), 40);
  Select("Employees");
  for (int c = 1; c < grid.ColCount(); ++c) {
    EXPECT_GE(grid.ColWidth(c), grid.horizontalHeader()->fontMetrics().horizontalAdvance(grid.Cell(c, 0)))
        << grid.Cell(c, 0).toStdString();
  }
  // A long text is fitted up to a cap, and its tooltip holds all of it.
  const int notes = ColumnOf(grid, QStringLiteral("Notes"));
  const QString note = grid.Cell(notes, 1);
  ASSERT_GT(note.size(), GridModel::kTooltipChars);
  EXPECT_LT(grid.ColWidth(notes), metrics.horizontalAdvance(note));
  EXPECT_EQ(grid.model()->index(0, notes - 1).data(Qt::ToolTipRole).toString(), note);
  EXPECT_FALSE(grid.model()->index(0, ColumnOf(grid, QStringLiteral("City")) - 1).data(Qt::ToolTipRole).isValid());
  SaveScreenshot(form.get(), "grid_fitted_employees");

  Select("Shippers");
  EXPECT_GE(grid.ColWidth(phone), metrics.horizontalAdvance(QStringLiteral("(503) 555-9831")) + 6);
}

TEST_F(GridViewTest, NumbersRightAlignedAndNullsApart) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  StringGrid& grid = *form->StringGrid1;
  Select("Employees");
  auto align = [&](const char* name) {
    return Qt::Alignment(grid.model()->index(0, ColumnOf(grid, QLatin1String(name)) - 1).data(Qt::TextAlignmentRole).toInt());
  };
  EXPECT_TRUE(align("EmployeeID") & Qt::AlignRight);
  EXPECT_TRUE(align("LastName") & Qt::AlignLeft);
  // Employees of the UK have no region: a NULL, shown apart, copied as text.
  const int region = ColumnOf(grid, QStringLiteral("Region"));
  const int nullRow = RowWhere(grid, region, [](const QString& t) { return t == QLatin1String("<NULL>"); });
  const int valueRow = RowWhere(grid, region, [](const QString& t) { return t == QLatin1String("WA"); });
  ASSERT_GT(nullRow, 0);
  ASSERT_GT(valueRow, 0);
  EXPECT_TRUE(grid.model()->index(nullRow - 1, region - 1).data(GridModel::kNullRole).toBool());
  EXPECT_FALSE(grid.model()->index(valueRow - 1, region - 1).data(GridModel::kNullRole).toBool());
  SelectCell(grid, region, nullRow);
  form->findChild<QAction*>(QStringLiteral("CopyAction"))->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<NULL>\n"));
  SaveScreenshot(form.get(), "grid_nulls_and_numbers");

  Select("Orders");
  EXPECT_TRUE(align("Freight") & Qt::AlignRight);
  EXPECT_TRUE(align("ShipName") & Qt::AlignLeft);
}

TEST_F(GridViewTest, HeaderClicksSortOrdersByFreightAndRestoreTheReadOrder) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  StringGrid& grid = *form->StringGrid1;
  Select("Orders");
  ASSERT_EQ(form->Edit2->text(), "830");
  const int freight = ColumnOf(grid, QStringLiteral("Freight"));
  QHeaderView* header = grid.horizontalHeader();
  auto freightAt = [&](int viewRow) { return grid.Cell(freight, grid.GridRowOf(viewRow)).toDouble(); };

  ClickHeader(grid, freight);
  ASSERT_EQ(grid.model()->rowCount(), 830) << "the data rows, without the trailing empty row";
  for (int r = 1; r < 830; ++r) ASSERT_LE(freightAt(r - 1), freightAt(r)) << "view row " << r;
  EXPECT_LT(freightAt(0), freightAt(829));  // numbers, not texts: "0.02" < ... < "1007.64"
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), freight - 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(grid.Cell(0, 1), "1") << "the page itself keeps its order";
  EXPECT_EQ(form->Edit2->text(), "830");
  SaveScreenshot(form.get(), "grid_sorted_by_freight");

  ClickHeader(grid, freight);
  for (int r = 1; r < 830; ++r) ASSERT_GE(freightAt(r - 1), freightAt(r)) << "view row " << r;
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  ClickHeader(grid, freight);
  EXPECT_FALSE(header->isSortIndicatorShown());
  ASSERT_EQ(grid.model()->rowCount(), 831);
  for (int r = 0; r < 831; ++r) ASSERT_EQ(grid.GridRowOf(r), r + 1);

  // A copy of a sorted view copies what the user sees.
  ClickHeader(grid, freight);
  grid.selectionModel()->select(QItemSelection(grid.model()->index(0, freight - 1), grid.model()->index(1, freight - 1)),
                                QItemSelectionModel::ClearAndSelect);
  form->findChild<QAction*>(QStringLiteral("CopyAction"))->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            grid.Cell(freight, grid.GridRowOf(0)) + u'\n' + grid.Cell(freight, grid.GridRowOf(1)) + u'\n');

  // Another table starts in its read order.
  Select("Shippers");
  EXPECT_FALSE(header->isSortIndicatorShown());
  EXPECT_EQ(grid.GridRowOf(0), 1);
}

TEST_F(GridViewTest, CopyAsCsvKeepsAnAddressWithALineBreakInOneField) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  StringGrid& grid = *form->StringGrid1;
  Select("Employees");
  const int address = ColumnOf(grid, QStringLiteral("Address"));
  const int row = RowWhere(grid, address, [](const QString& t) { return t.contains(QLatin1String("\r\n")); });
  ASSERT_GT(row, 0) << "an Employees address holds a line break";
  const QString value = grid.Cell(address, row);
  SelectCell(grid, address, row);

  // The plain copy breaks the line (as before); the CSV copy keeps one field.
  form->findChild<QAction*>(QStringLiteral("CopyCsvAction"))->trigger();
  const std::vector<QStringList> pasted = ReadCsv(QApplication::clipboard()->text());
  ASSERT_EQ(pasted.size(), 2u) << QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(pasted[0], QStringList{QStringLiteral("Address")});
  EXPECT_EQ(pasted[1], QStringList{value});

  form->findChild<QAction*>(QStringLiteral("CopyWithNamesAction"))->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Address\n") + value + u'\n');
}

TEST_F(GridViewTest, SavesThePageAsCsvInTheOrderShown) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  StringGrid& grid = *form->StringGrid1;
  Select("Shippers");
  ClickHeader(grid, ColumnOf(grid, QStringLiteral("CompanyName")));
  ClickHeader(grid, ColumnOf(grid, QStringLiteral("CompanyName")));  // descending
  const fs::path file = fs::temp_directory_path() / ("kelvaro-page-" + std::to_string(::getpid()) + ".csv");
  dialogs.AnswerFile(QString::fromStdString(file.string()));
  form->findChild<QAction*>(QStringLiteral("SavePageCsvAction"))->trigger();
  EXPECT_EQ(dialogs.calls.back().kind, "SaveFile");
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "ShipperID,CompanyName,Phone\r\n2,United Package,(503) 555-3199\r\n1,Speedy Express,(503) 555-9831\r\n"
            "3,Federal Shipping,(503) 555-9931\r\n");
  fs::remove(file);
}

TEST_F(GridViewTest, ClickOnTheSelectedTableReadsItAgain) {
  KELVARO_REQUIRE_FIXTURE(path, kNorthwind);
  OpenAndScan(path);
  StringGrid& grid = *form->StringGrid1;
  ClickNode(form->TreeView1, Node("Shippers"));
  ASSERT_EQ(form->Label8->text(), "Shippers");
  ASSERT_EQ(grid.Cell(2, 1), "Speedy Express");
  grid.SetCell(2, 1, QStringLiteral("changed"));
  ClickNode(form->TreeView1, Node("Shippers"));
  EXPECT_EQ(grid.Cell(2, 1), "Speedy Express") << "read again";
  EXPECT_EQ(form->Edit2->text(), "3");

  // The click that selects a table reads it once: a second read would
  // undo a change made in between only if it ran.
  ClickNode(form->TreeView1, Node("Region"));
  EXPECT_EQ(form->Label8->text(), "Region");
  EXPECT_EQ(form->Edit2->text(), "4");
  EXPECT_EQ(dialogs.calls.size(), 1u) << "only the open dialog";
  SaveScreenshot(form.get(), "grid_read_again");
}

TEST_F(GridViewTest, TreeSortsNamesWithoutRegardToCaseAndStaysFilteredAfterAnotherScan) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2005-a/pubs.mdf");
  OpenAndScan(path);
  const std::vector<std::string> expected = {"authors",    "discounts", "employee", "jobs",        "Menus",
                                             "pub_info",   "publishers", "roysched", "sales",       "stores",
                                             "sysdiagrams", "titleauthor", "titles", "Users"};
  auto children = [&] {
    std::vector<std::string> names;
    for (int i = 0; i < Top()->childCount(); ++i) names.push_back(Top()->child(i)->text(0).toStdString());
    return names;
  };
  form->CheckBox1->click();
  EXPECT_EQ(children(), expected);
  SaveScreenshot(form.get(), "tree_user_tables_sorted");

  form->Button1->click();  // "2 tables" again: the box is still checked
  ASSERT_TRUE(form->CheckBox1->isChecked());
  EXPECT_EQ(children(), expected);
}

}  // namespace
}  // namespace kelvaro
