// kelvaro-cli export, end to end on the real files: every user table of a
// fixture into a SQLite file through Qt's SQLite driver and through unixODBC
// with the SQLite3 ODBC driver, read back and compared, row by row and value
// by value, with what `kelvaro-cli rows --lob` prints; a table of more than
// one grid page; the script file; and the failures of a target that cannot
// be written, a connection that fails and a table not in the catalog.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "storage/page.h"
#include "support/cli_runner.h"
#include "support/core_records.h"
#include "support/collecting_sink.h"
#include "support/fixtures.h"
#include "catalog/catalog_lookups.h"
#include "export/insert_statement.h"

namespace kelvaro {
namespace {

using testing::Quote;
using testing::RunCli;

// Qt's SQL drivers want an application object.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "cli_export_fixtures_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The fields of one tsv line, escapes undone.
std::vector<std::string> TsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A value read back from SQLite in the program's text form; REAL values are
// marked so that the comparison is numeric (the file keeps the double).
struct ReadValue {
  std::string text;
  bool real = false;
};

std::vector<std::vector<ReadValue>> ReadBack(const std::string& file, const std::string& table) {
  Application();
  std::vector<std::vector<ReadValue>> rows;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "readback");
    db.setDatabaseName(QString::fromStdString(file));
    EXPECT_TRUE(db.open());
    QSqlQuery query(db);
    std::string escaped;
    for (char c : table) escaped += c == ']' ? std::string("]]") : std::string(1, c);
    EXPECT_TRUE(query.exec(QString::fromStdString("select * from [" + escaped + "] order by rowid"))) << table;
    while (query.next()) {
      std::vector<ReadValue> row;
      for (int i = 0; i < query.record().count(); ++i) {
        const QVariant v = query.value(i);
        ReadValue out;
        if (v.isNull()) {
          out.text = "<NULL>";
        } else if (v.typeId() == QMetaType::QByteArray) {
          out.text = "0x" + v.toByteArray().toHex().toUpper().toStdString();
        } else if (v.typeId() == QMetaType::Double) {
          out.text = QString::number(v.toDouble(), 'g', 17).toStdString();
          out.real = true;
        } else {
          out.text = v.toString().toStdString();
        }
        row.push_back(out);
      }
      rows.push_back(row);
    }
  }
  QSqlDatabase::removeDatabase("readback");
  return rows;
}

bool SameValue(const std::string& expected, const ReadValue& got) {
  if (!got.real) return expected == got.text;
  const double a = std::strtod(expected.c_str(), nullptr);
  const double b = std::strtod(got.text.c_str(), nullptr);
  return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), 1e-300);
}

// The text a SQLite TEXT column holds for each column of `header` (the names
// of a rows header): decimal, numeric, money and smallmoney get every place
// of their scale (from `kelvaro-cli columns`), the rest the cell as rows
// prints it.
std::vector<int> KeptScales(const std::string& fixture, const std::string& table,
                            const std::vector<std::string>& header) {
  const testing::CliRun columns = RunCli("columns --table " + Quote(table) + " " + Quote(fixture));
  std::map<std::string, int> scales;
  for (const std::string& line : Lines(columns.out)) {
    const std::vector<std::string> f = TsvFields(line);
    if (f.size() < 5) continue;
    const int xtype = std::atoi(f[1].c_str());
    if (xtype == 106 || xtype == 108) scales[f[0]] = std::atoi(f[4].c_str());
    if (xtype == 60 || xtype == 122) scales[f[0]] = 4;
  }
  std::vector<int> kept;
  for (const std::string& name : header) kept.push_back(scales.count(name) ? scales[name] : -1);
  return kept;
}

