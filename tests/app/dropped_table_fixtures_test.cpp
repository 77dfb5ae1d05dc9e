// The dropped-table command of the main window on real files: the name
// typed in another letter case, YES for an early file, the early file and
// then the recover file chosen in the open dialogs; the grid holds the
// recover file's rows of the table, read with the early file's structure.
// "advance recover" on a copy of a later file whose catalog pages are
// zeroed, after the table was read from the early file.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/string_grid.h"
#include "support/file_bytes.h"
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

// A table with several rowsets (its clustered index and nonclustered ones):
// every "droppartion:" entry is offered, and browsing the first one finds
// its in-row allocation unit in the work grid and reads the rows again.
TEST_F(DroppedTableWindowTest, DroppedPartitionsAreBrowsedThroughTheWorkGrid) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(path);
  Select("Orders");
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  const std::string rows = form->Edit2->text().toStdString();
  const QString objectPart = form->edit5->text();
  const QString indexPart = form->Edit6->text();

  dialogs.AnswerText(QStringLiteral("orders"));
  dialogs.AnswerYesNo(true);
  dialogs.AnswerFile(QString::fromStdString(path));
  dialogs.AnswerFile(QString::fromStdString(path));
  dialogs.AnswerYesNo(false);
  QTest::mouseClick(form->Button7, Qt::LeftButton);
  ASSERT_GT(form->ComboBox1->count(), 1);
  EXPECT_EQ(form->ComboBox1->itemText(1).toStdString(), "droppartion:2");
  EXPECT_TRUE(form->Button9->isEnabled());
  EXPECT_GT(form->StringGrid2->RowCount(), 0);
  EXPECT_EQ(form->Edit2->text().toStdString(), rows);

  form->edit5->clear();
  form->Edit6->clear();
  form->ComboBox1->setCurrentIndex(0);
  QTest::mouseClick(form->Button9, Qt::LeftButton);
  EXPECT_EQ(form->edit5->text(), objectPart);
  EXPECT_EQ(form->Edit6->text(), indexPart);
  EXPECT_EQ(form->Edit2->text().toStdString(), rows);
}

// NO to the early file: the deleted catalog rows are searched first; Images
// of v3 lost its object rows, so the command says so and goes on with an
// early copy (v2), whose structure reads v3.
TEST_F(DroppedTableWindowTest, Button7FallsBackToAnEarlyFile) {
  KELVARO_REQUIRE_FIXTURE(early, "aspnetdb-2008-series/ASPNETDB.v2-2010-01-05-64d74e0.MDF");
  KELVARO_REQUIRE_FIXTURE(later, "aspnetdb-2008-series/ASPNETDB.v3-2010-01-06-238e57c.MDF");
  OpenAndScan(later);
  dialogs.calls.clear();
  dialogs.AnswerText(QStringLiteral("images"));
  dialogs.AnswerYesNo(false);  // no early file: the deleted catalog rows
  dialogs.AnswerFile(QString::fromStdString(early));
  dialogs.AnswerFile(QString::fromStdString(later));
  dialogs.AnswerYesNo(false);  // no secondary file
  QTest::mouseClick(form->Button7, Qt::LeftButton);
  bool told = false;
  for (const auto& call : dialogs.calls) told = told || call.text.contains(QStringLiteral("Prompt\r"));
  EXPECT_TRUE(told);
  EXPECT_EQ(form->Edit4->text().toStdString(), "754101727");  // Images of v2
  EXPECT_EQ(form->StringGrid1->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "URL");
  EXPECT_EQ(form->Edit2->text().toStdString(), "0");
  EXPECT_EQ(form->Edit1->text().toStdString(), later);
  EXPECT_EQ(state.shared.RecoveryMode, GridContent::kDroppedTable);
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

// A copy of `path` in `dir` with every page of the 2005/2008 catalog's
// object, column, rowset, layout and allocation-unit tables zeroed, and
// `extra` zero bytes after its end.
std::string CopyWithoutCatalog(const std::string& path, const std::filesystem::path& dir, const std::string& name,
                               size_t extra) {
  constexpr size_t kPage = 8192;
  std::vector<char> bytes = testing::ReadAll(path);
  for (size_t base = 0; base + kPage <= bytes.size(); base += kPage) {
    int32_t objectId = 0;
    std::memcpy(&objectId, bytes.data() + base + 24, 4);
    const bool system = objectId == 34 || objectId == 41 || objectId == 5 || objectId == 7 || objectId == 3;
    if (bytes[base + 1] == 1 && system && testing::U16At(bytes, base + 6) < 256) {
      std::fill(bytes.begin() + long(base), bytes.begin() + long(base + kPage), char(0));
    }
  }
  bytes.resize(bytes.size() + extra, 0);
  const std::string out = (dir / name).string();
  testing::WriteAll(out, bytes);
  return out;
}

TEST_F(DroppedTableWindowTest, Button8ReadsADamagedFileWithTheEarlyStructure) {
  KELVARO_REQUIRE_FIXTURE(early, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  KELVARO_REQUIRE_FIXTURE(later, "aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-button8-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Whole pages, and half a page more (rounded up to a page that cannot be
  // read in full).
  const std::string whole = CopyWithoutCatalog(later, dir, "whole.mdf", 0);
  const std::string ragged = CopyWithoutCatalog(later, dir, "ragged.mdf", 8192 / 2 + 1);

  OpenAndScan(later);
  Select("Events");
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  const std::string rows = form->Edit2->text().toStdString();
  const std::string firstCell(form->StringGrid1->CellText(1, 1));
  const std::string lastCell(form->StringGrid1->CellText(1, form->StringGrid1->RowCount() - 1));

  for (const std::string& damaged : {whole, ragged}) {
    // A file is opened once per window: a new window for the early file.
    form.reset();
    form = std::make_unique<TForm1>(state, dialogs);
    testing::ShowActive(form.get());
    OpenAndScan(early);
    Select("Events");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ASSERT_NE(form->Edit2->text().toStdString(), rows) << "the early file holds other rows";
    dialogs.calls.clear();
    dialogs.AnswerYesNo(true);
    dialogs.AnswerYesNo(true);
    dialogs.AnswerFile(QString::fromStdString(damaged));
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("fragmented MDF")));
    EXPECT_TRUE(dialogs.calls[1].text.contains(QStringLiteral("click the table")));
    EXPECT_EQ(form->Edit2->text().toStdString(), rows) << damaged;
    EXPECT_EQ(form->StringGrid1->CellText(1, 1), firstCell);
    EXPECT_EQ(form->StringGrid1->CellText(1, form->StringGrid1->RowCount() - 1), lastCell);
    // The table-data command ran to its end (context 10); an export reloads
    // through it.
    EXPECT_EQ(state.shared.CommandContext, CommandKind::kTableData);
    EXPECT_EQ(state.shared.RecoveryMode, GridContent::kTableData);
    if (damaged == whole) testing::SaveScreenshot(form.get(), "advance_recover");
    EXPECT_EQ(state.files.TotalPages, int32_t((std::filesystem::file_size(later) + 8192) / 8192) -
                                          (damaged == whole ? 1 : 0));
  }
  std::filesystem::remove_all(dir);
}

// Either NO, or no table read before, ends the command before a file is asked.
TEST_F(DroppedTableWindowTest, Button8StopsOnNoAndWithoutATableKey) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(path);
  for (int no = 0; no < 2; ++no) {
    dialogs.calls.clear();
    dialogs.AnswerYesNo(no != 0);
    if (no != 0) dialogs.AnswerYesNo(false);
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    EXPECT_EQ(dialogs.calls.size(), size_t(no + 1));
  }
  dialogs.calls.clear();
  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(true);
  state.shared.LastTableKey.clear();
  QTest::mouseClick(form->Button8, Qt::LeftButton);
  EXPECT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(state.files.TotalPages, int32_t(std::filesystem::file_size(path) / 8192));
}

}  // namespace
}  // namespace kelvaro
