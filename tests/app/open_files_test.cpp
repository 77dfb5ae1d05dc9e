// The open-primary and add-secondary commands of the main window.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::MainWindowTest;
using testing::SaveScreenshot;

// The window is first put into a used state, so each expectation after the click shows what
// choosing a primary file resets rather than a default value.
TEST_F(MainWindowTest, OpenPrimaryFillsPathAndResetsTheWindow) {
  // A window that has worked before: a catalog tree, a checked filter, paging.
  auto* root = form->TreeView1->topLevelItem(0);
  // This extra child must be gone afterwards: the reset leaves the single "sysobjects" root with
  // no children.
  root->addChild(new QTreeWidgetItem(QStringList{"authors"}));
  form->CheckBox1->setChecked(true);
  form->Button4->setEnabled(true);
  form->ComboBox1->setEnabled(true);
  form->Button9->setEnabled(true);
  form->ListBox1->addItem("/data/old.ndf");
  state.shared.CatalogMode = false;
  state.shared.ExportRunning = true;
  // kTableData is a context the open command clears to kNone, which also disables ComboBox1 and
  // Button9; the next test shows kKeepStructure surviving instead.
  state.shared.CommandContext = CommandKind::kTableData;

  // The queued answer is consumed by the next file dialog the window opens.
  dialogs.AnswerFile(QStringLiteral("/data/pubs.mdf"));
  form->BitBtn1->click();
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "OpenFile");
  EXPECT_EQ(dialogs.calls[0].caption, QStringLiteral("请选择一个MDF文件"));
  EXPECT_EQ(form->Edit1->text(), "/data/pubs.mdf");
  EXPECT_TRUE(state.shared.CatalogMode);
  EXPECT_FALSE(state.shared.ExportRunning);
  EXPECT_FALSE(form->CheckBox1->isChecked());
  ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form->TreeView1->topLevelItem(0)->text(0), "sysobjects");
  EXPECT_EQ(form->TreeView1->topLevelItem(0)->childCount(), 0);
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kNone);
  EXPECT_FALSE(form->ComboBox1->isEnabled());
  EXPECT_FALSE(form->Button9->isEnabled());
  // Button10 adds secondary files; choosing a primary enables it, while the cancel test shows it
  // staying disabled.
  EXPECT_TRUE(form->Button10->isEnabled());
  // The secondary files listed for the earlier primary are dropped, so the list starts empty for
  // the new one.
  EXPECT_EQ(form->ListBox1->count(), 0);
  SaveScreenshot(form.get(), "open_primary");
}

TEST_F(MainWindowTest, OpenPrimaryKeepsContext100AndThePartitionList) {
  form->ComboBox1->setEnabled(true);
  form->Button9->setEnabled(true);
  // With this context the open keeps the context and the partition controls as they were.
  state.shared.CommandContext = CommandKind::kKeepStructure;
  dialogs.AnswerFile(QStringLiteral("/data/early.mdf"));
  form->BitBtn1->click();
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kKeepStructure);
  EXPECT_TRUE(form->ComboBox1->isEnabled());
  EXPECT_TRUE(form->Button9->isEnabled());
  EXPECT_TRUE(form->Button10->isEnabled());
}

TEST_F(MainWindowTest, OpenPrimaryCancelChangesNothing) {
  form->CheckBox1->setChecked(true);
  state.shared.CatalogMode = false;
  state.shared.CommandContext = CommandKind::kTableData;
  // nullopt answers the dialog as a cancel, so the window keeps every value set above.
  dialogs.AnswerFile(std::nullopt);
  form->BitBtn1->click();
  EXPECT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(form->Edit1->text(), "");
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_FALSE(state.shared.CatalogMode);
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kTableData);
  // No primary was chosen, so adding secondary files stays unavailable.
  EXPECT_FALSE(form->Button10->isEnabled());
}

TEST_F(MainWindowTest, AddSecondaryAppendsInOrder) {
  dialogs.AnswerFile(QStringLiteral("/data/big.mdf"));
  form->BitBtn1->click();
  dialogs.AnswerFile(QStringLiteral("/data/big_2.ndf"));
  // Answers are queued in order and each Button10 click takes one: big_2, cancel, big_3, big_2.
  // That gives three list entries and five dialog calls, counting the primary open.
  dialogs.AnswerFile(std::nullopt);  // cancel adds nothing
  dialogs.AnswerFile(QStringLiteral("/data/big_3.ndf"));
  dialogs.AnswerFile(QStringLiteral("/data/big_2.ndf"));  // the same path may come twice
  for (int i = 0; i < 4; ++i) form->Button10->click();
  ASSERT_EQ(dialogs.calls.size(), 5u);
  // Starting at 1 skips the primary open's call, whose caption differs.
  for (size_t i = 1; i < dialogs.calls.size(); ++i) {
    EXPECT_EQ(dialogs.calls[i].caption, "please choose a NDF file   ");
  }
  ASSERT_EQ(form->ListBox1->count(), 3);
  EXPECT_EQ(form->ListBox1->item(0)->text(), "/data/big_2.ndf");
  EXPECT_EQ(form->ListBox1->item(1)->text(), "/data/big_3.ndf");
  EXPECT_EQ(form->ListBox1->item(2)->text(), "/data/big_2.ndf");
  SaveScreenshot(form.get(), "add_secondary");

  // The dialog keeps the title it was given: a new primary choice shows it.
  dialogs.AnswerFile(QStringLiteral("/data/other.mdf"));
  form->BitBtn1->click();
  EXPECT_EQ(dialogs.calls.back().caption, "please choose a NDF file   ");
  EXPECT_EQ(form->ListBox1->count(), 0);
}

// A file that is not a data file, and "2 tables" with no file chosen: the
// window says what is wrong and stays ready for another file.
TEST_F(MainWindowTest, NotADataFileIsRefusedAndTheWindowStaysReady) {
  // The process id keeps concurrent test runs from sharing one folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string text = (dir / "services").string();
  const std::string empty = (dir / "empty.mdf").string();
  {
    std::ofstream out(text);
    // 2000 lines make the file non-empty, so it is refused by the header and boot page check
    // rather than as an empty file.
    for (int i = 0; i < 2000; ++i) out << "ssh             22/tcp\n";
  }
  // Opening and closing at once leaves a zero-byte file for the empty case.
  std::ofstream(empty).close();

  struct Case {
    std::optional<QString> chosen;  // nullopt: "2 tables" with no file chosen
    const char* message;
  };
  const Case cases[] = {
      {std::nullopt, "no primary data file chosen"},
      {QString::fromStdString(text), "not a SQL Server data file: the file header page or boot page is missing or invalid"},
      {QString::fromStdString(empty), "not a SQL Server data file: the file is empty"},
  };
  // Cases run in order on one window: the first has no file chosen yet, and the later ones open
  // their file before Button1 is clicked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.chosen) {
      dialogs.AnswerFile(*c.chosen);
      form->BitBtn1->click();
    }
    // Counting after the open isolates the one call Button1 makes, which must be the message box.
    const size_t before = dialogs.calls.size();
    form->Button1->click();
    ASSERT_EQ(dialogs.calls.size(), before + 1);
    EXPECT_EQ(dialogs.calls.back().kind, "Message");
    EXPECT_EQ(dialogs.calls.back().text.toStdString(), c.message);
    EXPECT_FALSE(state.files.PrimaryFile.IsOpen());
    // Ready for another file: open and version buttons as they were, no table
    // commands.
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    // The version choice stays available, so a refused file leaves the window as before the scan.
    EXPECT_TRUE(form->RadioButton1->isEnabled());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_EQ(form->TreeView1->topLevelItem(0)->childCount(), 0);
  }
  SaveScreenshot(form.get(), "refused_empty_file");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvaro
