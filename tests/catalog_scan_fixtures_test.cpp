// The catalog scan on every real data file: the user tables each database
// holds, their columns as the install scripts create them, and the table
// reads that follow the catalog (the right pages of each allocation unit,
// the right NULLs, the columns in table order), on the files that show them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "record/column_descriptors.h"
#include "catalog/page_runs.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "support/cli_runner.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"
#include "support/mounted_fixture.h"

namespace kelvaro {
namespace {

// One fixture after a catalog scan, with the table reads of the data
// commands: by object id under 2000, by the base rowset's allocation unit
// under 2005/2008, every page, no row limit.
class ScannedFixture : public testing::CoreRecords {
 public:
  explicit ScannedFixture(const std::string& path) { Scan(path); }
  // Runs the scan (again) into the same records.
  void Scan(const std::string& path, const PageRunOptions& pages = {}) {
    CatalogScanRequest request;
    request.primaryPath = path;
    request.pages = pages;
    result = ScanFixture(request);
  }

  SqlVersion version() const { return shared.SqlVersion; }

  std::set<std::string> UserTables() const {
    std::set<std::string> names;
    for (const ObjectRow& o : store.ObjectRows) {
      if (TrimControl(o.xtype) == "U") names.insert(o.name);
    }
    return names;
  }

  int32_t IdOf(const std::string& name) const {
    const auto match = FindObjectByName(store, version(), name);
    return match ? match->id : 0;
  }

  ColumnDescriptors ColumnsOf(const std::string& name) const {
    ColumnDescriptors tableColumns;
    TableShape tableShape;
    EXPECT_TRUE(BuildColumnDescriptors(IdOf(name), version(), store.ColumnRows, tableColumns, tableShape).ok)
        << name;
    return tableColumns;
  }

  // The (object part, index part) a 2005/2008 table read selects by.
  AllocUnitParts PartsOf(const std::string& name) const {
    return SplitAllocUnitId(FindAllocUnit(store, version(), FindBaseRowset(store, version(), IdOf(name))));
  }

  // Every row of the table, read as a grid page with no row limit.
  std::vector<RowValues> ReadRows(const std::string& name, PageRunState* state = nullptr) {
    testing::CollectingSink grid;
    PageRunState local;
    PageRunState& s = state != nullptr ? *state : local;
    const ColumnDescriptors tableColumns = ColumnsOf(name);
    const PageRunContext context = RunContext(grid, tableColumns);
    if (version() == SqlVersion::k2000) {
      RunObjectPages(IdOf(name), PageRunOptions{}, context, s);
    } else {
      const AllocUnitParts parts = PartsOf(name);
      RunAllocUnitPages(parts.objectPart, parts.indexPart, PageRunOptions{}, context, s);
    }
    EXPECT_EQ(grid.catalogRows, 0);
    return grid.rows;
  }

  // The row count the file keeps for the table's base rowset.
  int64_t StoredRowCount(const std::string& name) const {
    const int64_t rowset = FindBaseRowset(store, version(), IdOf(name));
    for (const RowsetRow2005& r : store.RowsetRows2005) {
      if (r.rowsetid == rowset) return r.rcrows;
    }
    for (const RowsetRow2008& r : store.RowsetRows2008) {
      if (r.rowsetid == rowset) return r.rcrows;
    }
    return -1;
  }

  CatalogScanResult result;
};

// "name type" as a CREATE TABLE statement writes a column.
std::string ColumnText(const ColumnDescriptor& c) {
  static const std::map<int32_t, std::string> fixed = {
      {48, "tinyint"}, {52, "smallint"}, {56, "int"},  {59, "real"},    {61, "datetime"}, {62, "float"},
      {104, "bit"},    {127, "bigint"},  {60, "money"}, {58, "smalldatetime"}, {35, "text"}, {99, "ntext"},
      {34, "image"},   {36, "uniqueidentifier"}};
  const auto it = fixed.find(c.xtype);
  if (it != fixed.end()) return c.name + " " + it->second;
  switch (c.xtype) {
    case 167: return c.name + " varchar(" + std::to_string(c.length) + ")";
    case 175: return c.name + " char(" + std::to_string(c.length) + ")";
    case 231: return c.name + " nvarchar(" + std::to_string(c.length / 2) + ")";
    case 239: return c.name + " nchar(" + std::to_string(c.length / 2) + ")";
    case 165: return c.name + " varbinary(" + std::to_string(c.length) + ")";
    case 106:
    case 108: return c.name + " decimal(" + std::to_string(c.xprec) + "," + std::to_string(c.xscale) + ")";
    default: return c.name + " type" + std::to_string(c.xtype);
  }
}

std::vector<std::string> ColumnTexts(const ColumnDescriptors& columns) {
  std::vector<std::string> texts;
  for (const ColumnDescriptor& c : columns) texts.push_back(ColumnText(c));
  return texts;
}

const std::set<std::string> kCatalogTables = {"dtproperties", "PKSequence", "Artist", "Genre",  "Label",
                                              "Recording",    "Reviewer",   "Track",  "Review"};
const std::set<std::string> kPubsTables = {"authors",  "publishers", "titles", "titleauthor",
                                           "stores",   "sales",      "roysched", "discounts",
                                           "jobs",     "pub_info",   "employee"};
const std::set<std::string> kNorthwindTables = {
    "Employees", "Categories", "Customers", "Shippers", "Suppliers", "Orders", "Products", "Order Details",
    "CustomerCustomerDemo", "CustomerDemographics", "Region", "Territories", "EmployeeTerritories"};
const std::set<std::string> kAspnetCoreTables = {"aspnet_Applications", "aspnet_Users",  "aspnet_SchemaVersions",
                                                 "aspnet_Membership",   "aspnet_Profile", "aspnet_Roles",
                                                 "aspnet_UsersInRoles"};

std::set<std::string> Plus(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct FixtureCase {
  const char* file;
  SqlVersion version;
  std::set<std::string> userTables;
};

std::vector<FixtureCase> AllFixtures() {
  const std::set<std::string> aspnet2008 = Plus(
      Plus(kAspnetCoreTables, {"aspnet_WebEvent_Events", "aspnet_PersonalizationAllUsers", "aspnet_Paths",
                               "aspnet_PersonalizationPerUser"}),
      {"EventOrganizers", "OrganizationContactPeople", "ListsOfParticipants", "Images", "Events", "Discount",
       "Category", "Organizations", "OrganizationManagement", "EventOrganizations", "EventImages",
       "EventCategory", "DiscountSubEvent", "EventPlacesToMeet"});
  const std::set<std::string> renthouse = {"Renter", "RentRecord", "sysdiagrams"};
  return {
      {"catalog-2000/catalog_Data.MDF", SqlVersion::k2000, kCatalogTables},
      {"catalog-2008/catalog_Data.MDF", SqlVersion::k2008, kCatalogTables},
      {"pubs-2005-a/pubs.mdf", SqlVersion::k2005, Plus(kPubsTables, {"Menus", "Users", "sysdiagrams"})},
      {"pubs-2005-b/PUBS.MDF", SqlVersion::k2005, {"publishers", "sysdiagrams", "authors", "titles"}},
      {"northwind-2005/NORTHWND.MDF", SqlVersion::k2005, kNorthwindTables},
      {"aspnetdb-2005/aspnetdb.mdf", SqlVersion::k2005, kAspnetCoreTables},
      {"renthouse-2005-series/RentHouse1.v01-2015-05-06-1e365dc.mdf", SqlVersion::k2005, renthouse},
      {"renthouse-2005-series/RentHouse1.v03-2015-05-07-4b1702c.mdf", SqlVersion::k2005, renthouse},
      {"renthouse-2005-series/RentHouse1.v07-2015-05-11-6d774f1.mdf", SqlVersion::k2005, renthouse},
      {"renthouse-2005-series/RentHouse1.v11-2015-05-18-86325c1.mdf", SqlVersion::k2005, renthouse},
      {"northwind-2008-a/northwnd.mdf", SqlVersion::k2008, kNorthwindTables},
      {"northwind-2008-b/NORTHWND.MDF", SqlVersion::k2008, kNorthwindTables},
      {"pubs-2008/pubs.mdf", SqlVersion::k2008, kPubsTables},
      {"aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF", SqlVersion::k2008, aspnet2008},
      {"aspnetdb-2008-series/ASPNETDB.v2-2010-01-05-64d74e0.MDF", SqlVersion::k2008, aspnet2008},
      {"aspnetdb-2008-series/ASPNETDB.v3-2010-01-06-238e57c.MDF", SqlVersion::k2008, aspnet2008},
      {"aspnetdb-2008-series/ASPNETDB.v4-2010-01-06-9df1c6b.MDF", SqlVersion::k2008, aspnet2008},
      {"aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF", SqlVersion::k2008, aspnet2008},
      {"bookshop-2008r2/Bookshop.mdf", SqlVersion::k2008, {"Book", "Author"}},
      {"northwind-2008r2/NORTHWND.MDF", SqlVersion::k2008, kNorthwindTables},
      {"aspnetdb-2008r2-truncated/ASPNETDB.MDF", SqlVersion::k2008,
       Plus(kAspnetCoreTables, {"aspnet_WebEvent_Events", "sysdiagrams"})},
  };
}

// Every fixture: the scan completes with the version of the file, loads
// every system table, leaves the catalog mode off, and lists exactly the
// user tables the database holds.
TEST(CatalogScanFixtures, EveryFixtureListsItsUserTables) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const FixtureCase& c : AllFixtures()) {
    SCOPED_TRACE(c.file);
    const std::string path = testing::FixturePath(c.file);
    if (path.empty()) {
      ADD_FAILURE() << "fixture " << c.file << " not found in " << testing::FixturesDir();
      continue;
    }
    ScannedFixture db(path);
    ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
    EXPECT_EQ(db.version(), c.version);
    EXPECT_FALSE(db.shared.CatalogMode);
    EXPECT_TRUE(db.host.shown.empty()) << db.host.shown.front();
    for (const CatalogTableLoad& table : db.result.tables) {
      EXPECT_GT(table.rows, 0) << "system table " << table.objectId;
      EXPECT_EQ(table.failedPageIndex, -1) << "system table " << table.objectId;
    }
    EXPECT_EQ(db.UserTables(), c.userTables);
    // The tree lists every object, in catalog order.
    ASSERT_EQ(db.result.treeNames.size(), db.store.ObjectRows.size());
    EXPECT_TRUE(std::equal(db.result.treeNames.begin(), db.result.treeNames.end(), db.store.ObjectRows.begin(),
                           [](const std::string& n, const ObjectRow& o) { return n == o.name; }));
    // The last system table read is described by the page run state.
    EXPECT_EQ(db.run.PageTotalText, "共计" + std::to_string(db.run.PageList.size()));
  }
}

struct ColumnCase {
  const char* table;
  std::vector<std::string> columns;
  std::vector<const char*> files;
};

// Columns in table order with the types of the install scripts (user types
// resolved: id = varchar(11), tid = varchar(6), empid = char(9)).
TEST(CatalogScanFixtures, ColumnsFollowTheInstallScripts) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  const std::vector<const char*> pubs = {"pubs-2005-a/pubs.mdf", "pubs-2008/pubs.mdf"};
  const std::vector<const char*> northwind = {"northwind-2005/NORTHWND.MDF", "northwind-2008-a/northwnd.mdf",
                                              "northwind-2008-b/NORTHWND.MDF", "northwind-2008r2/NORTHWND.MDF"};
  const std::vector<const char*> catalog = {"catalog-2000/catalog_Data.MDF", "catalog-2008/catalog_Data.MDF"};
  const std::vector<ColumnCase> cases = {
      {"authors",
       {"au_id varchar(11)", "au_lname varchar(40)", "au_fname varchar(20)", "phone char(12)",
        "address varchar(40)", "city varchar(20)", "state char(2)", "zip char(5)", "contract bit"},
       pubs},
      {"employee",
       {"emp_id char(9)", "fname varchar(20)", "minit char(1)", "lname varchar(30)", "job_id smallint",
        "job_lvl tinyint", "pub_id char(4)", "hire_date datetime"},
       pubs},
      {"sales",
       {"stor_id char(4)", "ord_num varchar(20)", "ord_date datetime", "qty smallint", "payterms varchar(12)",
        "title_id varchar(6)"},
       pubs},
      {"Shippers", {"ShipperID int", "CompanyName nvarchar(40)", "Phone nvarchar(24)"}, northwind},
      {"Products",
       {"ProductID int", "ProductName nvarchar(40)", "SupplierID int", "CategoryID int",
        "QuantityPerUnit nvarchar(20)", "UnitPrice money", "UnitsInStock smallint", "UnitsOnOrder smallint",
        "ReorderLevel smallint", "Discontinued bit"},
       northwind},
      {"Order Details",
       {"OrderID int", "ProductID int", "UnitPrice money", "Quantity smallint", "Discount real"},
       northwind},
      {"Track",
       {"id bigint", "title varchar(128)", "duration int", "genreid bigint", "artistid bigint",
        "recordingid bigint"},
       catalog},
  };
  std::map<std::string, std::unique_ptr<ScannedFixture>> scanned;
  for (const ColumnCase& c : cases) {
    for (const char* file : c.files) {
      SCOPED_TRACE(std::string(file) + " " + c.table);
      const std::string path = testing::FixturePath(file);
      if (path.empty()) {
        ADD_FAILURE() << "fixture " << file << " not found";
        continue;
      }
      auto& db = scanned[file];
      if (!db) db = std::make_unique<ScannedFixture>(path);
      const ColumnDescriptors columns = db->ColumnsOf(c.table);
      EXPECT_EQ(ColumnTexts(columns), c.columns);
      // Fixed-length columns lie after the 4-byte record header, variable
      // ones are numbered -1, -2, ...; every column has a null-bitmap bit.
      for (const ColumnDescriptor& d : columns) {
        const bool variable = d.xtype == 167 || d.xtype == 231;
        EXPECT_TRUE(variable ? d.xoffset < 0 : d.xoffset >= 4) << d.name << " " << d.xoffset;
        EXPECT_GE(d.colorder, 1) << d.name;
        EXPECT_LE(d.colorder, int32_t(columns.size()) + 1) << d.name;
      }
    }
  }
}

// Every user table of the 2005/2008 files reads exactly the rows the file
// counts for its base rowset: the pages of its allocation unit and no other
// (natively created tables share small object parts with system tables;
// tables upgraded from 2000 keep pages with index id 0). 2000 tables are read
// by object id. (The truncated file has no rowsets: see its own test.)
TEST(CatalogScanFixtures, TableReadsTakeTheirOwnPages) {
  for (const FixtureCase& c : AllFixtures()) {
    if (c.version == SqlVersion::k2000) continue;
    if (std::string(c.file).find("truncated") != std::string::npos) continue;
    SCOPED_TRACE(c.file);
    const std::string path = testing::FixturePath(c.file);
    if (path.empty()) continue;
    ScannedFixture db(path);
    ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
    for (const std::string& table : db.UserTables()) {
      SCOPED_TRACE(table);
      PageRunState state;
      const std::vector<RowValues> rows = db.ReadRows(table, &state);
      EXPECT_EQ(state.failedPageIndex, -1);
      EXPECT_EQ(int64_t(rows.size()), db.StoredRowCount(table));
    }
  }
}

// northwind-2008-a: Shippers (allocation unit 72057594040614912, parts
// 41/256) shares its object part with the column parameter catalog, and
// Products (55/256) with another system table; their reads hold their own
// rows only.
TEST(CatalogScanFixtures, NativeTablesDoNotTakeSystemTablePages) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  ScannedFixture db(path);
  ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
  const AllocUnitParts shippers = db.PartsOf("Shippers");
  EXPECT_EQ(shippers.objectPart, 41);
  EXPECT_EQ(shippers.indexPart, 256);
  EXPECT_EQ(db.PartsOf("Products").objectPart, 55);

  int32_t objectPartPages = 0;
  for (const PageDirectoryEntry& e : db.files.directory) {
    if (e.pageType == 1 && e.objectId == 41) ++objectPartPages;
  }
  PageRunState state;
  const std::vector<RowValues> rows = db.ReadRows("Shippers", &state);
  EXPECT_LT(int32_t(state.PageList.size()), objectPartPages);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (RowValues{"1", "Speedy Express", "(503) 555-9831"}));
  EXPECT_EQ(rows[2], (RowValues{"3", "Federal Shipping", "(503) 555-9931"}));
  EXPECT_EQ(db.ReadRows("Products").size(), 77u);
}

// pubs-2005-a was upgraded from 2000: sales keeps an allocation unit with a
// small index part (149575571/1) whose pages carry index id 0.
TEST(CatalogScanFixtures, UpgradedTablesKeepTheirOldPages) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2005-a/pubs.mdf");
  ScannedFixture db(path);
  const AllocUnitParts sales = db.PartsOf("sales");
  EXPECT_EQ(sales.objectPart, 149575571);
  EXPECT_EQ(sales.indexPart, 1);
  PageRunState state;
  EXPECT_EQ(db.ReadRows("sales", &state).size(), 21u);
  ASSERT_FALSE(state.PageList.empty());
  for (int32_t page : state.PageList) EXPECT_EQ(db.files.directory[size_t(page)].indexId, 0);
}

// pubs-2008 employee: fname, minit and lname are keys of a non-unique
// clustered index, and the catalog's null-bit field carries a second number
// in its high half for them; their values are read, not "<NULL>".
TEST(CatalogScanFixtures, ClusteredKeyColumnsAreNotNull) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2008/pubs.mdf");
  ScannedFixture db(path);
  bool wideNullBit = false;
  const int64_t rowset = FindBaseRowset(db.store, SqlVersion::k2008, db.IdOf("employee"));
  for (const RsColRow& r : db.store.RsColRows) {
    if (r.rsid == rowset && (r.nullbit >> 16) != 0) wideNullBit = true;
  }
  EXPECT_TRUE(wideNullBit) << "the file no longer shows the wide null-bit field";

  const std::vector<RowValues> rows = db.ReadRows("employee");
  ASSERT_EQ(rows.size(), 43u);
  for (const RowValues& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    EXPECT_NE(row[1], "<NULL>");
    EXPECT_NE(row[2], "<NULL>");
    EXPECT_NE(row[3], "<NULL>");
  }
  const bool accorti = std::any_of(rows.begin(), rows.end(), [](const RowValues& r) {
    return r[0] == "PMA42628M" && r[1] == "Paolo" && r[2] == "M" && r[3] == "Accorti";
  });
  EXPECT_TRUE(accorti);
}

// pubs-2005-a authors: its column rows span two pages of the catalog, out of
// column order; the columns still come out au_id first.
TEST(CatalogScanFixtures, ColumnsInColumnOrderWhenTheirRowsSpanPages) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2005-a/pubs.mdf");
  ScannedFixture db(path);
  const int32_t authors = db.IdOf("authors");
  std::vector<int32_t> stored;
  for (const ColParRow& c : db.store.ColParRows) {
    if (c.id == authors) stored.push_back(c.colid);
  }
  EXPECT_FALSE(std::is_sorted(stored.begin(), stored.end())) << "the file no longer shows the rotation";
  const std::vector<RowValues> rows = db.ReadRows("authors");
  ASSERT_EQ(rows.size(), 23u);
  const bool white = std::any_of(rows.begin(), rows.end(), [](const RowValues& r) {
    return r[0] == "172-32-1176" && r[1] == "White" && r[2] == "Johnson" && r[5] == "Menlo Park";
  });
  EXPECT_TRUE(white);
}

// aspnetdb-2008r2-truncated: the catalog points past the end of the cut
// file. The scan completes, lists the tables, and every table read ends
// without an error and without rows that are not its own.
TEST(CatalogScanFixtures, TruncatedFileScanCompletes) {
  KELVARO_REQUIRE_FIXTURE(path, "aspnetdb-2008r2-truncated/ASPNETDB.MDF");
  ScannedFixture db(path);
  ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
  EXPECT_TRUE(db.host.shown.empty());
  for (const std::string& table : db.UserTables()) {
    SCOPED_TRACE(table);
    PageRunState state;
    const std::vector<RowValues> rows = db.ReadRows(table, &state);
    EXPECT_EQ(state.failedPageIndex, -1);
    const int64_t stored = db.StoredRowCount(table);
    EXPECT_LE(int64_t(rows.size()), stored < 0 ? 0 : stored);
    for (const RowValues& row : rows) EXPECT_EQ(row.size(), db.ColumnsOf(table).size());
  }
  EXPECT_TRUE(db.host.shown.empty());
}

// A second scan of the same records (the first turned the catalog mode
// off) reloads the same catalog; skipping free pages reads the 2000 catalog
// from allocated pages only and the 2005/2008 catalog from all its pages.
TEST(CatalogScanFixtures, ScanAgainAndWithoutFreePages) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const char* file : {"catalog-2000/catalog_Data.MDF", "pubs-2005-a/pubs.mdf", "pubs-2008/pubs.mdf"}) {
    SCOPED_TRACE(file);
    const std::string path = testing::FixturePath(file);
    if (path.empty()) {
      ADD_FAILURE() << "fixture " << file << " not found";
      continue;
    }
    ScannedFixture db(path);
    ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
    const std::set<std::string> tables = db.UserTables();
    const size_t objects = db.store.ObjectRows.size();
    const size_t columns = db.store.ColumnRows.size();
    db.Scan(path);
    ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
    EXPECT_FALSE(db.shared.CatalogMode);
    EXPECT_EQ(db.store.ObjectRows.size(), objects);
    EXPECT_EQ(db.store.ColumnRows.size(), columns);

    db.Scan(path, PageRunOptions{true, false, ""});
    ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
    EXPECT_EQ(db.UserTables(), tables);
    EXPECT_EQ(db.store.ColumnRows.size(), columns);
    // The start index applies to every catalog table: from its fourth page on.
    db.Scan(path, PageRunOptions{false, true, "3"});
    ASSERT_EQ(db.result.status, CatalogScanStatus::kComplete);
    for (const CatalogTableLoad& table : db.result.tables) {
      EXPECT_EQ(table.pagesParsed, std::max(0, table.pages - 3)) << table.objectId;
    }
  }
}

TEST(CatalogScanCli, TablesAndColumns) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(bookshop, "bookshop-2008r2/Bookshop.mdf");
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  using testing::Quote;
  using testing::RunCli;
  testing::CliRun run = RunCli("tables " + Quote(bookshop));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Book\tU\t21575115\nAuthor\tU\t2105058535\n");
  run = RunCli("tables --all " + Quote(bookshop));
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("sysschobjs\tS\t34\n"), std::string::npos);
  EXPECT_NE(run.out.find("FK_Book_Author\tF\t85575343\n"), std::string::npos);

  const testing::CliRun byName = RunCli("columns --table Shippers " + Quote(northwind));
  ASSERT_EQ(byName.status, 0);
  EXPECT_EQ(byName.out,
            "ShipperID\t56\t4\t10\t0\t4\t1\t0\n"
            "CompanyName\t231\t80\t0\t0\t-1\t2\t0\n"
            "Phone\t231\t48\t0\t0\t-2\t3\t0\n");
  const testing::CliRun byId = RunCli("columns --id 85575343 " + Quote(northwind));
  ASSERT_EQ(byId.status, 0);
  EXPECT_EQ(byId.out, byName.out);

  // Names are exact: another case is another name. Message on stderr, status 1.
  testing::RetryWhileLocked([&] {  // past another program's lock
    run = RunCli("columns --table shippers " + Quote(northwind), false);
    return run.err.find("file open error") == std::string::npos;
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "table \"shippers\" is not in the catalog\n");
  run = RunCli("columns --table Shippers /nonexistent/x.mdf", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace kelvaro
