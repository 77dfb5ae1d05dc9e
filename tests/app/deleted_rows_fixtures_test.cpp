// The deleted-row command of the main window on a real file: the table
// chosen in the tree, "3.1get deleted row" clicked, the search mode asked
// through the dialogs, and the grid holding the rows the pages still keep.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "app/string_grid.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using DeletedRowsWindowTest = testing::ScannedWindowTest;

std::vector<std::string> Column(const StringGrid& grid, int c) {
  std::vector<std::string> cells;
  for (int r = 1; r < grid.RowCount() - 1; ++r) cells.emplace_back(grid.CellText(c, r));
  return cells;
}

TEST_F(DeletedRowsWindowTest, Button6AsksTheSearchModeAndShowsTheDeletedRows) {
  KELVARO_REQUIRE_FIXTURE(path, "aspnetdb-2008-series/ASPNETDB.v3-2010-01-06-238e57c.MDF");
  OpenAndScan(path);
  Select("EventPlacesToMeet");
  dialogs.calls.clear();
  dialogs.AnswerYesNo(true);  // restricted
  QTest::mouseClick(form->Button6, Qt::LeftButton);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "YesNo");
  EXPECT_EQ(dialogs.calls[0].caption.toStdString(), "search mode");
  EXPECT_EQ(state.shared.RecoveryMode, GridContent::kDeletedRows);
  EXPECT_EQ(Column(*form->StringGrid1, 1), (std::vector<std::string>{"29", "30", "31"}));
  EXPECT_EQ(Column(*form->StringGrid1, 3), (std::vector<std::string>{"Place28.1", "Place28.2", "Place29"}));
  EXPECT_EQ(form->Edit2->text().toStdString(), "3");
  EXPECT_EQ(form->ComboBox1->itemText(0).toStdString(), "btndpartion:1");
  EXPECT_FALSE(form->Button4->isEnabled());
  testing::SaveScreenshot(form.get(), "deleted_rows_aspnetdb_v3");
}

}  // namespace
}  // namespace kelvaro
