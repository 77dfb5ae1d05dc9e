// The database commands of the main window on a real data file: import all
// into a SQLite file (from the selected table on, dtproperties read but not
// exported, a table that cannot be read not exported under its name), and
// the walks of the object-id table, the copy into another database,
// constraints and triggers and the timestamp trace against a recording
// target: the tables from the selected node on, the database name box,
// Label17, the closing boxes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frmdbconnect.h"
#include "support/fixtures.h"
#include "support/recording_target.h"
#include "support/window_test_support.h"
#include "target/target_open.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr const char* kCatalog2000 = "catalog-2000/catalog_Data.MDF";

class MaintenanceFlowTest : public testing::ScannedWindowTest {
 protected:
  void SetUp() override {
    ScannedWindowTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "kelvaro-maintenance-flow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ScannedWindowTest::TearDown();
    state.target.reset();
    fs::remove_all(dir_);
  }

  // The catalog-2000 file scanned, user tables only, the expert options shown.
  void ScanUserTables(const std::string& path) {
    OpenAndScan(path);
    form->CheckBox1->click();
    ASSERT_TRUE(form->CheckBox1->isChecked());
    form->Edit2->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form->Edit2, "kit7358");
  }

  // A recording target as the open connection; stays owned by the state.
  testing::RecordingTarget& Record() {
    auto target = std::make_unique<testing::RecordingTarget>();
    testing::RecordingTarget& recording = *target;
    state.target = std::move(target);
    state.shared.TargetConnected = true;
    return recording;
  }

  // What the trace holds now (the month's file).
  std::string TraceText() {
    state.trace.Flush();
    std::ifstream in(state.trace.FileNameFor(std::time(nullptr)), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  Strings Children() {
    Strings names;
    for (int i = 0; i < Top()->childCount(); ++i) names.push_back(Top()->child(i)->text(0).toStdString());
    return names;
  }

  fs::path dir_;
};

TEST_F(MaintenanceFlowTest, ImportAllExportsFromTheSelectedTableOnAndNothingUnderAnUnreadName) {
  KELVARO_REQUIRE_FIXTURE(path, kCatalog2000);
  OpenAndScan(path);
  // "user table only" unchecked: nothing at all, not even the question.
  Select("Artist");
  size_t before = dialogs.calls.size();
  form->Button11->click();
  EXPECT_EQ(dialogs.calls.size(), before);

  form->CheckBox1->click();
  const Strings tables = Children();
  ASSERT_EQ(tables.size(), 9u);
  ASSERT_EQ(tables[1], "dtproperties");
  // A node the catalog does not know, after the last table: its read would
  // leave the last table's rows in the grid.
  const std::string ghost = "Ghost" + std::to_string(::getpid()) + "_" + std::to_string(std::time(nullptr));
  Top()->addChild(new QTreeWidgetItem(QStringList{QString::fromStdString(ghost)}));

  const std::string file = (dir_ / "all.db").string();
  std::string error;
  state.target = OpenSqliteTarget(file, &error);
  ASSERT_NE(state.target, nullptr) << error;
  state.shared.TargetConnected = true;

  // From the root (or nothing selected) there is no table to start at.
  form->TreeView1->setCurrentItem(Top());
  before = dialogs.calls.size();
  form->Button11->click();
  EXPECT_EQ(dialogs.calls.size(), before);

  Select("dtproperties");
  dialogs.AnswerYesNo(true);
  before = dialogs.calls.size();
  form->Button11->click();
  // The question, then the walk's summary: the exports ask and say nothing.
  ASSERT_EQ(dialogs.calls.size(), before + 2);
  EXPECT_EQ(dialogs.calls[before].kind, "YesNo");
  EXPECT_EQ(dialogs.calls[before].text, "be sure begin from table    dtproperties to  import ? ");
  const std::string summary = dialogs.calls[before + 1].text.toStdString();
  EXPECT_TRUE(summary.starts_with("import all: 7 tables, ")) << summary;
  EXPECT_TRUE(summary.ends_with(" rows written, 0 rejected; 1 table not written")) << summary;
  EXPECT_FALSE(state.shared.ImportAllActive);

  auto rows = [&](const std::string& table) {
    return state.target->QueryInteger("select count(*) as n from [" + table + "]", "n");
  };
  EXPECT_FALSE(rows("Artist").has_value());        // before the selected table
  EXPECT_FALSE(rows("dtproperties").has_value());  // read, not exported
  EXPECT_FALSE(rows(ghost).has_value());           // not read: not exported under its name
  for (size_t i = 2; i < tables.size(); ++i) {
    EXPECT_TRUE(rows(tables[i]).has_value()) << tables[i];
  }
  EXPECT_EQ(rows("Genre").value_or(-1), 2);
  EXPECT_GT(rows("Track").value_or(-1), 10);
  EXPECT_NE(TraceText().find("import all: " + ghost + " could not be read, not exported"), std::string::npos);
}

TEST_F(MaintenanceFlowTest, WalksSendTheirStatementsForTheTablesFromTheSelectedOne) {
  KELVARO_REQUIRE_FIXTURE(path, kCatalog2000);
  ScanUserTables(path);
  const Strings tables = Children();
  ASSERT_EQ(tables[5], "Recording");
  testing::RecordingTarget& target = Record();

  // Constraints and triggers: the name box (cancel sends nothing), the
  // typed name trimmed, CheckBox7 off.
  Select("Recording");
  dialogs.AnswerText(std::nullopt);
  form->Button12->click();
  EXPECT_TRUE(target.calls.empty());
  EXPECT_EQ(dialogs.calls.back().kind, "Input");
  EXPECT_EQ(dialogs.calls.back().caption, "destination database name     ");
  EXPECT_EQ(dialogs.calls.back().text, "Prompt");
  EXPECT_EQ(dialogs.calls.back().value, "sdev123");

  dialogs.AnswerText(QStringLiteral("  backup  "));
  ASSERT_FALSE(form->CheckBox7->isChecked());
  form->Button12->click();
  Strings expected;
  for (size_t i = 5; i < tables.size(); ++i) {
    expected.push_back("alter table [backup]..[" + tables[i] + "] NOCHECK CONSTRAINT  ALL");
    expected.push_back("alter table [backup]..[" + tables[i] + "] DISABLE  TRIGGER      ALL");
  }
  EXPECT_EQ(target.Statements(), expected);
  EXPECT_EQ(form->Label17->text().toStdString(), tables.back());
  testing::SaveScreenshot(form.get(), "maintenance_walk_done");

  // Copy into another database: "Recording" has rows, "Review" none, the
  // rest cannot be counted. The name is used as typed.
  target.calls.clear();
  target.integers = {{"[Recording]", 5}, {"[Review]", 0}};
  dialogs.AnswerText(QStringLiteral("sdev123 "));
  const size_t before = dialogs.calls.size();
  form->Button14->click();
  const Strings sent = target.Statements();
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[0], "select cc =count(*) from [Recording]");
  EXPECT_EQ(sent[1], "BEGIN");
  EXPECT_EQ(sent[2], "delete from   [sdev123 ]..[Recording]");
  EXPECT_EQ(sent[3], "set identity_insert [sdev123 ]..[Recording] on");
  EXPECT_EQ(sent[4].rfind(" insert into [sdev123 ]..[Recording]([id],", 0), 0u) << sent[4];
  EXPECT_NE(sent[4].find(") select [id],"), std::string::npos) << sent[4];
  EXPECT_EQ(sent[4].substr(sent[4].size() - 17), " from [Recording]");
  EXPECT_EQ(sent[5], "set identity_insert [sdev123 ]..[Recording] off");
  EXPECT_EQ(sent[6], "COMMIT");
  EXPECT_EQ(sent[7], "select cc =count(*) from [Review]");
  EXPECT_EQ(sent[8], "select cc =count(*) from [Reviewer]");
  EXPECT_EQ(sent[9], "select cc =count(*) from [Track]");
  ASSERT_EQ(dialogs.calls.size(), before + 2);
  EXPECT_EQ(dialogs.calls.back().caption, "Prompt");
  EXPECT_EQ(dialogs.calls.back().text, "success");
  const std::string trace = TraceText();
  EXPECT_NE(trace.find(" table not find: Reviewer"), std::string::npos);

  // The timestamp trace: a count that fails ends it in the error box.
  target.calls.clear();
  target.refuse = {"[Review]"};
  target.refuseText = "Invalid object name 'Review'.";
  form->Button16->click();
  EXPECT_EQ(target.Statements(), (Strings{"select cc =count(*) from [Recording]", "select cc =count(*) from [Review]"}));
  EXPECT_EQ(dialogs.calls.back().kind, "Error");
  EXPECT_EQ(dialogs.calls.back().text, "Invalid object name 'Review'.");

  // The object-id table: every user table of the file, whatever is selected.
  target.calls.clear();
  target.refuse.clear();
  form->Button13->click();
  const Strings ids = target.Statements();
  ASSERT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids[0], "create table kpwobinfo1 ( name varchar(100) null,auid int null,obid int null)");
  EXPECT_NE(std::find(ids.begin(), ids.end(), "insert into kpwobinfo1 values ( 'Artist',0,757577737)"), ids.end());
}

TEST_F(MaintenanceFlowTest, WithoutAConnectionTheCommandsEndWhenTheDialogIsLeft) {
  KELVARO_REQUIRE_FIXTURE(path, kCatalog2000);
  ScanUserTables(path);
  int shown = 0;
  form->dbConnectShown = [&](Tfrmdbconnect& dialog) {
    ++shown;
    dialog.bt2->click();
  };
  const size_t before = dialogs.calls.size();
  for (QPushButton* button : {form->Button13, form->Button14, form->Button12, form->Button16}) button->click();
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(dialogs.calls.size(), before);  // no name asked, no message
  EXPECT_EQ(state.target, nullptr);
}

}  // namespace
}  // namespace kelvaro