// Compares every row of `table` in `file` with `kelvaro-cli rows --lob`.
// Returns the number of rows compared.
// `command` prints the rows to compare with (tsv).
size_t CompareTable(const std::string& fixture, const std::string& file, const std::string& table,
                    const std::string& command = "rows --lob") {
  const testing::CliRun rows = RunCli(command + " --format tsv --table " + Quote(table) + " " + Quote(fixture));
  EXPECT_EQ(rows.status, 0) << table << ": " << rows.err;
  std::vector<std::string> lines = Lines(rows.out);
  if (lines.empty()) return 0;
  const std::vector<int> scales = KeptScales(fixture, table, TsvFields(lines.front()));
  lines.erase(lines.begin());  // the header
  const std::vector<std::vector<ReadValue>> back = ReadBack(file, table);
  EXPECT_EQ(back.size(), lines.size()) << table;
  for (size_t r = 0; r < std::min(back.size(), lines.size()); ++r) {
    std::vector<std::string> fields = TsvFields(lines[r]);
    EXPECT_EQ(fields.size(), back[r].size()) << table << " row " << r + 1;
    for (size_t c = 0; c < std::min(fields.size(), back[r].size()); ++c) {
      if (c < scales.size() && scales[c] >= 0 && fields[c] != "<NULL>" && back[r][c].text != "<NULL>") {
        fields[c] = ScaledNumberText(fields[c], scales[c]);
      }
      if (!SameValue(fields[c], back[r][c])) {
        ADD_FAILURE() << table << " row " << r + 1 << " column " << c << ": rows gives [" << fields[c]
                      << "], the target holds [" << back[r][c].text << "]";
        return r;
      }
    }
  }
  return lines.size();
}

std::vector<std::string> UserTables(const std::string& fixture) {
  const testing::CliRun tables = RunCli("tables " + Quote(fixture));
  std::vector<std::string> names;
  for (const std::string& line : Lines(tables.out)) names.push_back(line.substr(0, line.find('\t')));
  return names;
}

class CliExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-cli-export-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Exports every table of `fixture` through `target` (the options after
  // --all, with FILE for the database file) and compares every table.
  void RoundTrip(const std::string& fixture, const std::string& target, size_t minimumRows) {
    const std::string file = Path("out.db");
    std::filesystem::remove(file);
    std::string options = target;
    options.replace(options.find("FILE"), 4, file);
    const testing::CliRun run = RunCli("export --all " + options + " " + Quote(fixture));
    ASSERT_EQ(run.status, 0) << run.err;
    size_t compared = 0;
    const std::vector<std::string> tables = UserTables(fixture);
    ASSERT_FALSE(tables.empty());
    for (const std::string& table : tables) {
      EXPECT_NE(run.err.find("export: " + table + ": "), std::string::npos) << run.err;
      compared += CompareTable(fixture, file, table);
    }
    EXPECT_GE(compared, minimumRows);
  }

  std::filesystem::path dir_;
};

struct FixtureCase {
  const char* path;
  size_t rows;  // at least this many rows are compared
};
const FixtureCase kFixtures[] = {
    {"northwind-2008-a/northwnd.mdf", 3000},
    {"northwind-2005/NORTHWND.MDF", 3000},
    {"pubs-2008/pubs.mdf", 100},
    {"pubs-2005-a/pubs.mdf", 100},
    {"catalog-2000/catalog_Data.MDF", 50},
    {"catalog-2008/catalog_Data.MDF", 50},
    {"northwind-2016/NORTHWND.MDF", 3000},
    {"cinema-2022/TieuLuanSQL.mdf", 200},
};

TEST_F(CliExportTest, EveryTableIntoSqliteHoldsWhatRowsPrints) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const FixtureCase& f : kFixtures) {
    SCOPED_TRACE(f.path);
    const std::string fixture = testing::FixturePath(f.path);
    ASSERT_FALSE(fixture.empty());
    RoundTrip(fixture, "--sqlite FILE", f.rows);
  }
}

TEST_F(CliExportTest, EveryTableThroughOdbcIntoSqliteHoldsWhatRowsPrints) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  if (std::system("odbcinst -q -d -n SQLite3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the SQLite3 ODBC driver is not installed (packages unixodbc, libsqliteodbc)";
  }
  for (const FixtureCase& f : {kFixtures[0], kFixtures[2], kFixtures[4]}) {
    SCOPED_TRACE(f.path);
    RoundTrip(testing::FixturePath(f.path), "--odbc 'DRIVER={SQLite3};DATABASE=FILE'", f.rows);
  }
}

TEST_F(CliExportTest, PubsLogosArriveByteEqualAndNullNotesNull) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(pubs, "pubs-2008/pubs.mdf");
  const std::string file = Path("pubs.db");
  ASSERT_EQ(RunCli("export --all --sqlite " + Quote(file) + " " + Quote(pubs)).status, 0);
  // the logo of 9901 against the bytes `kelvaro-cli lob` writes
  const std::string logo = Path("logo.bin");
  const testing::CliRun lob = RunCli("lob --table pub_info --row 1 --column logo --out " + Quote(logo) + " " + Quote(pubs));
  Application();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pubs");
    db.setDatabaseName(QString::fromStdString(file));
    ASSERT_TRUE(db.open());
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("select pub_id, logo from pub_info order by rowid"));
    int logos = 0;
    while (query.next()) {
      const QByteArray bytes = query.value(1).toByteArray();
      EXPECT_TRUE(bytes.startsWith("GIF8")) << query.value(0).toString().toStdString();
      ++logos;
      if (logos == 1 && lob.status == 0) {
        std::ifstream in(logo, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.toStdString(), written);
      }
    }
    EXPECT_EQ(logos, 8);
    ASSERT_TRUE(query.exec("select typeof(notes), typeof(price) from titles where title_id = 'MC3026'"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "null");
    EXPECT_EQ(query.value(1).toString(), "null");
  }
  QSqlDatabase::removeDatabase("pubs");
}

// A zero-length varbinary or image value is an empty BLOB in SQLite, not
// NULL: aspnet_Profile.PropertyValuesBinary of the first copy holds 5 of
// them (26 over the five copies).
TEST_F(CliExportTest, EmptyBinaryValuesArriveEmptyNotNull) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(aspnet, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "the sqlite3 shell is not installed";
  const std::string file = Path("profile.db");
  ASSERT_EQ(RunCli("export --table aspnet_Profile --sqlite " + Quote(file) + " " + Quote(aspnet)).status, 0);
  const std::string query = Path("query.txt");
  ASSERT_EQ(std::system(("sqlite3 " + Quote(file) +
                         " \"select count(*) from aspnet_Profile where PropertyValuesBinary is null;"
                         " select count(*) from aspnet_Profile where typeof(PropertyValuesBinary) = 'blob'"
                         " and length(PropertyValuesBinary) = 0\" > " + Quote(query))
                            .c_str()),
            0);
  std::ifstream in(query);
  const std::string counts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(counts, "0\n5\n");
}

// The keys of a 2005 and later file go with its rows: each of Northwind's 13
// tables has its primary key, which SQLite enforces; its 26 other indexes
// are made after the rows; NOT NULL and the foreign keys are declared; the
// 16 views and 7 procedures are kept word for word in kelvaro_modules.
TEST_F(CliExportTest, NorthwindKeysIndexesAndModulesArriveInSqlite) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "the sqlite3 shell is not installed";
  const std::string file = Path("keys.db");
  const testing::CliRun run = RunCli("export --all --sqlite " + Quote(file) + " " + Quote(northwind));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("export: 23 views, procedures, functions and triggers written to kelvaro_modules\n"),
            std::string::npos)
      << run.err;
  const std::string answer = Path("answer.txt");
  const auto ask = [&](const std::string& sql) {
    std::filesystem::remove(answer);
    std::system(("sqlite3 " + Quote(file) + " " + Quote(sql) + " > " + Quote(answer) + " 2>&1").c_str());
    std::ifstream in(answer);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(ask("select count(*) from sqlite_master m, pragma_table_info(m.name) p"
                " where m.type = 'table' and m.name <> 'kelvaro_modules' and p.pk = 1"),
            "13\n");  // the first column of every primary key (Order Details has two)
  EXPECT_EQ(ask("select count(*) from sqlite_master where type = 'index' and name like '%.%'"), "26\n");
  EXPECT_EQ(ask("select count(*) from pragma_foreign_key_list('Orders')"), "3\n");
  EXPECT_EQ(ask("select \"notnull\" from pragma_table_info('Orders') where name in ('OrderID', 'CustomerID')"
                " order by cid"),
            "1\n0\n");
  EXPECT_EQ(ask("select kind, count(*) from kelvaro_modules group by kind order by kind"), "procedure|7\nview|16\n");
  EXPECT_EQ(ask("select instr(definition, 'create view Invoices AS' || char(13, 10) || 'SELECT Orders.ShipName, ') > 0"
                " from kelvaro_modules where name = 'Invoices'"),
            "1\n");
  EXPECT_NE(ask("insert into \"Order Details\" select * from \"Order Details\" limit 1")
                .find("UNIQUE constraint failed"),
            std::string::npos);
}

// Names that are hostile to SQL: each target quotes them in its own way, and
// the table arrives whole (a copy of Northwind whose Shippers is renamed).
TEST_F(CliExportTest, HostileTableNameArrivesInEveryTarget) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "the sqlite3 shell is not installed";
  std::ifstream source(northwind, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  // "Shippers" becomes S]"p'[rs (as many UTF-16 units) wherever it is stored.
  const std::u16string from = u"Shippers";
  const std::u16string to = u"S]\"p'[rs";
  const std::string a(reinterpret_cast<const char*>(from.data()), from.size() * 2);
  const std::string b(reinterpret_cast<const char*>(to.data()), to.size() * 2);
  int renamed = 0;
  for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + 1)) {
    bytes.replace(at, b.size(), b);
    ++renamed;
  }
  ASSERT_GT(renamed, 0);
  const std::string copy = Path("hostile.mdf");
  std::ofstream(copy, std::ios::binary) << bytes;
  const std::string name = "S]\"p'[rs";
  const std::string file = Path("hostile.db");
  // Without keys: appending the same rows again must add them.
  const testing::CliRun run =
      RunCli("export --no-keys --table " + Quote(name) + " --sqlite " + Quote(file) + " " + Quote(copy));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string count = Path("count.txt");
  const auto rowsInTarget = [&] {
    std::filesystem::remove(count);
    EXPECT_EQ(std::system(("sqlite3 " + Quote(file) + " " + Quote("select count(*) from \"S]\"\"p'[rs\"") + " > " +
                           Quote(count))
                              .c_str()),
              0);
    std::ifstream in(count);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(rowsInTarget(), "3\n");
  EXPECT_NE(run.err.find("export: 1 table, 3 rows written, 0 rejected\n"), std::string::npos) << run.err;

  // The table is there now: left as it is unless asked to append or replace.
  const std::string again = "export --no-keys --table " + Quote(name) + " --sqlite " + Quote(file) + " " + Quote(copy);
  const testing::CliRun refused = RunCli(again, false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("table " + name + " is already in the target; nothing written into it"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("export: 0 tables, 0 rows written, 0 rejected; 1 table not written"), std::string::npos)
      << refused.err;
  EXPECT_EQ(rowsInTarget(), "3\n");
  ASSERT_EQ(RunCli(again + " --if-exists append").status, 0);
  EXPECT_EQ(rowsInTarget(), "6\n");
  const testing::CliRun replaced = RunCli(again + " --if-exists replace");
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(rowsInTarget(), "3\n");
  EXPECT_EQ(RunCli(again + " --if-exists sometimes", false).status, 1);
  const std::string script = Path("hostile.sql");
  ASSERT_EQ(RunCli("export --table " + Quote(name) + " --script " + Quote(script) + " " + Quote(copy)).status, 0);
  std::ifstream statements(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(statements)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("insert into [S]]\"p'[rs]("), std::string::npos) << text.substr(0, 300);
}

TEST_F(CliExportTest, TableOfMoreThanOneGridPageArrivesWhole) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  // A copy of the file with the data pages of Orders repeated: the copies
  // carry the same header ids, so the table reads them all.
  std::vector<int32_t> pages;
  {
    testing::CoreRecords records;
    ASSERT_EQ(records.ScanFixture(northwind).status, CatalogScanStatus::kComplete);
    const std::optional<ObjectMatch> orders = FindObjectByName(records.store, records.shared.SqlVersion, "Orders");
    ASSERT_TRUE(orders.has_value());
    TableReadPlanRequest request;
    request.objectId = orders->id;
    request.objectType = orders->type;
    const TableReadPlan plan = PlanTableRead(request, records.shared.SqlVersion, records.store);
    testing::CollectingSink ignore(testing::CollectingSink::Keep::kCounts);
    ReadTableRows(plan, {}, records.RowsContext(), ignore, records.run);
    pages = records.run.PageList;
  }
  ASSERT_FALSE(pages.empty());
  std::ifstream in(northwind, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string copy = Path("big.mdf");
  {
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    for (int i = 0; i < 8; ++i) {
      for (int32_t p : pages) out.write(bytes.data() + int64_t(p) * kPageSize, kPageSize);
    }
  }
  const std::string file = Path("big.db");
  // With its primary key the repeated rows are refused and told; without
  // keys every row read arrives.
  const testing::CliRun keyed = RunCli("export --table Orders --sqlite " + Quote(Path("keyed.db")) + " " + Quote(copy), false);
  EXPECT_EQ(keyed.status, 1);
  EXPECT_NE(keyed.err.find("export: Orders: 830 rows, 6640 rejected by the target"), std::string::npos) << keyed.err;
  EXPECT_NE(keyed.err.find("--no-keys keeps rows the keys refuse"), std::string::npos);
  const testing::CliRun run = RunCli("export --no-keys --table Orders --sqlite " + Quote(file) + " " + Quote(copy));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("export: Orders: 7470 rows"), std::string::npos) << run.err;
  EXPECT_EQ(CompareTable(copy, file, "Orders"), 7470u);
}

TEST_F(CliExportTest, DeletedRowsHoldWhatDeletedPrints) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(catalog, "catalog-2000/catalog_Data.MDF");
  const std::string file = Path("deleted.db");
  const testing::CliRun run = RunCli("export --all --deleted --sqlite " + Quote(file) + " " + Quote(catalog));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("export: Genre: 310 deleted rows"), std::string::npos) << run.err;
  EXPECT_EQ(CompareTable(catalog, file, "Genre", "deleted"), 310u);
  EXPECT_EQ(CompareTable(catalog, file, "Label", "deleted"), 338u);
}

TEST_F(CliExportTest, ScriptFileStatementsAndTheirPortablePartThroughSqlite3) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  const std::string script = Path("northwind.sql");
  const testing::CliRun run = RunCli("export --all --script " + Quote(script) + " " + Quote(northwind));
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("dbclick more:0x"), std::string::npos);
  EXPECT_NE(text.find("insert into [Order Details]([OrderID],[ProductID],[UnitPrice],[Quantity],[Discount]) "
                      "values (10248,11,14,12,0);\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(",N'Chef Anton''s Cajun Seasoning',"), std::string::npos);
  EXPECT_NE(text.find(",'1996-07-04T00:00:00.000',"), std::string::npos);

  // pubs authors holds only portable SQL (varchar, char, bit): run it through
  // the sqlite3 shell into the table the SQLite export creates, and compare.
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "the sqlite3 shell is not installed";
  KELVARO_REQUIRE_FIXTURE(pubs, "pubs-2008/pubs.mdf");
  const std::string file = Path("authors.db");
  const std::string pubsScript = Path("authors.sql");
  ASSERT_EQ(RunCli("export --table authors --sqlite " + Quote(file) + " " + Quote(pubs)).status, 0);
  ASSERT_EQ(std::system(("sqlite3 " + Quote(file) + " 'delete from authors'").c_str()), 0);
  ASSERT_EQ(RunCli("export --table authors --script " + Quote(pubsScript) + " " + Quote(pubs)).status, 0);
  ASSERT_EQ(std::system(("sqlite3 -bail " + Quote(file) + " < " + Quote(pubsScript)).c_str()), 0);
  EXPECT_EQ(CompareTable(pubs, file, "authors"), 23u);
}

TEST_F(CliExportTest, BadTargetsAndTablesEndWithAClearMessage) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(pubs, "pubs-2008/pubs.mdf");
  const testing::CliRun unwritable =
      RunCli("export --all --sqlite " + Quote(Path("missing/dir/x.db")) + " " + Quote(pubs), false);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("export: the SQLite file"), std::string::npos) << unwritable.err;

  const testing::CliRun noTable = RunCli("export --table Nope --sqlite " + Quote(Path("x.db")) + " " + Quote(pubs), false);
  EXPECT_EQ(noTable.status, 1);
  EXPECT_NE(noTable.err.find("Nope"), std::string::npos) << noTable.err;

  const testing::CliRun noDriver = RunCli(
      "export --all --odbc 'DRIVER={NoSuchDriver};SERVER=localhost;UID={sa};PWD={s3cr}}et;x}' " + Quote(pubs), false);
  EXPECT_EQ(noDriver.status, 1);
  EXPECT_NE(noDriver.err.find("export: connection failure"), std::string::npos) << noDriver.err;
  EXPECT_EQ(noDriver.err.find("s3cr"), std::string::npos) << noDriver.err;

  const testing::CliRun twoTargets =
      RunCli("export --all --sqlite a.db --script b.sql " + Quote(pubs), false);
  EXPECT_EQ(twoTargets.status, 1);
}

}  // namespace
}  // namespace kelvaro
