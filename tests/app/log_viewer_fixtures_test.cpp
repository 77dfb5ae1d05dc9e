// The log viewer Tfrmtobrisk: reached from the launcher with the setting,
// its captions and inert controls, and "2 VIEW LOG" on a real database and
// its log: the tree of user tables and the VLF list in StringGrid1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdlib>
#include <vector>

#include "app/app_state.h"
#include "app/frmlanguage.h"
#include "app/frmtobrisk.h"
#include "app/string_grid.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::SaveScreenshot;
using testing::ScriptedDialogs;
using testing::ShowActive;

// The texts of the message boxes shown (the file dialogs are recorded too).
std::vector<QString> Messages(const ScriptedDialogs& dialogs) {
  // Only Message and Error calls are kept, so file-dialog answers recorded in the same list never
  // count as boxes shown; callers test the result for emptiness to prove a step raised no message.
  std::vector<QString> texts;
  for (const ScriptedDialogs::Call& call : dialogs.calls) {
    if (call.kind == "Message" || call.kind == "Error") texts.push_back(call.text);
  }
  return texts;
}

// Builds the launcher twice: with the variable set to something other than "1" its viewer button
// and memo stay hidden, and with "1" a click opens the viewer in the launcher's place without
// creating the main window.
TEST(LogViewer, LauncherShowsItsButtonOnlyWithTheSetting) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string languageDir = dir.path().toStdString() + "/";
  // Each pass sets the variable before its own AppState and launcher are built, because the
  // visibility checked below must follow the value set for that pass.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    if (on) {
      ::setenv("KELVARO_SHOW_LOG_VIEWER", "1", 1);
    } else {
      ::setenv("KELVARO_SHOW_LOG_VIEWER", "yes", 1);  // only "1" shows it
    }
    AppState state;
    ScriptedDialogs dialogs;
    Tfrmlanguage launcher(state, dialogs, languageDir);
    ShowActive(&launcher);
    EXPECT_EQ(launcher.Button3->isVisible(), on);
    EXPECT_EQ(launcher.Memo2->isVisible(), on);
    // The hidden pass ends here, so no click on an invisible button is tried.
    if (!on) continue;
    launcher.Button3->click();
    Tfrmtobrisk* viewer = launcher.LogViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_EQ(launcher.MainWindow(), nullptr);
    EXPECT_EQ(viewer->windowTitle(), "TOBRISK(MSSQL data recover V1.0)----------Quenfor");
    EXPECT_EQ(viewer->BitBtn1->text(), "1 select  mdf file");
    EXPECT_EQ(viewer->Button10->text(), "1.1 add  ndf file");
    EXPECT_EQ(viewer->BitBtn3->text(), "1 select  Ldf file");
    EXPECT_EQ(viewer->Button1->text(), "2 VIEW LOG");
    EXPECT_EQ(viewer->GroupBox1->title(), "LOG Filter");
    // Before any file is scanned, the filter, page, save and open buttons are all disabled and the
    // tree holds only its single root.
    EXPECT_FALSE(viewer->CheckBox1->isVisible());
    for (QPushButton* b : {viewer->FilterButton, viewer->PageButton, viewer->SaveRecordButton,
                           viewer->OpenFileButton}) {
      EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    }
    EXPECT_EQ(viewer->TreeView1->topLevelItemCount(), 1);
    // CatalogMode starts true; the scan test below shows it turning false once "2 VIEW LOG" has
    // read a file.
    EXPECT_TRUE(state.shared.CatalogMode);
    SaveScreenshot(viewer, "log_viewer_start");
  }
  ::unsetenv("KELVARO_SHOW_LOG_VIEWER");
}

TEST(LogViewer, ViewLogReadsTheCatalogAndListsTheVlfs) {
  KELVARO_REQUIRE_FIXTURE(mdf, "catalog-2000/catalog_Data.MDF");
  KELVARO_REQUIRE_FIXTURE(ldf, "catalog-2000/catalog_Log.LDF");
  AppState state;
  // The English text table is built and entry 1 selected before the viewer is created; the grid
  // headers checked below are the English ones.
  BuildEnglishTable(state.tables);
  SelectLanguage(state.tables, 1);
  ScriptedDialogs dialogs;
  Tfrmtobrisk viewer(state, dialogs);
  ShowActive(&viewer);
  // AnswerFile queues the path the next file dialog returns, so each answer must be set before the
  // click that opens that dialog.
  dialogs.AnswerFile(QString::fromStdString(mdf));
  viewer.BitBtn1->click();
  dialogs.AnswerFile(QString::fromStdString(ldf));
  viewer.BitBtn3->click();
  EXPECT_EQ(viewer.Edit1->text().toStdString(), mdf);
  EXPECT_EQ(viewer.Edtldf->text().toStdString(), ldf);

  viewer.Button1->click();
  EXPECT_EQ(state.shared.SqlVersion, SqlVersion::k2000);  // from the version word, no buttons
  EXPECT_FALSE(state.shared.CatalogMode);
  // After a scan the file-picking buttons are locked, the filter and page buttons open, and saving
  // a record stays off.
  for (QPushButton* b : {viewer.BitBtn1, viewer.BitBtn3, viewer.Button10}) EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(viewer.FilterButton->isEnabled());
  EXPECT_TRUE(viewer.PageButton->isEnabled());
  EXPECT_FALSE(viewer.SaveRecordButton->isEnabled());
  EXPECT_TRUE(viewer.CheckBox1->isChecked());
  // The tree: user tables only, sorted.
  QTreeWidgetItem* top = viewer.TreeView1->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->childCount(), 0);
  // Compares each adjacent pair case-insensitively, so equal neighbours pass as well as strictly
  // sorted ones.
  for (int i = 1; i < top->childCount(); ++i) {
    EXPECT_LE(top->child(i - 1)->text(0).compare(top->child(i)->text(0), Qt::CaseInsensitive), 0);
  }
  // The VLFs in sequence order with their block counts.
  const LogScanResult& scan = viewer.LastLogScan();
  // For this fixture the scan finds 4 VLFs and 55 blocks in all, of which 52 are counted as
  // current in the grid.
  ASSERT_EQ(scan.vlfs.size(), 4u);
  EXPECT_EQ(scan.blocks.size(), 55u);
  StringGrid* grid = viewer.StringGrid1;
  // RowCount includes the header row 0, so 4 VLFs give 5 rows while the model reports only the 4
  // data rows.
  ASSERT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->model()->rowCount(), 4);  // the view shows them, not only the cells
  EXPECT_EQ(grid->Cell(1, 0), "sequence");
  EXPECT_EQ(grid->Cell(6, 0), "current blocks");
  int blocks = 0;
  int current = 0;
  // Rows 1 to 4 hold one VLF each: column 1 is the sequence, which must rise strictly, column 5
  // the blocks and column 6 the current blocks, whose sums must reach 55 and 52.
  for (int r = 1; r <= 4; ++r) {
    if (r > 1) {
      EXPECT_LT(grid->Cell(1, r - 1).toInt(), grid->Cell(1, r).toInt());
    }
    blocks += grid->Cell(5, r).toInt();
    current += grid->Cell(6, r).toInt();
  }
  EXPECT_EQ(blocks, 55);
  EXPECT_EQ(current, 52);
  EXPECT_TRUE(Messages(dialogs).empty());
  SaveScreenshot(&viewer, "log_viewer_scanned");
}

