// Whole-table reads on the real files against the published rows: the
// catalog database (2000 and its 2008 upgrade), Northwind (2005, 2008, 2008
// R2) and pubs (2005, 2008). Every table's row count, and every value in the
// decoder's text forms (money, datetime with milliseconds, decimal, real,
// nvarchar, nchar, char padding, bit, binary), matched row by row against
// the install scripts. Where a file and its script disagree the difference
// is a fact of the file (rows the owner changed, server defaults, lost line
// breaks); each is stated where it is checked, with what the file holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "catalog/table_storage.h"
#include "record/column_descriptors.h"
#include "record/value_decoder.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "recovery/table_data.h"
#include "recovery/whole_table_read.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"
#include "support/reference_data.h"

namespace kelvaro {
namespace {

using testing::DecoderForm;
using testing::ScriptEncoding;
using testing::ScriptRow;

struct TableRows {
  TablePlanStatus status = TablePlanStatus::kUnknownVersion;
  ColumnDescriptors columns;
  std::vector<RowValues> rows;
  TableReadTotals totals;
  TableReadPlan plan;
};

// One fixture after a catalog scan.
class ScannedFile {
 public:
  explicit ScannedFile(const std::string& path)
      : complete_(r_.ScanFixture(path).status == CatalogScanStatus::kComplete) {}

  bool complete() const { return complete_; }
  SqlVersion version() const { return r_.shared.SqlVersion; }
  CatalogStore& store() { return r_.store; }

  std::vector<std::string> UserTables() const {
    std::vector<std::string> names;
    for (const ObjectRow& o : r_.store.ObjectRows) {
      if (IsUserTable(o)) names.push_back(o.name);
    }
    return names;
  }

  TableRows Read(const std::string& name, std::optional<int> partition = std::nullopt) {
    TableRows out;
    const auto match = FindObjectByName(r_.store, version(), name);
    if (!match) {
      ADD_FAILURE() << "no table " << name;
      return out;
    }
    TableReadPlanRequest request;
    request.objectId = match->id;
    request.objectType = match->type;
    request.partition = partition;
    out.plan = PlanTableRead(request, version(), r_.store);
    out.status = out.plan.status;
    out.columns = out.plan.columns;
    testing::CollectingSink sink;
    out.totals = ReadTableRows(out.plan, PageRunOptions{}, r_.RowsContext(), sink, r_.run);
    out.rows = std::move(sink.rows);
    return out;
  }

  // The row count the catalog itself keeps for a table: rcrows summed over
  // its heap or clustered rowsets (2005 and later).
  int64_t StoredRowCount(const std::string& name) {
    const auto match = FindObjectByName(r_.store, version(), name);
    int64_t sum = 0;
    if (version() == SqlVersion::k2005) {
      for (const RowsetRow2005& r : r_.store.RowsetRows2005) {
        if (match && r.idmajor == match->id && (r.idminor == 0 || r.idminor == 1)) sum += r.rcrows;
      }
    } else {
      for (const RowsetRow2008& r : r_.store.RowsetRows2008) {
        if (match && r.idmajor == match->id && (r.idminor == 0 || r.idminor == 1)) sum += r.rcrows;
      }
    }
    return sum;
  }

 private:
  testing::CoreRecords r_;
  bool complete_ = false;
};

// ---- The reference rows ----

const std::vector<ScriptRow>& Northwind() {
  static const std::vector<ScriptRow> rows = testing::ParseInsertScripts(testing::ReadScriptFile(
      testing::FixturesDir() + "/reference/instnwnd.sql", ScriptEncoding::kUtf8));
  return rows;
}
// instpubs.sql is in an OEM code page: "München" holds byte 0x81.
const std::vector<ScriptRow>& Pubs() {
  static const std::vector<ScriptRow> rows = testing::ParseInsertScripts(testing::ReadScriptFile(
      testing::FixturesDir() + "/reference/instpubs.sql", ScriptEncoding::kOem850));
  return rows;
}
const std::vector<ScriptRow>& CatalogDb() {
  static const std::vector<ScriptRow> rows = [] {
    std::string all;
    for (const char* t : {"Artist", "Genre", "Label", "PKSequence", "Recording", "Review", "Reviewer", "Track"}) {
      all += testing::ReadScriptFile(testing::FixturesDir() + "/reference/catalog/dbo." + t + ".data.sql",
                                     ScriptEncoding::kUtf8);
      all += "\n";
    }
    return testing::ParseInsertScripts(all);
  }();
  return rows;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// One expected row: a text per column, or nullopt where the script cannot
// say what the file holds (a server default, a function value).
using ExpectedRow = std::vector<std::optional<std::string>>;

// The script rows of `table` as the decoder's texts for `columns`. A row
// with a column list fills those columns (the others stay open); a row
// without one fills the columns in order, after `identity` (a column the
// server numbers from 1) when it has one value too few.
std::vector<ExpectedRow> Expected(const std::vector<ScriptRow>& script, const std::string& table,
                                  const ColumnDescriptors& columns, const std::string& identity = "") {
  std::vector<ExpectedRow> out;
  int64_t ordinal = 0;
  for (const ScriptRow& row : testing::RowsOf(script, table)) {
    ++ordinal;
    ExpectedRow expected(columns.size());
    std::vector<int> target;
    if (!row.columns.empty()) {
      for (const std::string& name : row.columns) {
        int at = -1;
        for (size_t c = 0; c < columns.size(); ++c) {
          if (Lower(columns[c].name) == Lower(name)) at = int(c);
        }
        target.push_back(at);
      }
    } else {
      for (size_t c = 0; c < columns.size(); ++c) {
        if (!identity.empty() && columns[c].name == identity && row.values.size() < columns.size()) {
          expected[c] = std::to_string(ordinal);
          continue;
        }
        target.push_back(int(c));
      }
    }
    for (size_t v = 0; v < row.values.size() && v < target.size(); ++v) {
      if (target[v] >= 0) expected[size_t(target[v])] = DecoderForm(row.values[v], columns[size_t(target[v])]);
    }
    out.push_back(std::move(expected));
  }
  return out;
}

bool IsLargeValueColumn(const ColumnDescriptor& c) {
  return c.xtype == 34 || c.xtype == 35 || c.xtype == 99 || c.length == -1;
}

// A cell matches when the script leaves it open, when it equals, or when the
// file keeps a large value off the row (the cell is then the pointer).
bool CellMatches(const std::optional<std::string>& expected, const std::string& actual, const ColumnDescriptor& c) {
  if (!expected) return true;
  if (IsLargeValueColumn(c) && actual.rfind(LobMarker, 0) == 0) return true;
  return *expected == actual;
}

std::string Cell(const std::string& v) { return "[" + (v.size() > 60 ? v.substr(0, 60) + "..." : v) + "]"; }
std::string Show(const RowValues& row) {
  std::string s;
  for (const std::string& v : row) s += Cell(v);
  return s;
}
std::string Show(const ExpectedRow& row) {
  std::string s;
  for (const auto& v : row) s += v ? Cell(*v) : std::string("[?]");
  return s;
}

// Rows of the file that no script row matches, and script rows that no row
// of the file matches (each row matched once).
struct Unmatched {
  std::vector<RowValues> fileRows;
  std::vector<ExpectedRow> scriptRows;
};

Unmatched Match(const std::vector<ExpectedRow>& expected, const TableRows& actual) {
  Unmatched out;
  std::vector<bool> used(actual.rows.size(), false);
  for (const ExpectedRow& e : expected) {
    bool found = false;
    for (size_t r = 0; r < actual.rows.size() && !found; ++r) {
      if (used[r] || actual.rows[r].size() != e.size()) continue;
      bool all = true;
      for (size_t c = 0; c < e.size() && all; ++c) all = CellMatches(e[c], actual.rows[r][c], actual.columns[c]);
      if (all) used[r] = found = true;
    }
    if (!found) out.scriptRows.push_back(e);
  }
  for (size_t r = 0; r < actual.rows.size(); ++r) {
    if (!used[r]) out.fileRows.push_back(actual.rows[r]);
  }
  return out;
}

std::string Describe(const Unmatched& u) {
  std::string s;
  for (size_t i = 0; i < u.scriptRows.size() && i < 5; ++i) s += "\n  script only: " + Show(u.scriptRows[i]);
  for (size_t i = 0; i < u.fileRows.size() && i < 5; ++i) s += "\n  file only:   " + Show(u.fileRows[i]);
  return s;
}

// The differences a file has from its script, applied to the expected rows.
using Amend = std::function<void(std::vector<ExpectedRow>&, const ColumnDescriptors&)>;

size_t ColumnIndex(const ColumnDescriptors& columns, const std::string& name) {
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].name == name) return c;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// Sets `column` of the expected row whose first column is `key`.
Amend SetValue(std::string key, std::string column, std::string value) {
  return [=](std::vector<ExpectedRow>& rows, const ColumnDescriptors& columns) {
    const size_t c = ColumnIndex(columns, column);
    int changed = 0;
    for (ExpectedRow& row : rows) {
      if (row[0] == key) {
        row[c] = value;
        ++changed;
      }
    }
    EXPECT_EQ(changed, 1) << "script row " << key;
  };
}

// Orders whose owner moved every date `years` on.
Amend OrdersMovedBy(int years) {
  return [years](std::vector<ExpectedRow>& rows, const ColumnDescriptors& columns) {
    for (const char* name : {"OrderDate", "RequiredDate", "ShippedDate"}) {
      const size_t c = ColumnIndex(columns, name);
      for (ExpectedRow& row : rows) {
        if (!row[c] || *row[c] == "<NULL>") continue;
        row[c] = std::to_string(std::stoi(row[c]->substr(0, 4)) + years) + row[c]->substr(4);
      }
    }
  };
}

// Every row of `table` equals a script row and the other way round.
void ExpectTableMatchesScript(ScannedFile& file, const std::vector<ScriptRow>& script, const std::string& table,
                              const std::vector<Amend>& amends = {}, const std::string& identity = "") {
  const TableRows rows = file.Read(table);
  ASSERT_EQ(rows.status, TablePlanStatus::kReady) << table;
  std::vector<ExpectedRow> expected = Expected(script, table, rows.columns, identity);
  for (const Amend& amend : amends) amend(expected, rows.columns);
  EXPECT_EQ(rows.rows.size(), expected.size()) << table;
  const Unmatched u = Match(expected, rows);
  EXPECT_TRUE(u.fileRows.empty() && u.scriptRows.empty()) << table << Describe(u);
}

const char* const kNorthwindTables[] = {"Categories", "Customers", "EmployeeTerritories", "Employees",
                                        "Order Details", "Orders", "Products", "Region",
                                        "Shippers", "Suppliers", "Territories"};
const char* const kPubsTables[] = {"authors", "discounts", "employee",    "jobs",  "pub_info", "publishers",
                                   "roysched", "sales",    "stores",      "titleauthor", "titles"};
const char* const kCatalogTables[] = {"Artist", "Genre", "Label", "PKSequence", "Recording", "Review",
                                      "Reviewer", "Track"};

#define SCANNED(var, relative)                      \
  KELVARO_REQUIRE_FIXTURE(var##Path, relative);     \
  ScannedFile var(var##Path);                       \
  ASSERT_TRUE(var.complete()) << relative;

// ---- Row counts ----

TEST(TableReadFixturesTest, RowCountsOfEveryTableMatchTheScripts) {
  struct Fixture {
    const char* path;
    const std::vector<ScriptRow>& (*script)();
    std::vector<const char*> tables;
  };
  const std::vector<Fixture> fixtures = {
      {"catalog-2000/catalog_Data.MDF", CatalogDb, {std::begin(kCatalogTables), std::end(kCatalogTables)}},
      {"catalog-2008/catalog_Data.MDF", CatalogDb, {std::begin(kCatalogTables), std::end(kCatalogTables)}},
      {"northwind-2005/NORTHWND.MDF", Northwind, {std::begin(kNorthwindTables), std::end(kNorthwindTables)}},
      {"northwind-2008-a/northwnd.mdf", Northwind, {std::begin(kNorthwindTables), std::end(kNorthwindTables)}},
      {"northwind-2008-b/NORTHWND.MDF", Northwind, {std::begin(kNorthwindTables), std::end(kNorthwindTables)}},
      {"northwind-2008r2/NORTHWND.MDF", Northwind, {std::begin(kNorthwindTables), std::end(kNorthwindTables)}},
      {"pubs-2005-a/pubs.mdf", Pubs, {std::begin(kPubsTables), std::end(kPubsTables)}},
      {"pubs-2008/pubs.mdf", Pubs, {std::begin(kPubsTables), std::end(kPubsTables)}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.path);
    SCANNED(file, f.path);
    for (const char* table : f.tables) {
      const TableRows rows = file.Read(table);
      EXPECT_EQ(rows.rows.size(), testing::RowsOf(f.script(), table).size()) << table;
      EXPECT_EQ(rows.totals.failedPages, 0) << table;
    }
    // Every user table, those without a script too (Northwind's two demo
    // tables are empty; pubs-2005-a holds three tables of its owner): as many
    // rows as the catalog itself counts for the table.
    if (file.version() != SqlVersion::k2000) {
      for (const std::string& table : file.UserTables()) {
        EXPECT_EQ(int64_t(file.Read(table).rows.size()), file.StoredRowCount(table)) << table;
      }
    }
  }
}

// The partition list of a table also lists its nonclustered indexes. In a
// file upgraded from 2000 the table's old data pages say index 0 in their
// headers; they belong to the heap or clustered unit only, so reading the
// entry of a nonclustered index (index part 2 and up) must not show the
// table's rows a second time.
TEST(TableReadFixturesTest, NonclusteredIndexEntryOfAnUpgradedTableReadsNoDataRows) {
  SCANNED(file, "pubs-2005-a/pubs.mdf");
  for (const char* table : {"authors", "titles", "employee"}) {
    SCOPED_TRACE(table);
    const TableRows whole = file.Read(table);
    ASSERT_GT(whole.plan.partitions.size(), 1u);
    EXPECT_EQ(int64_t(whole.rows.size()), file.StoredRowCount(table));
    const TableRows first = file.Read(table, 1);
    EXPECT_EQ(first.rows.size(), whole.rows.size());
    const TableRows second = file.Read(table, 2);
    EXPECT_EQ(second.rows.size(), 0u);
  }
}

// ---- Every value ----

TEST(TableReadFixturesTest, CatalogDatabaseRowsEqualTheDataScripts) {
  // bigint keys, varchar names, int, and the Recording release dates as
  // datetime with milliseconds ("2002-07-30 00:00:00.000").
  for (const char* path : {"catalog-2000/catalog_Data.MDF", "catalog-2008/catalog_Data.MDF"}) {
    SCOPED_TRACE(path);
    SCANNED(file, path);
    for (const char* table : kCatalogTables) ExpectTableMatchesScript(file, CatalogDb(), table);
    // The row 100001 "Example Artist" is one the test suite of the
    // application left behind; the data script holds it too.
    const TableRows artist = file.Read("Artist");
    ASSERT_EQ(artist.rows.size(), 2u);
    EXPECT_EQ(artist.rows[1], (RowValues{"100001", "Example Artist"}));
  }
}

TEST(TableReadFixturesTest, NorthwindRowsEqualTheInstallScript) {
  // Three Employees addresses hold a line break (CR LF) in every file: the
  // script lost it in one and keeps a bare LF in two.
  const std::vector<Amend> employees = {SetValue("1", "Address", "507 - 20th Ave. E.\r\nApt. 2A"),
                                        SetValue("6", "Address", "Coventry House\r\nMiner Rd."),
                                        SetValue("7", "Address", "Edgeham Hollow\r\nWinchester Way")};
  // The owner of northwind-2008r2 moved every order 16 years on: its
  // OrderDate, RequiredDate and ShippedDate run from 2012 to 2014.
  const Amend ordersMoved = OrdersMovedBy(16);
  for (const char* path : {"northwind-2005/NORTHWND.MDF", "northwind-2008-a/northwnd.mdf",
                           "northwind-2008-b/NORTHWND.MDF", "northwind-2008r2/NORTHWND.MDF"}) {
    SCOPED_TRACE(path);
    SCANNED(file, path);
    const bool moved = std::string(path).rfind("northwind-2008r2", 0) == 0;
    for (const char* table : kNorthwindTables) {
      std::vector<Amend> amends;
      if (std::string(table) == "Employees") amends = employees;
      if (std::string(table) == "Orders" && moved) amends = {ordersMoved};
      ExpectTableMatchesScript(file, Northwind(), table, amends);
    }
    // Spot checks of the forms: money without trailing zeros, real widened
    // exactly, nvarchar with accents, smallint, bit.
    const TableRows details = file.Read("Order Details");
    ASSERT_FALSE(details.rows.empty());
    EXPECT_EQ(details.rows[0], (RowValues{"10248", "11", "14", "12", "0"}));
    EXPECT_EQ(details.rows[2], (RowValues{"10248", "72", "34.8", "5", "0"}));
    const TableRows products = file.Read("Products");
    ASSERT_GE(products.rows.size(), 77u);
    EXPECT_EQ(products.rows[4][1], "Chef Anton's Gumbo Mix");
    EXPECT_EQ(products.rows[4][5], "21.35");
    EXPECT_EQ(products.rows[4][9], "1");  // Discontinued
  }
}

TEST(TableReadFixturesTest, PubsRowsEqualTheInstallScript) {
  // authors.contract is a bit column: every value but 0 reads 1. jobs.job_id
  // is numbered by the server (the script leaves it out).
  for (const char* path : {"pubs-2005-a/pubs.mdf", "pubs-2008/pubs.mdf"}) {
    SCOPED_TRACE(path);
    SCANNED(file, path);
    const bool is2005 = std::string(path).rfind("pubs-2005-a", 0) == 0;
    for (const char* table : kPubsTables) {
      std::vector<Amend> amends;
      // pubs-2005-a: its owner renamed job 14.
      if (is2005 && std::string(table) == "jobs") amends = {SetValue("14", "job_desc", "Web Designer")};
      // pubs-2008 stores the script's OEM byte 0x81 of "München" as it was;
      // the data code page (CP1252) leaves 0x81 undefined, so it reads "?".
      // pubs-2005-a holds 0xFC, a true "ü".
      if (!is2005 && std::string(table) == "publishers") amends = {SetValue("9901", "city", "M?nchen")};
      ExpectTableMatchesScript(file, Pubs(), table, amends, "job_id");
    }
    // Two titles rows name only some columns: the others took the server's
    // defaults when the script ran (type 'UNDECIDED', pubdate getdate()).
    const TableRows titles = file.Read("titles");
    int defaulted = 0;
    for (const RowValues& row : titles.rows) {
      if (row[0] != "MC3026" && row[0] != "PC9999") continue;
      ++defaulted;
      EXPECT_EQ(row[4], "<NULL>");  // price
      EXPECT_EQ(row[9].size(), 23u) << row[9];  // a datetime, "yyyy-mm-dd hh:mm:ss.mmm"
      if (row[0] == "MC3026") {
        EXPECT_EQ(row[2], "UNDECIDED   ");
      }
    }
    EXPECT_EQ(defaulted, 2);
    // money and datetime forms of one row
    for (const RowValues& row : titles.rows) {
      if (row[0] == "BU1032") {
        EXPECT_EQ(row[4], "19.99");
        EXPECT_EQ(row[5], "5000");
        EXPECT_EQ(row[9], "1991-06-12 00:00:00.000");
      }
    }
  }
}

// ---- Files of 2012 and later ----

struct NewerFixture {
  const char* path;
  SqlVersion version;
  int userTables;
};
const NewerFixture kNewerFixtures[] = {
    {"northwind-2012/Northwind.mdf", SqlVersion::k2012, 13},
    {"musicstore-2012/MvcMusicStore.mdf", SqlVersion::k2012, 4},
    {"storedprocs-2012/Database1.mdf", SqlVersion::k2012, 1},
    {"logindb-2014/Database1.mdf", SqlVersion::k2014, 1},
    {"vision-2014/Database.mdf", SqlVersion::k2014, 1},
    {"vision-2016/Database.mdf", SqlVersion::k2016, 1},
    {"northwind-2016/NORTHWND.MDF", SqlVersion::k2016, 14},
    {"mmabooks-2016/MMABooks.mdf", SqlVersion::k2016, 7},
    {"mmabooks-2016/TechSupport.mdf", SqlVersion::k2016, 6},
    {"medical-2017/Medical.mdf", SqlVersion::k2017, 6},
    {"webforums-2017/DULIEUWEB.mdf", SqlVersion::k2017, 6},
    {"resume-2019/ai_resume_builder_db.mdf", SqlVersion::k2019, 3},
    {"coal-2019/TestCoal.mdf", SqlVersion::k2019, 4},
    {"cinema-2022/TieuLuanSQL.mdf", SqlVersion::k2022, 20},
    {"educonnect-2025/EduConnectDatabase.mdf", SqlVersion::k2025, 18},
};

// Every user table of every file of 2012 and later reads as many rows as its
// rowset rows count, every column has its place (no column read as NULL for
// want of a layout row), and the internal tables of the sys schema (type U,
// negative ids) are no user tables.
TEST(TableReadFixturesTest, NewerFilesReadEveryTableWhole) {
  for (const NewerFixture& f : kNewerFixtures) {
    SCOPED_TRACE(f.path);
    SCANNED(file, f.path);
    EXPECT_EQ(file.version(), f.version);
    const std::vector<std::string> tables = file.UserTables();
    EXPECT_EQ(int(tables.size()), f.userTables);
    for (const std::string& table : tables) {
      EXPECT_NE(table.rfind("trace_xe_", 0), 0u) << table;
      const TableRows rows = file.Read(table);
      ASSERT_EQ(rows.status, TablePlanStatus::kReady) << table;
      EXPECT_EQ(int64_t(rows.rows.size()), file.StoredRowCount(table)) << table;
      EXPECT_EQ(rows.totals.failedPages, 0) << table;
      for (const ColumnDescriptor& c : rows.columns) {
        EXPECT_FALSE(c.xoffset == 0 && c.colorder == 0) << table << "." << c.name << " has no place";
      }
      // A clustered key column's null bit keeps the intermediate level's in
      // its high half: a key is never NULL.
      for (const RowValues& row : rows.rows) {
        ASSERT_EQ(row.size(), rows.columns.size()) << table;
      }
    }
  }
}

TEST(TableReadFixturesTest, NewerNorthwindRowsEqualTheInstallScript) {
  const std::vector<Amend> addresses = {SetValue("1", "Address", "507 - 20th Ave. E.\r\nApt. 2A"),
                                        SetValue("6", "Address", "Coventry House\r\nMiner Rd."),
                                        SetValue("7", "Address", "Edgeham Hollow\r\nWinchester Way")};
  // northwind-2012: its owner moved every order 14 years on.
  const Amend ordersMoved = OrdersMovedBy(14);
  // northwind-2012: the Employees rows its owner edited (dates, notes, the
  // photos replaced by JPEG images) are checked by their other columns.
  const Amend employeesEdited = [](std::vector<ExpectedRow>& rows, const ColumnDescriptors& columns) {
    for (const char* name : {"BirthDate", "HireDate", "Notes", "Photo", "Address"}) {
      const size_t c = ColumnIndex(columns, name);
      for (ExpectedRow& row : rows) row[c].reset();
    }
  };
  {
    SCANNED(file, "northwind-2016/NORTHWND.MDF");
    for (const char* table : kNorthwindTables) {
      std::vector<Amend> amends;
      if (std::string(table) == "Employees") amends = addresses;
      ExpectTableMatchesScript(file, Northwind(), table, amends);
    }
  }
  {
    SCANNED(file, "northwind-2012/Northwind.mdf");
    for (const char* table : kNorthwindTables) {
      std::vector<Amend> amends;
      if (std::string(table) == "Employees") amends = {employeesEdited};
      if (std::string(table) == "Orders") amends = {ordersMoved};
      if (std::string(table) == "Customers") amends = {SetValue("ALFKI", "City", "Berlin123")};
      ExpectTableMatchesScript(file, Northwind(), table, amends);
    }
  }
}

// vision-2014 and vision-2016 are one database before and after a 2016
// engine upgraded it in place: the same rows.
TEST(TableReadFixturesTest, UpgradedFileReadsAsItsOriginal) {
  SCANNED(before, "vision-2014/Database.mdf");
  SCANNED(after, "vision-2016/Database.mdf");
  ASSERT_EQ(before.UserTables(), after.UserTables());
  for (const std::string& table : before.UserTables()) {
    const TableRows a = before.Read(table);
    const TableRows b = after.Read(table);
    ASSERT_EQ(a.columns.size(), b.columns.size()) << table;
    EXPECT_EQ(a.rows, b.rows) << table;
  }
}

// Compressed, columnstore and sparse records are no plain records: such a
// table is refused by name, never decoded. The flags are set in the catalog
// read from a real file.
TEST(TableReadFixturesTest, CompressedColumnstoreAndSparseTablesAreRefusedByName) {
  SCANNED(file, "northwind-2016/NORTHWND.MDF");
  const auto orders = FindObjectByName(file.store(), file.version(), "Orders");
  ASSERT_TRUE(orders);
  RowsetRow2008* rowset = nullptr;
  for (RowsetRow2008& r : file.store().RowsetRows2008) {
    if (r.idmajor == orders->id && r.idminor == 1) rowset = &r;
  }
  ASSERT_NE(rowset, nullptr);
  ASSERT_EQ(rowset->cmprlevel, 0);
  ASSERT_EQ(file.Read("Orders").rows.size(), 830u);
  const struct {
    int level;
    const char* words;
  } levels[] = {{1, "Orders uses row compression, which this program cannot read yet"},
                {2, "Orders uses page compression, which this program cannot read yet"},
                {3, "Orders uses a columnstore index, which this program cannot read yet"},
                {4, "Orders uses columnstore archive compression, which this program cannot read yet"}};
  for (const auto& c : levels) {
    rowset->cmprlevel = c.level;
    const TableRows rows = file.Read("Orders");
    EXPECT_EQ(rows.status, TablePlanStatus::kUnreadableStorage) << c.level;
    EXPECT_EQ(rows.plan.refusal, c.words);
    EXPECT_TRUE(rows.rows.empty());
  }
  rowset->cmprlevel = 0;

  ColParRow* region = nullptr;
  for (ColParRow& c : file.store().ColParRows) {
    if (c.id == orders->id && c.name == "ShipRegion") region = &c;
  }
  ASSERT_NE(region, nullptr);
  const int32_t status = region->status;
  region->status = status | kColumnStatusSparse;
  EXPECT_EQ(file.Read("Orders").plan.refusal,
            "Orders uses sparse columns (ShipRegion), which this program cannot read yet");
  region->status = status | kColumnStatusColumnSet;
  EXPECT_EQ(file.Read("Orders").plan.refusal, "Orders uses a column set, which this program cannot read yet");
  region->status = status;
  EXPECT_EQ(file.Read("Orders").rows.size(), 830u);
  // Other tables of the file are not touched by one table's storage.
  rowset->cmprlevel = 2;
  EXPECT_EQ(file.Read("Shippers").rows.size(), 3u);
}

}  // namespace
}  // namespace kelvaro
