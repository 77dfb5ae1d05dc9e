// The schema in the main window on real files: after "2 tables" the tree
// holds the views, procedures, functions and triggers under their own nodes;
// a module node shows its text in place of the grid and a table node brings
// the grid back with its read; "export schema script" writes the database
// with its keys, indexes, foreign keys and modules, while "5 export table
// script" keeps the plain column form; what the schema read could not
// recover is on the damage line.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/string_grid.h"
#include "export/table_script.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::SaveScreenshot;
using testing::ScannedWindowTest;

namespace fs = std::filesystem;

class SchemaWindowTest : public ScannedWindowTest {
 protected:
  void TearDown() override {
    ScannedWindowTest::TearDown();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A fresh temporary folder of this test.
  fs::path Dir() {
    if (dir_.empty()) {
      dir_ = fs::temp_directory_path() /
             ("kelvaro-window-schema-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
      fs::create_directories(dir_);
    }
    return dir_;
  }

  // The top-level nodes' captions: the table root first.
  std::vector<std::string> Roots() {
    std::vector<std::string> roots;
    for (int i = 0; i < form->TreeView1->topLevelItemCount(); ++i) {
      roots.push_back(form->TreeView1->topLevelItem(i)->text(0).toStdString());
    }
    return roots;
  }

  // The group node `caption` (nullptr when the tree has none).
  QTreeWidgetItem* Group(const std::string& caption) {
    for (int i = 1; i < form->TreeView1->topLevelItemCount(); ++i) {
      QTreeWidgetItem* node = form->TreeView1->topLevelItem(i);
      if (node->text(0).toStdString() == caption) return node;
    }
    return nullptr;
  }

  std::vector<std::string> Children(const std::string& caption) {
    std::vector<std::string> names;
    if (QTreeWidgetItem* group = Group(caption)) {
      for (int i = 0; i < group->childCount(); ++i) names.push_back(group->child(i)->text(0).toStdString());
    }
    return names;
  }

  // Selects module `name` of group `caption` as a click in the tree does.
  void SelectModule(const std::string& caption, const std::string& name) {
    QTreeWidgetItem* group = Group(caption);
    ASSERT_NE(group, nullptr) << caption;
    for (int i = 0; i < group->childCount(); ++i) {
      if (group->child(i)->text(0).toStdString() == name) {
        form->TreeView1->setCurrentItem(group->child(i));
        return;
      }
    }
    FAIL() << name << " is not under " << caption;
  }

  bool ModuleShown() const { return form->ModulePane->isVisible() && !form->StringGrid1->isVisible(); }
  bool GridShown() const { return !form->ModulePane->isVisible() && form->StringGrid1->isVisible(); }

  // "5 export table script" (or, with `schema`, "export schema script")
  // into a file of the test folder: its bytes.
  std::string ScriptFile(const std::string& name, bool schema = false) {
    const fs::path file = Dir() / name;
    dialogs.AnswerFile(QString::fromStdString(file.string()));
    (schema ? form->Button17 : form->Button5)->click();
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  fs::path dir_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// The groups each database shows after its table root, with what they hold.
struct TreeCase {
  const char* fixture;
  const char* table;  // read before the module is shown
  std::vector<std::string> roots;
  const char* group;   // a group to look into
  size_t members;      // its number of children
  const char* module;  // one of them
  const char* heading; // shown over its text
  const char* text;    // contained in its text
};

class ModuleTreeTest : public SchemaWindowTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(ModuleTreeTest, ModulesHaveTheirOwnNodesAndShowTheirText) {
  const TreeCase& c = GetParam();
  KELVARO_REQUIRE_FIXTURE(path, c.fixture);
  OpenAndScan(path);
  EXPECT_EQ(Roots(), c.roots);
  const std::vector<std::string> members = Children(c.group);
  EXPECT_EQ(members.size(), c.members);
  EXPECT_TRUE(std::is_sorted(members.begin(), members.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  }));
  EXPECT_NE(std::find(members.begin(), members.end(), c.module), members.end()) << c.module;
  for (int i = 0; i < Top()->childCount(); ++i) {
    EXPECT_NE(Top()->child(i)->text(0).toStdString(), c.module) << "a module is not a table node";
  }

  // A table first, then the module: its text in place of the grid, the
  // current table left as it was.
  Select(c.table);
  const QString table = form->Label8->text();
  const QString id = form->Edit4->text();
  const int rows = form->StringGrid1->RowCount();
  ASSERT_TRUE(GridShown());
  SelectModule(c.group, c.module);
  EXPECT_TRUE(ModuleShown());
  EXPECT_EQ(form->ModuleLabel->text().toStdString(), c.heading);
  EXPECT_TRUE(form->ModuleText->toPlainText().contains(QString::fromUtf8(c.text)))
      << form->ModuleText->toPlainText().left(200).toStdString();
  EXPECT_TRUE(form->ModuleText->isReadOnly());
  EXPECT_EQ(form->ModuleText->lineWrapMode(), QPlainTextEdit::NoWrap) << "code keeps its lines";
  EXPECT_EQ(form->Label8->text(), table);
  EXPECT_EQ(form->Edit4->text(), id);
  EXPECT_EQ(form->StringGrid1->RowCount(), rows);
  SaveScreenshot(form.get(), std::string("schema_module_text_") + c.group);

  // The group node only opens; the grid does not come back for it.
  form->TreeView1->setCurrentItem(Group(c.group));
  EXPECT_TRUE(Group(c.group)->isExpanded());
  EXPECT_EQ(form->Label8->text(), table);

  // A table node: the grid again, with that table's read.
  Select(c.table);
  EXPECT_TRUE(GridShown());
  EXPECT_EQ(form->Label8->text(), table);
  EXPECT_EQ(form->StringGrid1->RowCount(), rows);
  EXPECT_EQ(dialogs.calls.size(), 1u) << "only the open dialog, no message: " << dialogs.calls.back().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ModuleTreeTest,
    ::testing::Values(TreeCase{"northwind-2008-a/northwnd.mdf",
                               "Shippers",
                               {"sysobjects", "views", "procedures"},
                               "views",
                               16,
                               "dbo.Invoices",
                               "view dbo.Invoices",
                               "create view Invoices AS"},
                      TreeCase{"northwind-2008-a/northwnd.mdf",
                               "Shippers",
                               {"sysobjects", "views", "procedures"},
                               "procedures",
                               7,
                               "dbo.CustOrderHist",
                               "procedure dbo.CustOrderHist",
                               "CREATE PROCEDURE CustOrderHist"},
                      TreeCase{"pubs-2008/pubs.mdf",
                               "authors",
                               {"sysobjects", "views", "procedures", "triggers"},
                               "triggers",
                               1,
                               "dbo.employee_insupd",
                               "trigger dbo.employee_insupd on dbo.employee",
                               "CREATE TRIGGER employee_insupd"}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.group); });

// "export schema script": the whole database with its keys, CR LF lines;
// Orders has its primary key, default, 8 indexes and 3 foreign keys; "5
// export table script" and the statement the data export asks for keep
// their plain forms.
TEST_F(SchemaWindowTest, SchemaScriptHoldsTheKeysAndTheTableScriptStaysPlain) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(path);
  ASSERT_TRUE(form->Button17->isEnabled());
  const std::string text = ScriptFile("northwind.sql", true);
  EXPECT_EQ(dialogs.calls.back().text, "*.sql");
  EXPECT_NE(text.find("CREATE TABLE [dbo].[Orders] (\r\n    [OrderID] int IDENTITY(1,1) NOT NULL,\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("    CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED ([OrderID] ASC)\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Freight] money NULL CONSTRAINT [DF_Orders_Freight] DEFAULT ((0)),\r\n"), std::string::npos);
  EXPECT_EQ(Count(text, "] ON [dbo].[Orders] ("), 8u);
  EXPECT_EQ(Count(text, "ALTER TABLE [dbo].[Orders] ADD CONSTRAINT"), 3u);
  EXPECT_EQ(Count(text, "CREATE TABLE ["), 13u);
  EXPECT_NE(text.find("create view Invoices AS"), std::string::npos);
  EXPECT_EQ(Count(text, "\n"), Count(text, "\r\n")) << "every line ends with CR LF";

  Select("Orders");
  const std::string plain = ScriptFile("orders.txt");
  EXPECT_EQ(plain.rfind("create table [Orders]( \r\n[OrderID] int null,\r\n", 0), 0u) << plain.substr(0, 200);
  const size_t asked = dialogs.calls.size();
  state.shared.TableScriptText = std::string(kTableScriptRequestMarker);
  form->RunCommand([&] { form->Button5Click(); });
  EXPECT_EQ(dialogs.calls.size(), asked);
  EXPECT_EQ(state.shared.TableScriptText, TableScriptRequest("Orders", state.columns));
}

// A table with a trigger: the trigger's text is in the schema script.
TEST_F(SchemaWindowTest, SchemaScriptHoldsTheTrigger) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2008/pubs.mdf");
  OpenAndScan(path);
  const std::string text = ScriptFile("pubs.sql", true);
  EXPECT_NE(text.find("CREATE TABLE [dbo].[employee] (\r\n"), std::string::npos);
  EXPECT_NE(text.find("CREATE TRIGGER employee_insupd"), std::string::npos);
  EXPECT_EQ(Count(text, "\n"), Count(text, "\r\n"));
}

// A 2000 file: the tree is the table root alone (its only modules are the
// designer's, shipped with the server), the table script the plain column
// form, the schema script holds its primary keys, and nothing is missing.
TEST_F(SchemaWindowTest, A2000FileGivesItsKeysAndThePlainTableScript) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  OpenAndScan(path);
  EXPECT_EQ(Roots(), std::vector<std::string>{"sysobjects"});
  EXPECT_FALSE(form->DamageLabel->text().contains(QStringLiteral("schema:"))) << form->DamageLabel->text().toStdString();
  Select("Genre");
  ASSERT_GT(form->StringGrid1->RowCount(), 2);
  std::string expected;
  for (const std::string& line : TableScriptLines("Genre", state.columns)) expected += line + "\r\n";
  EXPECT_EQ(expected.rfind("create table [Genre]( \r\n", 0), 0u) << expected;
  EXPECT_EQ(ScriptFile("genre.txt"), expected);
  EXPECT_EQ(dialogs.calls.size(), 2u) << "the open and the save dialog, no message";
  const std::string schema = ScriptFile("catalog.sql", true);
  EXPECT_NE(schema.find("CONSTRAINT [PK_Genre] PRIMARY KEY CLUSTERED"), std::string::npos) << schema.substr(0, 400);
}

// A second "2 tables" replaces the groups; another primary file takes them
// away with the schema.
TEST_F(SchemaWindowTest, GroupsAreReplacedByAScanAndGoWithTheFile) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  KELVARO_REQUIRE_FIXTURE(other, "catalog-2000/catalog_Data.MDF");
  OpenAndScan(path);
  SelectModule("views", "dbo.Invoices");
  ASSERT_TRUE(ModuleShown());
  form->Button1->click();
  EXPECT_EQ(Roots(), (std::vector<std::string>{"sysobjects", "views", "procedures"}));
  EXPECT_EQ(Children("views").size(), 16u);
  EXPECT_TRUE(GridShown()) << "the module shown went with its node";

  // The open command, as the dropped-table command chains it (its button
  // stays disabled once a scan has settled the version).
  dialogs.AnswerFile(QString::fromStdString(other));
  form->RunCommand([&] { form->BitBtn1Click(); });
  EXPECT_EQ(Roots(), std::vector<std::string>{"sysobjects"});
  EXPECT_TRUE(state.schema.schema.modules.empty());
  EXPECT_TRUE(state.schema.schema.tables.empty());
}

// A copy whose page holding a view's text is wiped: the view's node says its
// text is missing, the damage line names it, the other views show theirs.
TEST_F(SchemaWindowTest, AViewWhoseTextIsLostSaysSo) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  std::vector<char> bytes = testing::ReadAll(source);
  const std::string needle = "create view \"Customer and Suppliers by City\"";
  const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  ASSERT_NE(at, bytes.end());
  const size_t page = size_t(at - bytes.begin()) / 8192 * 8192;
  std::fill(bytes.begin() + long(page) + 96, bytes.begin() + long(page) + 8192, '\0');
  const std::string copy = (Dir() / "northwnd.mdf").string();
  testing::WriteAll(copy, bytes);
  OpenAndScan(copy);
  EXPECT_TRUE(form->DamageLabel->text().contains(
      QStringLiteral("schema: view Customer and Suppliers by City: its definition is missing")))
      << form->DamageLabel->text().toStdString();
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("its definition is missing"))) << form->StatusText().toStdString();
  SelectModule("views", "dbo.Customer and Suppliers by City");
  EXPECT_EQ(form->ModuleText->toPlainText(),
            "-- The text of view dbo.Customer and Suppliers by City is missing: it could not be recovered from the "
            "file.");
  EXPECT_EQ(form->ModuleText->lineWrapMode(), QPlainTextEdit::WidgetWidth) << "the notice is read whole";
  SaveScreenshot(form.get(), "schema_module_text_missing");
  // The views whose text was elsewhere still show it.
  int shown = 0;
  for (const std::string& view : Children("views")) {
    SelectModule("views", view);
    if (form->ModuleText->toPlainText().contains(QStringLiteral("create view"), Qt::CaseInsensitive)) ++shown;
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 16);
}

}  // namespace
}  // namespace kelvaro