// Runs the intact log and a copy with one byte zeroed: the intact one lists 2 VLFs with an empty
// damage text, the damaged one lists 1 VLF and names one failed header and one chain break.
TEST(LogViewer, ADamagedLogShowsItsDamageAndListsWhatHolds) {
  KELVARO_REQUIRE_FIXTURE(mdf, "pubs-2008/pubs.mdf");
  KELVARO_REQUIRE_FIXTURE(ldf, "pubs-2008/pubs_log.ldf");
  // The second VLF's header (offset 262144) loses its mark.
  std::vector<char> bytes = testing::ReadAll(ldf);
  // The size is checked first so the write at index 262144 stays inside the buffer and lands in
  // the layout this fixture is known to have.
  ASSERT_EQ(bytes.size(), 516096u);
  bytes[262144] = 0;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string copy = dir.path().toStdString() + "/damaged_log.ldf";
  testing::WriteAll(copy, bytes);
  struct Case {
    std::string ldf;
    int vlfs;
    QString damage;
  };
  const Case cases[] = {
      {ldf, 2, QString()},
      {copy, 1, QStringLiteral("transaction log: 1 VLF header that fails its checks, 1 break in the VLF chain")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ldf);
    AppState state;
    BuildEnglishTable(state.tables);
    SelectLanguage(state.tables, 1);
    ScriptedDialogs dialogs;
    Tfrmtobrisk viewer(state, dialogs);
    ShowActive(&viewer);
    dialogs.AnswerFile(QString::fromStdString(mdf));
    viewer.BitBtn1->click();
    dialogs.AnswerFile(QString::fromStdString(c.ldf));
    viewer.BitBtn3->click();
    viewer.Button1->click();
    EXPECT_EQ(viewer.StringGrid1->RowCount(), c.vlfs + 1);
    // In both cases the last listed row, row c.vlfs, holds sequence 27, so the damage drops the
    // other VLF and keeps the one in use.
    EXPECT_EQ(viewer.StringGrid1->Cell(1, c.vlfs), "27");  // the VLF in use is listed either way
    EXPECT_EQ(viewer.DamageLabel->text(), c.damage);
    // The label is visible even when its text is empty, as for the intact log.
    EXPECT_EQ(viewer.DamageLabel->isVisible(), true);
    EXPECT_TRUE(Messages(dialogs).empty());
    // Only the damaged case saves a screenshot.
    if (!c.damage.isEmpty()) SaveScreenshot(&viewer, "log_viewer_damaged");
  }
}

// With no log file picked, "2 VIEW LOG" still reads the catalog into the tree, shows exactly one
// message beginning "file open error", and leaves the VLF list empty with only its header row.
TEST(LogViewer, WithoutALogFileTheCatalogLoadsAndMessage23Shows) {
  KELVARO_REQUIRE_FIXTURE(mdf, "pubs-2008/pubs.mdf");
  AppState state;
  BuildEnglishTable(state.tables);
  SelectLanguage(state.tables, 1);
  ScriptedDialogs dialogs;
  Tfrmtobrisk viewer(state, dialogs);
  dialogs.AnswerFile(QString::fromStdString(mdf));
  viewer.BitBtn1->click();
  viewer.Button1->click();
  EXPECT_EQ(state.shared.SqlVersion, SqlVersion::k2008);
  ASSERT_NE(viewer.TreeView1->topLevelItem(0), nullptr);
  EXPECT_GT(viewer.TreeView1->topLevelItem(0)->childCount(), 0);
  const std::vector<QString> messages = Messages(dialogs);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith("file open error")) << messages[0].toStdString();
  EXPECT_TRUE(viewer.LastLogScan().vlfs.empty());
  EXPECT_EQ(viewer.StringGrid1->RowCount(), 1);
}

}  // namespace
}  // namespace kelvaro
