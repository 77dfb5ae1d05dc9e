// The result grid as the table reads fill it (header, running numbers, the
// trailing empty row, batched rows reaching the view), copying cells as
// text, and the table tree's user-table filter on a hand-filled catalog.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "app/grid_csv.h"
#include "app/grid_model.h"
#include "app/grid_sort.h"
#include "app/result_grid.h"
#include "app/string_grid.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::MainWindowTest;

ColumnDescriptors Columns(std::initializer_list<const char*> names) {
  ColumnDescriptors columns;
  for (const char* name : names) {
    ColumnDescriptor d;
    d.name = name;
    columns.push_back(d);
  }
  return columns;
}

TEST(ResultGridTest, ResetAppendClearAndTheView) {
  StringGrid grid;
  CatalogStore store;
  SharedValues shared;
  ResultGrid sink(grid, store, shared);
  const ColumnDescriptors columns = Columns({"id", "name", "note"});

  sink.ResetResultGrid(columns);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(sink.DataRowCount(), 0);
  EXPECT_EQ(grid.GridRowNumber(), 1);
  EXPECT_EQ(grid.Cell(0, 0), "");
  EXPECT_EQ(grid.Cell(1, 0), "id");
  EXPECT_EQ(grid.Cell(3, 0), "note");

  QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
  sink.AppendGridRow(columns, {"1", "Rock", "<NULL>"});
  sink.AppendGridRow(columns, {"2", "Jazz", ""});
  // The rows are in the grid at once; the view learns of them in one batch.
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(sink.DataRowCount(), 2);
  EXPECT_EQ(grid.GridRowNumber(), 3);
  EXPECT_EQ(grid.Cell(0, 1), "1");
  EXPECT_EQ(grid.Cell(2, 1), "Rock");
  EXPECT_EQ(grid.Cell(3, 1), "<NULL>");
  EXPECT_EQ(grid.Cell(0, 2), "2");
  EXPECT_EQ(grid.Cell(0, 3), "");  // the trailing empty row
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(grid.model()->rowCount(), 1);
  grid.FlushRows();
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(grid.model()->columnCount(), 3);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "name");
  EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical).toString(), "2");
  EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1)).toString(), "Rock");
  EXPECT_EQ(grid.model()->data(grid.model()->index(2, 1)).toString(), "");
  grid.FlushRows();
  EXPECT_EQ(inserted.count(), 1);  // nothing new, nothing announced

  // The next grid page: the header stays, numbering restarts.
  sink.ClearDataRows();
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cell(2, 0), "name");
  EXPECT_EQ(grid.Cell(2, 1), "");
  sink.AppendGridRow(columns, {"3", "Blues", "x"});
  grid.FlushRows();
  EXPECT_EQ(grid.Cell(0, 1), "1");
  EXPECT_EQ(grid.Cell(2, 1), "Blues");
  EXPECT_EQ(grid.model()->rowCount(), 2);

  // Another table: fewer columns, no old cells left.
  sink.ResetResultGrid(Columns({"k"}));
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.Cell(1, 0), "k");
  EXPECT_EQ(grid.Cell(2, 0), "");
  EXPECT_EQ(grid.Cell(1, 1), "");
  EXPECT_EQ(grid.model()->rowCount(), 1);

  // A row with more values than columns keeps the columns there are.
  sink.AppendGridRow(columns, {"a", "b"});
  EXPECT_EQ(grid.Cell(1, 1), "a");
  EXPECT_EQ(grid.Cell(2, 1), "");
}

TEST(ResultGridTest, ColumnWidthsStayAcrossTables) {
  StringGrid grid;
  grid.SetColWidth(0, 64);
  grid.SetColWidth(1, 103);
  grid.SetColWidth(4, 136);
  CatalogStore store;
  SharedValues shared;
  ResultGrid sink(grid, store, shared);
  sink.ResetResultGrid(Columns({"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(grid.ColWidth(0), 64);
  EXPECT_EQ(grid.ColWidth(1), 103);
  EXPECT_EQ(grid.ColWidth(2), 64);  // the default
  EXPECT_EQ(grid.ColWidth(4), 136);
  EXPECT_EQ(grid.ColWidth(6), 64);
  grid.horizontalHeader()->resizeSection(1, 200);  // the user drags column 2
  sink.ResetResultGrid(Columns({"a", "b", "c"}));
  sink.ResetResultGrid(Columns({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(grid.ColWidth(1), 103);
  EXPECT_EQ(grid.ColWidth(2), 200);
  EXPECT_EQ(grid.ColWidth(4), 136);
}

TEST(ResultGridTest, SelectionCopiesAsTabSeparatedText) {
  StringGrid grid;
  CatalogStore store;
  SharedValues shared;
  ResultGrid sink(grid, store, shared);
  const ColumnDescriptors columns = Columns({"id", "name", "city"});
  sink.ResetResultGrid(columns);
  sink.AppendGridRow(columns, {"1", "Anna", "Oslo"});
  sink.AppendGridRow(columns, {"2", "Bo", "<NULL>"});
  sink.AppendGridRow(columns, {"3", "Cy", "Rome"});
  grid.FlushRows();
  grid.show();
  QItemSelectionModel* selection = grid.selectionModel();
  selection->select(QItemSelection(grid.model()->index(0, 1), grid.model()->index(1, 2)),
                    QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(grid.SelectionText(), "Anna\tOslo\nBo\t<NULL>\n");

  grid.setFocus();
  QApplication::clipboard()->clear();
  QTest::keySequence(&grid, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), "Anna\tOslo\nBo\t<NULL>\n");

  selection->clearSelection();
  EXPECT_EQ(grid.SelectionText(), "");
}

// A grid of a number column and a text column, as a read leaves it: rows in
// read order, a NULL in each column, and a text that reads "<NULL>" stored
// as such.
TEST(ResultGridTest, HeaderClicksCycleTheSortAndNullsStandApart) {
  StringGrid grid;
  CatalogStore store;
  SharedValues shared;
  ResultGrid sink(grid, store, shared);
  ColumnDescriptors columns = Columns({"amount", "name"});
  columns[0].xtype = 60;   // money
  columns[1].xtype = 231;  // nvarchar
  sink.ResetResultGrid(columns);
  sink.AppendGridRow(columns, {"10.5", "beta"});
  sink.NoteStoredNullText(1);  // told before the row comes
  sink.AppendGridRow(columns, {"9", "<NULL>"});
  sink.AppendGridRow(columns, {"<NULL>", "<NULL>"});
  sink.AppendGridRow(columns, {"100", "Alpha"});
  grid.FlushRows();
  grid.show();
  GridModel& model = grid.gridModel();
  EXPECT_TRUE(model.IsNumberColumn(1));
  EXPECT_FALSE(model.IsNumberColumn(2));
  EXPECT_FALSE(model.IsNullCell(2, 2)) << "the stored text";
  EXPECT_TRUE(model.IsNullCell(2, 3));
  EXPECT_TRUE(model.IsNullCell(1, 3));

  auto order = [&](int col) {
    std::vector<QString> cells;
    for (int r = 0; r < grid.model()->rowCount(); ++r) cells.push_back(grid.Cell(col, grid.GridRowOf(r)));
    return cells;
  };
  QHeaderView* header = grid.horizontalHeader();
  Q_EMIT header->sectionClicked(0);  // as numbers, the NULL first
  EXPECT_EQ(order(1), (std::vector<QString>{"<NULL>", "9", "10.5", "100"}));
  Q_EMIT header->sectionClicked(0);
  EXPECT_EQ(order(1), (std::vector<QString>{"100", "10.5", "9", "<NULL>"}));
  Q_EMIT header->sectionClicked(0);  // the read order, trailing row included
  EXPECT_EQ(order(1), (std::vector<QString>{"10.5", "9", "<NULL>", "100", ""}));
  Q_EMIT header->sectionClicked(1);  // texts without regard to case; the NULL before the text "<NULL>"
  EXPECT_EQ(order(0), (std::vector<QString>{"3", "2", "4", "1"}));

  // Rows appended while sorted take their place.
  sink.AppendGridRow(columns, {"1", "aardvark"});
  grid.FlushRows();
  EXPECT_EQ(order(2), (std::vector<QString>{"<NULL>", "<NULL>", "aardvark", "Alpha", "beta"}));
  // A new table: read order, no marks.
  sink.ResetResultGrid(columns);
  EXPECT_EQ(grid.sortModel().sortColumn(), -1);
  EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST(GridCsvTest, FieldsAreQuotedOnlyWhereNeeded) {
  const struct {
    const char* value;
    const char* field;
  } cases[] = {
      {"plain", "plain"},       {"", ""},
      {"<NULL>", "<NULL>"},     {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"line\r\nbreak", "\"line\r\nbreak\""},
      {"lf\nonly", "\"lf\nonly\""}, {"tab\tkept", "tab\tkept"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(QString::fromUtf8(c.value)), QString::fromUtf8(c.field)) << c.value;
  EXPECT_EQ(CsvText({{"a", "b,c"}, {"1", ""}}), "a,\"b,c\"\r\n1,\r\n");
  EXPECT_EQ(TabText({{"a", "b"}, {"1", "2"}}), "a\tb\n1\t2\n");
}

// A catalog as a 2000 scan leaves it, without files.
void FillCatalog(AppState& state) {
  const char* objects[][2] = {{"sysobjects", "S "}, {"zeta", "U "}, {"Alpha", "U "}, {"v_all", "V "},
                              {"beta", "U "},       {"Alpha", "U "}};
  int32_t id = 1;
  for (const auto& o : objects) {
    ObjectRow row;
    row.name = o[0];
    row.xtype = o[1];
    row.id = id++;
    state.store.ObjectRows.push_back(row);
  }
  state.shared.SqlVersion = SqlVersion::k2000;
}

std::vector<QString> Children(const QTreeWidgetItem* top) {
  std::vector<QString> names;
  for (int i = 0; i < top->childCount(); ++i) names.push_back(top->child(i)->text(0));
  return names;
}

TEST_F(MainWindowTest, UserTableFilterSortsAndRestores) {
  FillCatalog(state);  // names sorted without regard to case

  // No catalog listed yet: the childless root stays, a new one comes first.
  form->CheckBox1->click();
  ASSERT_EQ(form->TreeView1->topLevelItemCount(), 2);
  EXPECT_EQ(Children(form->TreeView1->topLevelItem(0)),
            (std::vector<QString>{"Alpha", "Alpha", "beta", "zeta"}));
  EXPECT_EQ(form->TreeView1->topLevelItem(1)->childCount(), 0);

  // A root with children is replaced.
  form->CheckBox1->click();
  ASSERT_EQ(form->TreeView1->topLevelItemCount(), 2);
  EXPECT_EQ(Children(form->TreeView1->topLevelItem(0)),
            (std::vector<QString>{"Alpha", "Alpha", "beta", "sysobjects", "v_all", "zeta"}));
}

TEST_F(MainWindowTest, SelectingANodeShowsTheLastEntryOfItsName) {
  FillCatalog(state);
  form->Edit4->setText("77");
  form->CheckBox1->click();
  form->Button2->setEnabled(true);  // as after a scan
  QTreeWidgetItem* top = form->TreeView1->topLevelItem(0);
  form->TreeView1->setCurrentItem(top->child(0));  // "Alpha", stored twice
  EXPECT_EQ(form->Label8->text(), "Alpha");
  EXPECT_EQ(form->Edit3->text(), "U ");
  EXPECT_EQ(form->Edit4->text(), "6");
  EXPECT_TRUE(form->Button2->isEnabled());  // enabled again after the read
  // The root is read as the object of its name when the catalog has one.
  form->TreeView1->setCurrentItem(top);
  EXPECT_EQ(form->Label8->text(), "sysobjects");
  EXPECT_EQ(form->Edit4->text(), "1") << "an object named sysobjects is in the catalog";
}

TEST_F(MainWindowTest, UserTableClickDuringACommandIsIgnored) {
  FillCatalog(state);
  form->RunCommand([&] {
    form->CheckBox1->click();
    form->host().PumpMessages();
  });
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_EQ(form->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form->TreeView1->topLevelItem(0)->childCount(), 0);
}

TEST_F(MainWindowTest, ReadWithABadIdEndsInAnErrorBoxAndTheTreeStillWorks) {
  form->Button2->setEnabled(true);
  state.shared.SqlVersion = SqlVersion::k2000;
  form->Edit3->setText("U ");
  form->Edit4->setText("12x");
  form->RunCommand([&] { form->Button2Click(); });
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "Error");
  EXPECT_TRUE(form->Button2->isEnabled());
}

TEST_F(MainWindowTest, RefusedColumnsLeaveTheGridAndShowWhy) {
  // A 2008 table with a sql_variant column, and a grid showing another table.
  state.shared.SqlVersion = SqlVersion::k2008;
  ColumnDescriptor column;
  column.name = "v";
  column.id = 500;
  column.xtype = 98;
  column.xusertype = 98;
  column.colstat = 0;
  state.store.ColumnRows.push_back(column);
  form->resultGrid().ResetResultGrid(Columns({"kept"}));
  form->Button2->setEnabled(true);
  form->Edit3->setText("U ");
  form->Edit4->setText("500");
  form->RunCommand([&] { form->Button2Click(); });
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[0].kind, "Message");
  EXPECT_EQ(dialogs.calls[0].text, "this version not support for sql_variant type");
  EXPECT_EQ(dialogs.calls[1].text, "get table ID500structure error");
  EXPECT_EQ(form->StringGrid1->Cell(1, 0), "kept");
  EXPECT_TRUE(form->Button2->isEnabled());
}

}  // namespace
}  // namespace kelvaro
