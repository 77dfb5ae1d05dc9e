// The column order editor (Button15, Tfrmchangeorder) on a real table: the
// grid of descriptors, a cell that is not a number (nothing changes), an
// accepted edit read back in the grid, cancel, and the edits dropped when
// another table is chosen in the tree.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/frmchangeorder.h"
#include "app/string_grid.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

class ChangeOrderTest : public testing::ScannedWindowTest {
 protected:
  // Button15 with `act` run on the editor in place of the user.
  void Edit(const std::function<void(Tfrmchangeorder&)>& act) {
    form->changeOrderShown = act;
    form->Button15->click();
    form->changeOrderShown = nullptr;
  }
  // The first data row of the grid, column texts from column 1 on.
  std::vector<std::string> FirstRow() {
    std::vector<std::string> row;
    for (int c = 1; c < form->StringGrid1->ColCount(); ++c) row.push_back(form->StringGrid1->Cell(c, 1).toStdString());
    return row;
  }
};

TEST_F(ChangeOrderTest, EditedOffsetsReadTheTableAgainAndABadCellChangesNothing) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  // Before any table: no descriptors. OK changes nothing but keeps them.
  Edit([](Tfrmchangeorder& editor) {
    EXPECT_EQ(editor.RowCount(), 1);
    EXPECT_EQ(editor.Label1->text(), "0");
    editor.Button1->click();
  });
  EXPECT_TRUE(state.shared.KeepColumnDescriptors);

  OpenAndScan(path);
  form->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form->Edit2, "kit7358");
  Select("Track");
  EXPECT_FALSE(state.shared.KeepColumnDescriptors);
  // id, title, duration, genreid, artistid, recordingid
  const std::vector<std::string> original = FirstRow();
  ASSERT_EQ(original, (std::vector<std::string>{"45", "Lonesome Day", "248", "1", "4", "4"}));
  ASSERT_EQ(state.columns.size(), 6u);

  // Cancel: nothing changes, nothing is read.
  const size_t before = dialogs.calls.size();
  Edit([](Tfrmchangeorder& editor) {
    editor.SetCell(2, 4, "24");
    editor.Button2->click();
  });
  EXPECT_EQ(state.columns[3].xoffset, 16);
  EXPECT_FALSE(state.shared.KeepColumnDescriptors);

  // A bad cell below an edited one: the error box names it, no descriptor
  // takes its new value, the window stays open; then the cell is mended.
  Edit([&](Tfrmchangeorder& editor) {
    EXPECT_EQ(editor.windowTitle(), "change colorder");
    EXPECT_EQ(editor.Cell(0, 0), "name");
    EXPECT_EQ(editor.Cell(1, 0), "colorder");
    EXPECT_EQ(editor.Cell(2, 0), "offset");
    EXPECT_EQ(editor.RowCount(), 7);
    EXPECT_EQ(editor.Label1->text(), "6");
    EXPECT_EQ(editor.Cell(0, 3), "duration");
    EXPECT_EQ(editor.Cell(2, 3), "12");
    EXPECT_EQ(editor.Cell(2, 2), "-1");  // title: the first variable-length column
    EXPECT_EQ(editor.Cell(1, 4), "4");
    EXPECT_FALSE(editor.StringGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(editor.StringGrid1->item(0, 2)->flags() & Qt::ItemIsEditable);
    // genreid and artistid change places.
    editor.SetCell(2, 4, "24");
    editor.SetCell(2, 5, "16");
    editor.SetCell(2, 6, "3x");
    editor.show();
    testing::SaveScreenshot(&editor, "change_order_editor");
    editor.Button1->click();
    EXPECT_EQ(dialogs.calls.back().kind, "Error");
    EXPECT_EQ(dialogs.calls.back().text, "'3x' is not a valid integer value");
    EXPECT_FALSE(editor.OkResult());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(state.columns[3].xoffset, 16);
    EXPECT_EQ(state.columns[4].xoffset, 24);
    editor.SetCell(2, 6, " 32");
    editor.Button1->click();
    EXPECT_TRUE(editor.OkResult());
  });
  EXPECT_EQ(dialogs.calls.size(), before + 1);  // the error box alone
  EXPECT_TRUE(state.shared.KeepColumnDescriptors);
  EXPECT_EQ(state.columns[3].xoffset, 24);
  EXPECT_EQ(state.columns[4].xoffset, 16);
  // The table was read again with them: genreid shows artistid's bytes.
  EXPECT_EQ(FirstRow(), (std::vector<std::string>{"45", "Lonesome Day", "248", "4", "1", "4"}));
  // The table data button reads with them too.
  form->Button2->click();
  EXPECT_EQ(FirstRow()[3], "4");

  // Another table chosen in the tree drops the edits; Track reads as stored.
  Select("Genre");
  EXPECT_FALSE(state.shared.KeepColumnDescriptors);
  Select("Track");
  EXPECT_EQ(FirstRow(), original);
  EXPECT_EQ(state.columns[3].xoffset, 16);
}

}  // namespace
}  // namespace kelvaro
