// The main window on real data files: "2 tables" on a file of each version,
// the table tree in catalog order and filtered, a table chosen in the tree
// read into the grid, grid pages of a table of more than 5000 rows, a table
// with two partitions, the table script, and the window staying responsive
// (and guarded) while it reads.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/string_grid.h"
#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "record/column_descriptors.h"
#include "schema/schema_model.h"
#include "catalog/page_runs.h"
#include "common/number_forms.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "storage/page_checks.h"
#include "support/fixtures.h"
#include "support/recording_host.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::MainWindowTest;
using testing::SaveScreenshot;

namespace fs = std::filesystem;

// The allocation unit a 2005/2008 table is read from (its base rowset's).
AllocUnitParts BaseParts(const CatalogStore& store, SqlVersion v, int32_t id) {
  return SplitAllocUnitId(FindAllocUnit(store, v, FindBaseRowset(store, v, id)));
}

// Every row of a table as the core's page runs read it from the files the
// window has mounted (no row limit).
std::vector<RowValues> CoreRows(AppState& s, int32_t id) {
  ColumnDescriptors columns;
  TableShape shape;
  EXPECT_TRUE(BuildColumnDescriptors(id, s.shared.SqlVersion, s.store.ColumnRows, columns, shape).ok);
  testing::CollectingSink sink;
  testing::RecordingHost host;
  PageRunState run;
  const PageRunContext context{s.files, columns, s.shared, s.skip, s.trace, s.text, s.tables, host, sink, 0,
                               kNoRowLimit};
  if (s.shared.SqlVersion == SqlVersion::k2000) {
    RunObjectPages(id, PageRunOptions{}, context, run);
  } else {
    const AllocUnitParts parts = BaseParts(s.store, s.shared.SqlVersion, id);
    RunAllocUnitPages(parts.objectPart, parts.indexPart, PageRunOptions{}, context, run);
  }
  EXPECT_EQ(sink.catalogRows, 0);
  return sink.rows;
}

// The captions of the top-level nodes after the first: the groups of views,
// procedures, functions and triggers the schema gives, in that order, each
// only when it has entries.
std::vector<std::string> GroupCaptions(const QTreeWidget* tree) {
  std::vector<std::string> captions;
  for (int i = 1; i < tree->topLevelItemCount(); ++i) captions.push_back(tree->topLevelItem(i)->text(0).toStdString());
  return captions;
}

std::vector<std::string> ExpectedGroups(const AppState& s) {
  std::vector<std::string> groups;
  const std::pair<const char*, const char*> kinds[] = {
      {"view", "views"}, {"procedure", "procedures"}, {"function", "functions"}, {"trigger", "triggers"}};
  for (const auto& [kind, caption] : kinds) {
    for (const ModuleDefinition& m : s.schema.schema.modules) {
      if (std::string(ModuleKindName(m.type)) == kind) {
        groups.push_back(caption);
        break;
      }
    }
  }
  return groups;
}

std::vector<std::string> Children(const QTreeWidgetItem* top) {
  std::vector<std::string> names;
  for (int i = 0; i < top->childCount(); ++i) names.push_back(top->child(i)->text(0).toStdString());
  return names;
}

std::vector<std::string> Header(const StringGrid& grid) {
  std::vector<std::string> header;
  for (int c = 1; c < grid.ColCount(); ++c) header.emplace_back(grid.CellText(c, 0));
  return header;
}

// The data rows of the grid (row count - 2 of them), checking the running
// number in column 0 and the trailing empty row.
std::vector<RowValues> GridRows(const StringGrid& grid) {
  std::vector<RowValues> rows;
  for (int r = 1; r < grid.RowCount() - 1; ++r) {
    EXPECT_EQ(grid.CellText(0, r), std::to_string(r));
    RowValues row;
    for (int c = 1; c < grid.ColCount(); ++c) row.emplace_back(grid.CellText(c, r));
    rows.push_back(row);
  }
  const int last = grid.RowCount() - 1;
  for (int c = 0; c < grid.ColCount(); ++c) EXPECT_EQ(grid.CellText(c, last), "") << "trailing row, column " << c;
  return rows;
}

using TableFlowsTest = testing::ScannedWindowTest;

