// "6 export data" in the main window on real data files: the questions, the
// connection dialog with its "SQLite file…" target, a table of more than one
// grid page exported whole into a SQLite file, the script file, and the
// dialog's failure path.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frmdbconnect.h"
#include "app/string_grid.h"
#include "catalog/catalog_lookups.h"
#include "storage/page.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

class ExportFlowTest : public testing::ScannedWindowTest {
 protected:
  void SetUp() override {
    ScannedWindowTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "kelvaro-export-flow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ScannedWindowTest::TearDown();
    state.target.reset();
    fs::remove_all(dir_);
  }

  // The rows of `table` in the SQLite file `file`, cells as texts.
  static std::vector<std::vector<std::string>> SqliteRows(const std::string& file, const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
      db.setDatabaseName(QString::fromStdString(file));
      EXPECT_TRUE(db.open());
      QSqlQuery query(db);
      EXPECT_TRUE(query.exec(QString::fromStdString("select * from [" + table + "] order by rowid")));
      while (query.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < query.record().count(); ++i) {
          row.push_back(query.value(i).isNull() ? "<NULL>" : query.value(i).toString().toStdString());
        }
        rows.push_back(row);
      }
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
  }

  fs::path dir_;
};

TEST_F(ExportFlowTest, TableIntoSqliteFileThroughTheConnectionDialogThenAppendedWithoutIt) {
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(northwind);
  Select("Shippers");
  const std::string file = (dir_ / "shippers.db").string();
  dialogs.AnswerYesNo(true);   // all rows, from the first page
  dialogs.AnswerYesNo(false);  // NO: into a database
  dialogs.AnswerFile(QString::fromStdString(file));
  int shown = 0;
  form->dbConnectShown = [&](Tfrmdbconnect& dialog) {
    ++shown;
    EXPECT_EQ(dialog.windowTitle(), "数据库连接信息");
    EXPECT_EQ(dialog.Edit1->text(), ".");
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    EXPECT_FALSE(dialog.Edit2->isEnabled());
    EXPECT_EQ(dialog.Edit3->echoMode(), QLineEdit::Password);
    testing::SaveScreenshot(&dialog, "export_connection_dialog");
    dialog.btSqlite->click();
  };
  form->Button3->click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(state.shared.TargetConnected);
  EXPECT_FALSE(state.shared.ExportRunning);
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().text, "import to table success Shippers\r1 table, 3 rows written, 0 rejected");
  const auto rows = SqliteRows(file, "Shippers");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Speedy Express", "(503) 555-9831"}));

  // A second export uses the open target without asking for it; the table
  // is there now, so the window asks: NO to replacing it, YES to adding the
  // rows to it.
  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(true);
  form->Button3->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(SqliteRows(file, "Shippers").size(), 6u);
  ASSERT_GE(dialogs.calls.size(), 3u);
  EXPECT_EQ(dialogs.calls[dialogs.calls.size() - 3].text,
            "table Shippers is already in the target. Replace it? YES drops it and makes it anew with these rows; "
            "NO asks whether to add the rows to it.");
  // YES to replacing it: the rows of the data file, once.
  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(true);
  form->Button3->click();
  EXPECT_EQ(SqliteRows(file, "Shippers").size(), 3u);
  // NO to both: the table stays as it is and nothing is written.
  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(false);
  form->Button3->click();
  EXPECT_EQ(SqliteRows(file, "Shippers").size(), 3u);

  // The script file: the chosen name + ".txt", one line per row.
  const std::string chosen = (dir_ / "shippers.txt").string();
  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(true);  // YES: a script file
  dialogs.AnswerFile(QString::fromStdString(chosen));
  form->Button3->click();
  std::ifstream in(chosen + ".txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "insert into [Shippers]([ShipperID],[CompanyName],[Phone]) values (1,N'Speedy Express',N'(503) 555-9831');\r\n");
}

TEST_F(ExportFlowTest, TableOfTwoGridPagesArrivesWholeAndTheStartRowIsHonoured) {
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  // A copy with the data pages of Orders repeated: 9 x 830 rows.
  std::vector<int32_t> pages;
  {
    testing::CoreRecords records;
    ASSERT_EQ(records.ScanFixture(northwind).status, CatalogScanStatus::kComplete);
    const auto orders = FindObjectByName(records.store, records.shared.SqlVersion, "Orders");
    ASSERT_TRUE(orders.has_value());
    TableReadPlanRequest request;
    request.objectId = orders->id;
    request.objectType = orders->type;
    const TableReadPlan plan = PlanTableRead(request, records.shared.SqlVersion, records.store);
    testing::CollectingSink ignore(testing::CollectingSink::Keep::kCounts);
    ReadTableRows(plan, {}, records.RowsContext(), ignore, records.run);
    pages = records.run.PageList;
  }
  std::ifstream in(northwind, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string copy = (dir_ / "big.mdf").string();
  {
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    for (int i = 0; i < 8; ++i) {
      for (int32_t p : pages) out.write(bytes.data() + int64_t(p) * kPageSize, kPageSize);
    }
  }
  OpenAndScan(copy);
  Select("Orders");
  ASSERT_TRUE(form->Button4->isEnabled());
  const std::string file = (dir_ / "orders.db").string();
  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerFile(QString::fromStdString(file));
  form->dbConnectShown = [](Tfrmdbconnect& dialog) { dialog.btSqlite->click(); };
  form->Button3->click();
  EXPECT_EQ(SqliteRows(file, "Orders").size(), 7470u);
  EXPECT_FALSE(form->Button4->isEnabled());

  // NO to the first question: the current page from the selected row on.
  // The grid shows the last page now; select its row 10.
  const int lastPageRows = form->StringGrid1->RowCount() - 2;
  form->StringGrid1->setCurrentIndex(form->StringGrid1->model()->index(9, 0));
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerYesNo(false);  // Orders is in the target: not replaced ...
  dialogs.AnswerYesNo(true);   // ... but added to
  form->Button3->click();
  EXPECT_EQ(SqliteRows(file, "Orders").size(), 7470u + size_t(lastPageRows - 9));
}

TEST_F(ExportFlowTest, DeletedRowsAreReloadedAndExported) {
  KELVARO_REQUIRE_FIXTURE(path, "aspnetdb-2008-series/ASPNETDB.v3-2010-01-06-238e57c.MDF");
  OpenAndScan(path);
  Select("EventPlacesToMeet");
  dialogs.AnswerYesNo(true);  // restricted search
  form->Button6->click();
  ASSERT_EQ(state.shared.RecoveryMode, GridContent::kDeletedRows);
  const std::string file = (dir_ / "deleted.db").string();
  dialogs.calls.clear();
  dialogs.AnswerYesNo(false);  // the database: no start-row question for deleted rows
  dialogs.AnswerFile(QString::fromStdString(file));
  form->dbConnectShown = [](Tfrmdbconnect& dialog) { dialog.btSqlite->click(); };
  form->Button3->click();
  ASSERT_EQ(dialogs.calls.size(), 3u);  // the target question, the file, the end box
  EXPECT_EQ(dialogs.calls[0].text, "click YES to import as insert script txt file, click NO to import to a SQL database");
  const auto rows = SqliteRows(file, "EventPlacesToMeet");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "29");
  EXPECT_EQ(rows[2][0], "31");
  EXPECT_EQ(state.shared.RecoveryMode, GridContent::kDeletedRows);
}

// A dropped table recovered through an early file is reloaded with the
// early structure and the recover file's pages, and exported whole.
TEST_F(ExportFlowTest, DroppedTableIsReloadedAndExported) {
  KELVARO_REQUIRE_FIXTURE(early, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  KELVARO_REQUIRE_FIXTURE(later, "aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF");
  OpenAndScan(later);
  dialogs.AnswerText(QStringLiteral("Events"));
  dialogs.AnswerYesNo(true);  // an early file exists
  dialogs.AnswerFile(QString::fromStdString(early));
  dialogs.AnswerFile(QString::fromStdString(later));
  dialogs.AnswerYesNo(false);  // no secondary file
  form->Button7->click();
  ASSERT_EQ(state.shared.RecoveryMode, GridContent::kDroppedTable);
  const std::string shown = form->Edit2->text().toStdString();
  ASSERT_EQ(shown, "52");
  const std::string firstName(form->StringGrid1->CellText(2, 1));

  const std::string file = (dir_ / "dropped.db").string();
  dialogs.calls.clear();
  dialogs.AnswerYesNo(true);   // all rows, from the first page
  dialogs.AnswerYesNo(false);  // into a database
  dialogs.AnswerFile(QString::fromStdString(file));
  form->dbConnectShown = [](Tfrmdbconnect& dialog) { dialog.btSqlite->click(); };
  form->StringGrid1->setCurrentIndex(QModelIndex());
  form->Button3->click();
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().text, "import to table success Events\r1 table, 52 rows written, 0 rejected");
  const auto rows = SqliteRows(file, "Events");
  ASSERT_EQ(rows.size(), 52u);
  EXPECT_EQ(rows[0][1], firstName);
  EXPECT_EQ(state.shared.RecoveryMode, GridContent::kDroppedTable);
}

TEST_F(ExportFlowTest, ConnectionFailureKeepsTheDialogOpen) {
  setenv("KELVARO_ODBC_DRIVER", "NoSuchDriver", 1);
  setenv("KELVARO_DEFAULT_PASSWORD", "pw", 1);
  Tfrmdbconnect dialog(state, dialogs, ReadTargetSettings());
  unsetenv("KELVARO_ODBC_DRIVER");
  unsetenv("KELVARO_DEFAULT_PASSWORD");
  EXPECT_EQ(dialog.Edit3->text(), "pw");
  dialog.CheckBox1->click();
  EXPECT_TRUE(dialog.Edit2->isEnabled());
  EXPECT_TRUE(dialog.Edit3->isEnabled());
  dialog.Edit1->setText(" srv ");
  dialog.Edit4->setText("db1");
  dialog.show();
  dialog.bt1->click();
  EXPECT_FALSE(state.shared.TargetConnected);
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().text, "connection failure");
  EXPECT_EQ(dialog.OleDbString(),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw;Initial Catalog=db1;Data Source=srv");
  dialog.bt2->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(state.target, nullptr);
}

}  // namespace
}  // namespace kelvaro
