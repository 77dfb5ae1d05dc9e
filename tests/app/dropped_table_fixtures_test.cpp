// The dropped-table command of the main window on real files: the name
// typed in another letter case, YES for an early file, the early file and
// then the recover file chosen in the open dialogs; the grid holds the
// recover file's rows of the table, read with the early file's structure.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "app/string_grid.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using DroppedTableWindowTest = testing::ScannedWindowTest;

TEST_F(DroppedTableWindowTest, Button7ReadsTheRecoverFileWithTheEarlyStructure) {
  KELVARO_REQUIRE_FIXTURE(early, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  KELVARO_REQUIRE_FIXTURE(later, "aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF");
  // The later file's own read of the table, for comparison.
  OpenAndScan(later);
  Select("Events");
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  const std::string rows = form->Edit2->text().toStdString();
  const std::string firstCell(form->StringGrid1->CellText(1, 1));
  ASSERT_NE(rows, "0");

  dialogs.calls.clear();
  dialogs.AnswerText(QStringLiteral("EVENTS"));
  dialogs.AnswerYesNo(true);  // an early file exists
  dialogs.AnswerFile(QString::fromStdString(early));
  dialogs.AnswerFile(QString::fromStdString(later));
  dialogs.AnswerYesNo(false);  // no secondary file
  QTest::mouseClick(form->Button7, Qt::LeftButton);
  EXPECT_EQ(form->Label8->text().toStdString(), "EVENTS");
  EXPECT_EQ(form->Edit2->text().toStdString(), rows);
  EXPECT_EQ(form->StringGrid1->CellText(1, 1), firstCell);
  EXPECT_EQ(form->ComboBox1->itemText(0).toStdString(), "droppartion:1");
  EXPECT_EQ(state.shared.RecoveryMode, GridContent::kDroppedTable);
  EXPECT_EQ(form->Edit1->text().toStdString(), later);
}

TEST_F(DroppedTableWindowTest, Button7DoesNothingForTheDefaultName) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(path);
  dialogs.calls.clear();
  dialogs.AnswerText(QStringLiteral("tablename"));
  QTest::mouseClick(form->Button7, Qt::LeftButton);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "Input");
  EXPECT_NE(state.shared.RecoveryMode, GridContent::kDroppedTable);
}

}  // namespace
}  // namespace kelvaro