struct VersionCase {
  const char* fixture;
  SqlVersion version;
  QRadioButton* TForm1::*button;
  const char* table;
  const char* type;
  int32_t id;
  std::vector<RowValues> firstRows;  // from the database's own script
  const char* screenshot;
};

class VersionFlowTest : public TableFlowsTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionFlowTest, ScanListsTheCatalogAndATableReadsIntoTheGrid) {
  const VersionCase& c = GetParam();
  KELVARO_REQUIRE_FIXTURE(path, c.fixture);
  OpenAndScan(path);
  EXPECT_EQ(state.shared.SqlVersion, c.version);
  EXPECT_TRUE((form.get()->*c.button)->isChecked());  // DetectVersion checked it
  if (SqlVersionAtLeast(c.version, SqlVersion::k2012)) {
    EXPECT_EQ(form->ComboBox4->currentText().toStdString(), SqlVersionName(c.version));
  }
  EXPECT_FALSE(state.shared.CatalogMode);
  // The version is settled for good, the data commands can run.
  for (QWidget* w : {static_cast<QWidget*>(form->RadioButton1), static_cast<QWidget*>(form->RadioButton2),
                     static_cast<QWidget*>(form->RadioButton3), static_cast<QWidget*>(form->BitBtn1),
                     static_cast<QWidget*>(form->Button4)}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  for (QWidget* w : {form->Button2, form->Button3, form->Button5, form->Button6, form->Button7}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_TRUE(form->Edit9->text().startsWith(QStringLiteral("共计")));
  EXPECT_EQ(dialogs.calls.size(), 1u) << "only the open dialog, no message";

  // The tree: one table root, every object in catalog order (not sorted),
  // then the groups of the schema's modules.
  ASSERT_GE(form->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(GroupCaptions(form->TreeView1), ExpectedGroups(state));
  EXPECT_EQ(Top()->text(0), "sysobjects");
  EXPECT_TRUE(Top()->isExpanded());
  EXPECT_EQ(Children(Top()), ObjectNames());
  EXPECT_GT(Top()->childCount(), 9);

  // Choosing the table shows it and reads it into the grid.
  Select(c.table);
  EXPECT_EQ(form->Label8->text().toStdString(), c.table);
  EXPECT_EQ(form->Edit3->text().toStdString(), c.type);
  EXPECT_EQ(form->Edit4->text().toStdString(), std::to_string(c.id));
  std::vector<std::string> names;
  for (const ColumnDescriptor& d : state.columns) names.push_back(d.name);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(Header(*form->StringGrid1), names);
  const std::vector<RowValues> rows = GridRows(*form->StringGrid1);
  EXPECT_EQ(rows, CoreRows(state, c.id));
  ASSERT_GE(rows.size(), c.firstRows.size());
  for (size_t i = 0; i < c.firstRows.size(); ++i) EXPECT_EQ(rows[i], c.firstRows[i]);
  EXPECT_EQ(form->Edit2->text().toStdString(), std::to_string(rows.size()));
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_TRUE(form->Button2->isEnabled());
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kTableData);
  // The view shows every row of the model, the header row as its header.
  EXPECT_EQ(form->StringGrid1->model()->rowCount(), int(rows.size()) + 1);
  EXPECT_EQ(form->StringGrid1->model()->headerData(0, Qt::Horizontal).toString().toStdString(), names[0]);
  if (c.version != SqlVersion::k2000) {
    // One partition: listed, but nothing to choose.
    ASSERT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->itemText(0), c.version == SqlVersion::k2005 ? "normpartion:1" : "partion:1");
    EXPECT_FALSE(form->ComboBox1->isEnabled());
    EXPECT_FALSE(form->Button9->isEnabled());
    const AllocUnitParts parts = BaseParts(state.store, state.shared.SqlVersion, c.id);
    EXPECT_EQ(form->edit5->text().toStdString(), std::to_string(parts.objectPart));
    EXPECT_EQ(form->Edit6->text().toStdString(), std::to_string(parts.indexPart));
  }
  EXPECT_EQ(dialogs.calls.size(), 1u);
  SaveScreenshot(form.get(), c.screenshot);

  // "2 tables" again on the same files lists every object once.
  form->Button1->click();
  EXPECT_EQ(Children(Top()), ObjectNames());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionFlowTest,
    ::testing::Values(
        VersionCase{"catalog-2000/catalog_Data.MDF", SqlVersion::k2000, &TForm1::RadioButton1, "Genre", "U ", 773577794,
                    {{"1", "Rock"}}, "flow_2000_genre"},
        VersionCase{"pubs-2005-a/pubs.mdf", SqlVersion::k2005, &TForm1::RadioButton2, "jobs", "U ", 277576027,
                    {{"1", "New Hire - Job not specified", "10", "10"}, {"2", "Chief Executive Officer", "200", "250"}},
                    "flow_2005_jobs"},
        VersionCase{"northwind-2008-a/northwnd.mdf", SqlVersion::k2008, &TForm1::RadioButton3, "Shippers", "U ", 85575343,
                    {{"1", "Speedy Express", "(503) 555-9831"}, {"2", "United Package", "(503) 555-3199"}},
                    "flow_2008_shippers"},
        VersionCase{"northwind-2016/NORTHWND.MDF", SqlVersion::k2016, &TForm1::RadioButton4, "Shippers", "U ",
                    2105058535,
                    {{"1", "Speedy Express", "(503) 555-9831"}, {"2", "United Package", "(503) 555-3199"}},
                    "flow_2016_shippers"},
        VersionCase{"cinema-2022/TieuLuanSQL.mdf", SqlVersion::k2022, &TForm1::RadioButton4, "ChucVu", "U ", 978102525,
                    {{"1", "Qu\xe1\xba\xa3n l\xc3\xbd"}, {"2", "Nh\xc3\xa2n vi\xc3\xaan"}}, "flow_2022_chucvu"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(SqlVersionText(info.param.version)); });

TEST_F(TableFlowsTest, UserTableOnlyFiltersAndSorts) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(path);
  // Sorted as a reader expects: without regard to case (these names are ASCII).
  auto sorted = [](std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return names;
  };
  std::vector<std::string> userTables;
  for (const ObjectRow& o : state.store.ObjectRows) {
    if (TrimControl(o.xtype) == "U") userTables.push_back(o.name);
  }
  ASSERT_EQ(userTables.size(), 13u);

  const std::vector<std::string> groups = GroupCaptions(form->TreeView1);
  EXPECT_EQ(groups, (std::vector<std::string>{"views", "procedures"}));
  form->CheckBox1->click();
  // The table root is rebuilt; the module groups stay after it.
  EXPECT_EQ(GroupCaptions(form->TreeView1), groups);
  EXPECT_EQ(Top()->text(0), "sysobjects");
  EXPECT_TRUE(Top()->isExpanded());
  const std::vector<std::string> filtered = Children(Top());
  EXPECT_EQ(filtered, sorted(userTables));
  EXPECT_NE(filtered, userTables);  // catalog order is not name order here
  // Whatever the locale, "Order Details" sorts before "Orders".
  const auto details = std::find(filtered.begin(), filtered.end(), "Order Details");
  EXPECT_LT(details, std::find(filtered.begin(), filtered.end(), "Orders"));
  SaveScreenshot(form.get(), "flow_user_tables_only");

  // A table chosen in the filtered tree reads as before.
  Select("Region");
  EXPECT_EQ(form->Label8->text(), "Region");
  EXPECT_EQ(form->StringGrid1->RowCount(), 4 + 2);

  form->CheckBox1->click();  // every object again, now sorted
  EXPECT_EQ(GroupCaptions(form->TreeView1), groups);
  EXPECT_EQ(Children(Top()), sorted(ObjectNames()));
  EXPECT_GT(Top()->childCount(), 13);
}

// A temporary copy of northwind-2008-a with
//  - two more copies of every data page of Order Details appended (3 x 2155
//    rows, so more than one grid page), each with its page number rewritten;
//  - a copy of the Shippers data page appended as the only page of another
//    allocation unit (object part kSecondObjectPart, index part 256), its
//    ShipperID values raised by 100: the rows of a second partition once the
//    catalog lists it;
//  - slot 4 of the first Customers data page damaged (its record's fixed
//    length M set past the page), so that reading Customers skips it.
constexpr int32_t kSecondObjectPart = 31337;
constexpr int16_t kSecondIndexPart = 256;
constexpr int64_t kSecondAllocUnit = (int64_t(kSecondIndexPart) << 48) | (int64_t(kSecondObjectPart) << 16);
constexpr int kOrderDetailsRows = 2155;

class GrownCopyTest : public TableFlowsTest {
 protected:
  static void SetUpTestSuite() {
    const std::string fixture = testing::FixturePath("northwind-2008-a/northwnd.mdf");
    if (fixture.empty()) return;
    dir_ = fs::temp_directory_path() / ("kelvaro-window-copy-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    copy_ = (dir_ / "northwnd.mdf").string();

    // Where the pages are, from a catalog scan of the fixture.
    std::vector<int32_t> orderPages, shipperPages, customerPages;
    {
      testing::CoreRecords s;
      const CatalogScanStatus status = s.ScanFixture(fixture).status;
      ASSERT_EQ(status, CatalogScanStatus::kComplete);
      auto pagesOf = [&](const char* name) {
        const AllocUnitParts p =
            BaseParts(s.store, s.shared.SqlVersion, FindObjectByName(s.store, s.shared.SqlVersion, name)->id);
        return SelectAllocUnitPages(s.files.directory, s.shared.SqlVersion, false, p.objectPart, p.indexPart, false);
      };
      orderPages = pagesOf("Order Details");
      shipperPages = pagesOf("Shippers");
      customerPages = pagesOf("Customers");
    }
    ASSERT_FALSE(orderPages.empty());
    ASSERT_EQ(shipperPages.size(), 1u);
    ASSERT_FALSE(customerPages.empty());

    std::ifstream in(fixture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % 8192, 0u);
    auto page = [&](int32_t n) { return std::vector<char>(bytes.begin() + n * 8192L, bytes.begin() + (n + 1) * 8192L); };
    std::vector<std::vector<char>> added;
    for (int copy = 0; copy < 2; ++copy) {
      for (int32_t n : orderPages) added.push_back(page(n));
    }
    std::vector<char> second = page(shipperPages[0]);
    std::memcpy(&second[24], &kSecondObjectPart, 4);
    std::memcpy(&second[6], &kSecondIndexPart, 2);
    uint16_t slots = 0;
    std::memcpy(&slots, &second[22], 2);
    for (int k = 0; k < slots; ++k) {
      uint16_t at = 0;
      std::memcpy(&at, &second[8190 - 2 * k], 2);
      int32_t shipperId = 0;
      std::memcpy(&shipperId, &second[at + 4], 4);
      shipperId += 100;
      std::memcpy(&second[at + 4], &shipperId, 4);
    }
    added.push_back(second);
    damagedPage_ = customerPages[0];
    {
      const size_t at = size_t(damagedPage_) * 8192;
      uint16_t record = 0;
      std::memcpy(&record, &bytes[at + 8190 - 2 * 4], 2);
      const uint16_t pastPage = 0xFFF0;
      std::memcpy(&bytes[at + record + 2], &pastPage, 2);
    }
    int32_t next = int32_t(bytes.size() / 8192);
    for (std::vector<char>& p : added) {
      std::memcpy(&p[32], &next, 4);
      ++next;
      // The grown pages are written whole: their checksums hold.
      const uint32_t sum = PageChecksum(reinterpret_cast<const uint8_t*>(p.data()));
      std::memcpy(&p[60], &sum, 4);
      bytes.insert(bytes.end(), p.begin(), p.end());
    }
    std::ofstream out(copy_, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void SetUp() override {
    TableFlowsTest::SetUp();
    if (copy_.empty()) GTEST_SKIP() << "fixture northwind-2008-a/northwnd.mdf not found";
  }

  static fs::path dir_;
  static std::string copy_;
  static int32_t damagedPage_;
};
fs::path GrownCopyTest::dir_;
std::string GrownCopyTest::copy_;
int32_t GrownCopyTest::damagedPage_ = 0;

// The lines of every trace file of the window's trace directory.
std::string TraceText(const AppState& s) {
  std::string text;
  for (const fs::directory_entry& e : fs::directory_iterator(s.trace.directory())) {
    std::ifstream in(e.path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

TEST_F(GrownCopyTest, SkippedRecordsAreShownBesideTheRowCountAndTraced) {
  OpenAndScan(copy_);
  EXPECT_EQ(form->DamageLabel->text(), "") << "the catalog is undamaged";
  Select("Customers");
  // The changed record broke the page's checksum: its other 31 rows are
  // read and counted.
  const std::string summary =
      "skipped 1 record on 1 page: 1 bad record bounds; 31 rows from 1 page whose checksum fails; "
      "Customers: 90 of 91 rows read";
  EXPECT_EQ(form->DamageLabel->text().toStdString(), summary);
  EXPECT_EQ(form->Edit2->text(), "90");
  ASSERT_EQ(state.damage.entries().size(), 1u);
  EXPECT_EQ(state.damage.entries()[0].page, damagedPage_);
  EXPECT_EQ(state.damage.entries()[0].slot, 4);
  EXPECT_NE(TraceText(state).find(summary), std::string::npos);
  // The status line under the grid says it too, with the table and the page run.
  const QString status = form->StatusText();
  EXPECT_TRUE(status.contains(QString::fromStdString(summary))) << status.toStdString();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Customers"))) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("90 rows shown"))) << status.toStdString();
  const QString pages = QString::fromStdString(state.run.PageTotalText).remove(QStringLiteral("共计"));
  EXPECT_TRUE(status.contains(QStringLiteral("pages 1–%1 of %1").arg(pages))) << status.toStdString();
  SaveScreenshot(form.get(), "flow_damage_summary");

  // The next read starts a new report: an undamaged table clears it.
  Select("Shippers");
  EXPECT_EQ(form->DamageLabel->text(), "");
  EXPECT_TRUE(state.damage.empty());
  EXPECT_EQ(dialogs.calls.size(), 1u) << "only the open dialog, no message";
}

TEST_F(GrownCopyTest, NextRowsPagesThroughMoreThan5000Rows) {
  OpenAndScan(copy_);
  Select("Order Details");
  const std::vector<RowValues> all = CoreRows(state, FindObjectByName(state.store, SqlVersion::k2008, "Order Details")->id);
  ASSERT_EQ(all.size(), size_t(3 * kOrderDetailsRows));

  // First grid page: through the data page that passes 5000 rows.
  std::vector<RowValues> first = GridRows(*form->StringGrid1);
  EXPECT_GT(first.size(), 5000u);
  EXPECT_LT(first.size(), 5200u);
  EXPECT_EQ(form->Edit2->text().toStdString(), std::to_string(first.size()));
  EXPECT_TRUE(form->Button4->isEnabled());
  EXPECT_EQ(form->StringGrid1->model()->rowCount(), int(first.size()) + 1);
  SaveScreenshot(form.get(), "flow_next_rows_first_page");

  // "4 next 5000rows": the rest, numbered from 1 again, shown from the top;
  // then nothing is left.
  form->StringGrid1->scrollToBottom();
  ASSERT_GT(form->StringGrid1->verticalScrollBar()->value(), 0);
  form->Button4->click();
  EXPECT_EQ(form->StringGrid1->verticalScrollBar()->value(), 0);
  std::vector<RowValues> second = GridRows(*form->StringGrid1);
  EXPECT_EQ(first.size() + second.size(), all.size());
  EXPECT_EQ(form->Edit2->text().toStdString(), std::to_string(second.size()));
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_EQ(Header(*form->StringGrid1)[0], "OrderID");
  SaveScreenshot(form.get(), "flow_next_rows_last_page");
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, all);

  // Past the end (the button clicked by a command as it would be): no rows.
  form->RunCommand([&] { form->Button4Click(); });
  EXPECT_EQ(form->Edit2->text(), "0");
  EXPECT_EQ(form->StringGrid1->RowCount(), 2);
  EXPECT_FALSE(form->Button4->isEnabled());
}

TEST_F(GrownCopyTest, SecondPartitionIsListedAndBrowsed) {
  OpenAndScan(copy_);
  // The catalog of a partitioned table: a second rowset of Shippers owning
  // the allocation unit of the page built above.
  const int32_t shippers = FindObjectByName(state.store, SqlVersion::k2008, "Shippers")->id;
  const int64_t baseRowset = FindBaseRowset(state.store, SqlVersion::k2008, shippers);
  RowsetRow2008 rowset;
  for (const RowsetRow2008& r : state.store.RowsetRows2008) {
    if (r.rowsetid == baseRowset) rowset = r;
  }
  rowset.rowsetid = baseRowset + 1000;
  rowset.numpart = 2;
  state.store.RowsetRows2008.push_back(rowset);
  AllocUnitRow unit;
  unit.auid = kSecondAllocUnit;
  unit.type = 1;
  unit.ownerid = rowset.rowsetid;
  state.store.AllocUnitRows2008.push_back(unit);

  Select("Shippers");
  ASSERT_EQ(form->ComboBox1->count(), 2);
  EXPECT_EQ(form->ComboBox1->itemText(0), "partion:1");
  EXPECT_EQ(form->ComboBox1->itemText(1), "partion:2");
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_TRUE(form->ComboBox1->isEnabled());
  EXPECT_TRUE(form->Button9->isEnabled());
  const std::vector<RowValues> firstPartition = GridRows(*form->StringGrid1);
  ASSERT_EQ(firstPartition.size(), 3u);
  EXPECT_EQ(firstPartition[0][0], "1");

  form->ComboBox1->setCurrentIndex(1);
  form->Button9->click();
  EXPECT_EQ(form->edit5->text().toStdString(), std::to_string(kSecondObjectPart));
  EXPECT_EQ(form->Edit6->text().toStdString(), std::to_string(kSecondIndexPart));
  EXPECT_EQ(state.shared.LastTableKey, std::to_string(FindAllocUnit(state.store, SqlVersion::k2008, baseRowset)))
      << "the browse reads the typed unit; the key stays the table's";
  const std::vector<RowValues> secondPartition = GridRows(*form->StringGrid1);
  ASSERT_EQ(secondPartition.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(secondPartition[i][0], std::to_string(101 + i));
    EXPECT_EQ(secondPartition[i][1], firstPartition[i][1]);
    EXPECT_EQ(secondPartition[i][2], firstPartition[i][2]);
  }
  EXPECT_EQ(form->ComboBox1->count(), 2);  // the list stays
  EXPECT_EQ(form->ComboBox1->currentIndex(), 1);
  EXPECT_EQ(form->Edit2->text(), "3");
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kTableData);
  // The access code shows the expert group with the partition list.
  form->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form->Edit2, "kit7358");
  EXPECT_TRUE(form->GroupBox1->isVisible());
  SaveScreenshot(form.get(), "flow_second_partition");
}

TEST_F(GrownCopyTest, WindowStaysResponsiveAndGuardedWhileReading) {
  std::vector<int> gauge;
  QObject::connect(form->Gauge, &QProgressBar::valueChanged, [&](int v) { gauge.push_back(v); });
  // What the user does while the scan runs: the about box, another "2 tables".
  bool pumped = false;
  QTimer::singleShot(0, form.get(), [&] {
    pumped = true;
    form->BitBtn2->click();
    form->Button1->click();
  });
  OpenAndScan(copy_);
  EXPECT_TRUE(pumped) << "the scan let window events run";
  EXPECT_EQ(dialogs.calls.size(), 1u) << "the about box did not open during the scan";
  EXPECT_FALSE(gauge.empty());
  EXPECT_EQ(Children(Top()), ObjectNames()) << "one scan, one list";

  // A tree selection while a table is read is ignored.
  pumped = false;
  QTimer::singleShot(0, form.get(), [&] {
    pumped = true;
    form->TreeView1->setCurrentItem(Node("Shippers"));
  });
  Select("Order Details");
  EXPECT_TRUE(pumped);
  EXPECT_EQ(form->Label8->text(), "Order Details");
  EXPECT_GT(form->StringGrid1->RowCount(), 5000);
  EXPECT_TRUE(form->TreeView1->currentItem() == Node("Order Details"))
      << "the ignored selection does not stay highlighted";
  SaveScreenshot(form.get(), "flow_selection_ignored_during_read");
}

TEST_F(GrownCopyTest, EscapeStopsTheReadAtTheNextPageAndKeepsTheRows) {
  OpenAndScan(copy_);
  const std::vector<RowValues> all = CoreRows(state, FindObjectByName(state.store, SqlVersion::k2008, "Order Details")->id);
  // Escape while the first page's rows are shown (the first message pump).
  QTimer::singleShot(0, form.get(), [&] { QTest::keyClick(form.get(), Qt::Key_Escape); });
  Select("Order Details");
  std::vector<RowValues> first = GridRows(*form->StringGrid1);
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), 5000u) << "stopped before the row limit";
  EXPECT_EQ(form->Edit2->text().toStdString(), std::to_string(first.size()));
  EXPECT_TRUE(form->Button4->isEnabled()) << "the rest can still be read";
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("stopped by the user"))) << form->StatusText().toStdString();
  EXPECT_FALSE(form->StopLink->isVisible());
  SaveScreenshot(form.get(), "flow_read_stopped");

  // "4 next 5000rows" goes on from the next page.
  form->Button4->click();
  const std::vector<RowValues> second = GridRows(*form->StringGrid1);
  ASSERT_LE(first.size() + second.size(), all.size());
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
  EXPECT_FALSE(form->StatusText().contains(QStringLiteral("stopped"))) << "a new command, a new status";

  // The stop link does the same as Escape; with no read running, neither does anything.
  QTimer::singleShot(0, form.get(), [&] { Q_EMIT form->StopLink->linkActivated(QStringLiteral("stop")); });
  Select("Customers");
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("stopped by the user"))) << form->StatusText().toStdString();
  QTest::keyClick(form.get(), Qt::Key_Escape);
  Select("Shippers");
  EXPECT_EQ(form->Edit2->text(), "3");
}

TEST_F(GrownCopyTest, ReadOfMoreThanASecondShowsTimeAndRowsSoFar) {
  OpenAndScan(copy_);
  QString during;
  bool linkShown = false;
  // The first pump of the read takes more than a second; what the status
  // line shows at the pump after it is recorded.
  QTimer::singleShot(0, form.get(), [&] {
    QTest::qSleep(1100);
    QTimer::singleShot(0, form.get(), [&] {
      during = form->StatusLine->text();
      linkShown = form->StopLink->isVisible();
    });
  });
  Select("Order Details");
  EXPECT_TRUE(during.startsWith(QStringLiteral("reading Order Details…"))) << during.toStdString();
  EXPECT_TRUE(during.contains(QStringLiteral(" s, "))) << during.toStdString();
  EXPECT_TRUE(during.contains(QStringLiteral("rows so far"))) << during.toStdString();
  EXPECT_TRUE(linkShown);
  EXPECT_FALSE(form->StopLink->isVisible()) << "gone when the read ends";
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Order Details"))) << form->StatusText().toStdString();
}

TEST_F(TableFlowsTest, TableScriptFileFromButton5) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  OpenAndScan(path);
  Select("Shippers");
  const fs::path dir = fs::temp_directory_path() / ("kelvaro-window-script-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "t1";

  dialogs.AnswerFile(std::nullopt);  // cancel: nothing
  form->Button5->click();
  EXPECT_FALSE(fs::exists(file));

  dialogs.AnswerFile(QString::fromStdString(file.string()));
  form->Button5->click();
  EXPECT_EQ(dialogs.calls.back().kind, "SaveFile");
  EXPECT_EQ(dialogs.calls.back().text, "*.txt");
  SaveScreenshot(form.get(), "flow_table_script");
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The plain column form, whatever the schema holds (its keys are in
  // "export schema script", schema_window_fixtures_test).
  EXPECT_EQ(text,
            "create table [Shippers]( \r\n[ShipperID] int null,\r\n[CompanyName] nvarchar(40) null,\r\n"
            "[Phone] nvarchar(24) null\r\n)\r\n");

  // The request of the data export: the statement, no dialog.
  const size_t asked = dialogs.calls.size();
  state.shared.TableScriptText = "frombutton3";
  form->RunCommand([&] { form->Button5Click(); });
  EXPECT_EQ(dialogs.calls.size(), asked);
  EXPECT_EQ(state.shared.TableScriptText,
            "create table [Shippers]( [ShipperID] int null,[CompanyName] nvarchar(40) null,[Phone] nvarchar(24) null)");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvaro
