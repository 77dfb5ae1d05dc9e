// Choosing a node of the table tree on real files: a table chosen by the user
// is always read afresh with its own columns, whatever the focus did to the
// command context before; the root "sysobjects" reads the layout's table of
// objects under every version; a table whose rowsets are lost says so.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/string_grid.h"
#include "catalog/catalog_lookups.h"
#include "record/column_descriptors.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::ScannedWindowTest;
using testing::SaveScreenshot;

std::vector<std::string> Header(const StringGrid& grid) {
  std::vector<std::string> header;
  for (int c = 1; c < grid.ColCount(); ++c) header.emplace_back(grid.CellText(c, 0));
  return header;
}

// The column names the catalog gives table `id`.
std::vector<std::string> CatalogColumns(const AppState& s, int32_t id) {
  ColumnDescriptors columns;
  TableShape shape;
  EXPECT_TRUE(BuildColumnDescriptors(id, s.shared.SqlVersion, s.store.ColumnRows, columns, shape).ok);
  std::vector<std::string> names;
  for (const ColumnDescriptor& d : columns) names.push_back(d.name);
  return names;
}

int32_t IdOf(const AppState& s, const std::string& name) {
  const auto match = FindObjectByName(s.store, s.shared.SqlVersion, name);
  EXPECT_TRUE(match.has_value()) << name;
  return match ? match->id : 0;
}

int64_t DataRows(const StringGrid& grid) { return grid.RowCount() - 2; }

struct FocusCase {
  const char* fixture;
  const char* first;   // the table read first
  const char* second;  // the table chosen after the focus moved
  int64_t secondRows;
};

class FocusThenTreeTest : public ScannedWindowTest, public ::testing::WithParamInterface<FocusCase> {};

// Focus entering "6 export data" (Button3) or Button7, by mouse or keyboard,
// puts the context that keeps the current structure in force; the next table
// chosen in the tree must still be read with its own columns and partition,
// not the previous table's.
TEST_P(FocusThenTreeTest, TableChosenAfterFocusOnAnExportButtonIsReadAfresh) {
  const FocusCase& c = GetParam();
  KELVARO_REQUIRE_FIXTURE(path, c.fixture);
  OpenAndScan(path);
  const int32_t secondId = IdOf(state, c.second);
  const std::vector<std::string> secondColumns = CatalogColumns(state, secondId);
  struct Entry {
    QPushButton* TForm1::*button;
    Qt::FocusReason reason;
  };
  const Entry entries[] = {{&TForm1::Button3, Qt::MouseFocusReason},
                           {&TForm1::Button3, Qt::TabFocusReason},
                           {&TForm1::Button7, Qt::MouseFocusReason},
                           {&TForm1::Button7, Qt::TabFocusReason}};
  for (const Entry& e : entries) {
    QPushButton* button = form.get()->*e.button;
    SCOPED_TRACE(button->objectName().toStdString() + (e.reason == Qt::TabFocusReason ? " by keyboard" : " by mouse"));
    form->TreeView1->setFocus(Qt::MouseFocusReason);  // the user works in the tree
    Select(c.first);
    ASSERT_EQ(state.shared.CommandContext, CommandKind::kTableData);
    button->setFocus(e.reason);
    ASSERT_TRUE(button->hasFocus());
    ASSERT_EQ(state.shared.CommandContext, CommandKind::kKeepStructure);
    Select(c.second);
    EXPECT_EQ(form->Label8->text().toStdString(), c.second);
    EXPECT_EQ(form->Edit4->text().toStdString(), std::to_string(secondId));
    EXPECT_EQ(Header(*form->StringGrid1), secondColumns);
    EXPECT_EQ(DataRows(*form->StringGrid1), c.secondRows);
    EXPECT_EQ(state.shared.CommandContext, CommandKind::kTableData);
  }
  EXPECT_EQ(dialogs.calls.size(), 1u) << "only the open dialog, no message";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FocusThenTreeTest,
                         ::testing::Values(FocusCase{"northwind-2008-a/northwnd.mdf", "Customers", "Orders", 830},
                                           FocusCase{"catalog-2000/catalog_Data.MDF", "Artist", "Track", 19}),
                         [](const ::testing::TestParamInfo<FocusCase>& info) {
                           return std::string(info.param.second);
                         });

struct RootCase {
  const char* fixture;
  const char* name;
  int32_t objectId;  // the table of objects of the layout
};

class RootNodeTest : public ScannedWindowTest, public ::testing::WithParamInterface<RootCase> {};

// The root "sysobjects" reads the table of objects, with the columns the
// catalog scan reads it with, on the first click and after another table.
TEST_P(RootNodeTest, RootReadsTheTableOfObjects) {
  const RootCase& c = GetParam();
  KELVARO_REQUIRE_FIXTURE(path, c.fixture);
  OpenAndScan(path);
  const std::vector<std::string> columns = CatalogColumns(state, c.objectId);
  const int64_t objects = c.objectId == 1 ? int64_t(state.store.ObjectRows.size()) : int64_t(state.store.SchObjCount());
  ASSERT_GT(objects, 0);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first click" : "after another table");
    form->TreeView1->setCurrentItem(Top());
    EXPECT_EQ(form->Label8->text(), "sysobjects");
    EXPECT_EQ(form->Edit4->text().toStdString(), std::to_string(c.objectId));
    EXPECT_EQ(Header(*form->StringGrid1), columns);
    EXPECT_EQ(DataRows(*form->StringGrid1), objects);
    EXPECT_EQ(dialogs.calls.size(), 1u) << "no message: " << dialogs.calls.back().text.toStdString();
    if (pass == 0) {
      SaveScreenshot(form.get(), std::string("root_sysobjects_") + c.name);
      // Another table, then the root again: the root does not re-read it.
      Select(state.shared.SqlVersion == SqlVersion::k2000 ? "Genre" : "Shippers");
      ASSERT_GT(DataRows(*form->StringGrid1), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, RootNodeTest,
                         ::testing::Values(RootCase{"catalog-2000/catalog_Data.MDF", "2000", 1},
                                           RootCase{"northwind-2005/NORTHWND.MDF", "2005", 34},
                                           RootCase{"northwind-2008-a/northwnd.mdf", "2008", 34}),
                         [](const ::testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

// A catalog whose rowset rows lie past the end of a file cut short: the table
// reads nothing, and the window says why instead of showing an empty grid.
TEST_F(ScannedWindowTest, TableWithoutRowsetsSaysSo) {
  KELVARO_REQUIRE_FIXTURE(path, "aspnetdb-2008r2-truncated/ASPNETDB.MDF");
  OpenAndScan(path);
  Select("aspnet_Users");
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls.back().kind, "Message");
  EXPECT_EQ(dialogs.calls.back().text.toStdString(),
            "table \"aspnet_Users\" (id 98099390) has no rowsets in the catalog");
  EXPECT_EQ(DataRows(*form->StringGrid1), 0);
  EXPECT_EQ(form->Edit2->text(), "0");
  EXPECT_TRUE(form->Button2->isEnabled());
  // The file's header page declares 1280 pages: the damage line says so.
  EXPECT_TRUE(form->DamageLabel->text().startsWith("the file is cut: 272 of 1280 pages present"))
      << form->DamageLabel->text().toStdString();
  SaveScreenshot(form.get(), "no_rowsets_message");
}

// A column whose column row a damaged catalog lost is left out of every row:
// the window says so beside the row count instead of showing the rows as
// complete.
TEST_F(ScannedWindowTest, ColumnLeftOutByADamagedCatalogIsNamed) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  std::vector<char> bytes = testing::ReadAll(source);
  const auto i32 = [&](size_t at) {
    return int32_t(uint32_t(testing::U16At(bytes, at)) | (uint32_t(testing::U16At(bytes, at + 2)) << 16));
  };
  constexpr int32_t kCustomers = 53575229;
  constexpr int32_t kFax = 11;
  bool broken = false;
  // The column rows (object 41): object id at 4, column id at 10 of a record.
  for (size_t page = 0; !broken && (page + 1) * 8192 <= bytes.size(); ++page) {
    const size_t p = page * 8192;
    if (bytes[p + 1] != 1 || i32(p + 24) != 41) continue;
    for (int slot = 0; slot < testing::U16At(bytes, p + 22); ++slot) {
      const size_t r = p + testing::U16At(bytes, p + 8190 - 2 * size_t(slot));
      if (r < p + 96 || r + 64 > p + 8192 || i32(r + 4) != kCustomers || i32(r + 10) != kFax) continue;
      bytes[r] = 0x0E;  // no longer a data record
      broken = true;
      break;
    }
  }
  ASSERT_TRUE(broken);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-window-colgap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "northwnd.mdf").string();
  testing::WriteAll(copy, bytes);
  OpenAndScan(copy);
  Select("Customers");
  EXPECT_EQ(DataRows(*form->StringGrid1), 91);
  EXPECT_TRUE(form->DamageLabel->text().contains(
      QStringLiteral("column id 11 of Customers has no column row: left out of the rows")))
      << form->DamageLabel->text().toStdString();
  SaveScreenshot(form.get(), "column_left_out_named");
  // An intact table says nothing.
  Select("Shippers");
  EXPECT_FALSE(form->DamageLabel->text().contains(QStringLiteral("column")));
  form.reset();
  std::filesystem::remove_all(dir);
}

// A column of a type the program cannot decode yet (here the Fax column row
// made xml) shows its bytes in hexadecimal, and the window names it beside
// the row count.
TEST_F(ScannedWindowTest, ColumnOfATypeNotDecodedIsNamed) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  std::vector<char> bytes = testing::ReadAll(source);
  const auto i32 = [&](size_t at) {
    return int32_t(uint32_t(testing::U16At(bytes, at)) | (uint32_t(testing::U16At(bytes, at + 2)) << 16));
  };
  constexpr int32_t kCustomers = 53575229;
  constexpr int32_t kFax = 11;
  bool changed = false;
  // The column rows (object 41): object id at 4, column id at 10, xtype at
  // 14, user type at 15 of a record.
  for (size_t page = 0; !changed && (page + 1) * 8192 <= bytes.size(); ++page) {
    const size_t p = page * 8192;
    if (bytes[p + 1] != 1 || i32(p + 24) != 41) continue;
    for (int slot = 0; slot < testing::U16At(bytes, p + 22); ++slot) {
      const size_t r = p + testing::U16At(bytes, p + 8190 - 2 * size_t(slot));
      if (r < p + 96 || r + 64 > p + 8192 || i32(r + 4) != kCustomers || i32(r + 10) != kFax) continue;
      bytes[r + 14] = char(241);
      bytes[r + 15] = char(241);
      changed = true;
      break;
    }
  }
  ASSERT_TRUE(changed);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-window-xml-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "northwnd.mdf").string();
  testing::WriteAll(copy, bytes);
  OpenAndScan(copy);
  Select("Customers");
  EXPECT_EQ(DataRows(*form->StringGrid1), 91);
  EXPECT_TRUE(form->DamageLabel->text().contains(
      QStringLiteral("column Fax of Customers has type xml, which this program cannot decode yet: written as its "
                     "bytes in hexadecimal")))
      << form->DamageLabel->text().toStdString();
  int hex = 0;
  for (int row = 1; row <= 91; ++row) {
    const std::string cell(form->StringGrid1->CellText(kFax, row));
    EXPECT_TRUE(cell == "<NULL>" || cell.rfind("0x", 0) == 0) << cell;
    if (cell != "<NULL>") ++hex;
  }
  EXPECT_GT(hex, 20);
  form.reset();
  std::filesystem::remove_all(dir);
}

// What the catalog scan worked around on a damaged copy is said beside the
// row count after "2 tables", as kelvaro-cli says it on stderr: an
// object-list page whose header names another object, taken back through
// the page chain, and a layout row of the object list the known layout
// stands in for. The intact file says nothing.
struct ScanNoteCase {
  const char* name;
  size_t page;
  size_t offset;  // the byte changed (none for the intact file)
  char value;
  const char* note;
};

class ScanNoteTest : public ScannedWindowTest, public ::testing::WithParamInterface<ScanNoteCase> {};

TEST_P(ScanNoteTest, CatalogScanNotesAreShownBesideTheRowCount) {
  const ScanNoteCase& c = GetParam();
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  std::vector<char> bytes = testing::ReadAll(source);
  ASSERT_GT(bytes.size(), (c.page + 1) * 8192);
  if (c.offset > 0) {
    ASSERT_NE(bytes[c.page * 8192 + c.offset], c.value);
    bytes[c.page * 8192 + c.offset] = c.value;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kelvaro-window-scan-notes-" + std::to_string(::getpid()) + "-" + c.name);
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "northwnd.mdf").string();
  testing::WriteAll(copy, bytes);
  OpenAndScan(copy);
  for (const char* table : {"Customers", "Order Details", "Shippers"}) EXPECT_NE(Node(table), Top()) << table;
  if (*c.note == '\0') {
    EXPECT_EQ(form->DamageLabel->text(), "");
  } else {
    EXPECT_TRUE(form->DamageLabel->text().contains(QString::fromUtf8(c.note))) << form->DamageLabel->text().toStdString();
    SaveScreenshot(form.get(), std::string("catalog_scan_note_") + c.name);
  }
  form.reset();
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedCopies, ScanNoteTest,
    ::testing::Values(
        ScanNoteCase{"chain", 114, 24, char(0xDD),
                     "system table 34: page 114 taken through the page chain (its header names another object)"},
        ScanNoteCase{"layout", 48, 1834, 0,
                     "system table 34: its column rows do not give its known layout; read with that layout"},
        ScanNoteCase{"intact", 0, 0, 0, ""}),
    [](const ::testing::TestParamInfo<ScanNoteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaro
