// kelvaro-cli rows and script, end to end on the real files: the exact csv
// and tsv bytes of small tables, a value with a line break in both forms,
// the row limit, one line per row for every table of three databases, the
// CREATE TABLE text, the failure of an unknown table, and the warning when
// --version overrides the file's version word.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/reference_data.h"

namespace kelvaro {
namespace {

using testing::Quote;

// kelvaro-cli through the shared runner (a run expected to succeed waits for
// another program's lock); the text of stdout, of stderr, or of both (stdout
// first) goes to `text`, the exit status is returned.
int Stdout(const std::string& arguments, std::string& text, bool expectSuccess = true) {
  const testing::CliRun run = testing::RunCli(arguments, expectSuccess);
  text = run.out;
  return run.status;
}
int Stderr(const std::string& arguments, std::string& text, bool expectSuccess = true) {
  const testing::CliRun run = testing::RunCli(arguments, expectSuccess);
  text = run.err;
  return run.status;
}
int Both(const std::string& arguments, std::string& text, bool expectSuccess = true) {
  const testing::CliRun run = testing::RunCli(arguments, expectSuccess);
  text = run.out + run.err;
  return run.status;
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(CliRowsFixturesTest, SmallTablesAsCsvAndTsv) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  std::string out;
  ASSERT_EQ(Stdout("rows --table Shippers " + Quote(northwind), out), 0);
  EXPECT_EQ(out,
            "ShipperID,CompanyName,Phone\n"
            "1,Speedy Express,(503) 555-9831\n"
            "2,United Package,(503) 555-3199\n"
            "3,Federal Shipping,(503) 555-9931\n");
  ASSERT_EQ(Stdout("rows --table Region --format tsv " + Quote(northwind), out), 0);
  // nchar(50): the blanks of the fixed length are part of the value.
  EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
            "RegionID\tRegionDescription\n1\tEastern" + std::string(43, ' ') + "\n");

  // Employee 1's address holds CR LF: quoted in csv, escaped in tsv; NULL
  // Region is an empty csv field and "<NULL>" in tsv.
  ASSERT_EQ(Stdout("rows --table Employees --limit 1 " + Quote(northwind), out), 0);
  EXPECT_NE(out.find(",\"507 - 20th Ave. E.\r\nApt. 2A\",Seattle,WA,"), std::string::npos) << out;
  ASSERT_EQ(Stdout("rows --table Employees --format tsv " + Quote(northwind), out), 0);
  EXPECT_EQ(Lines(out), 10u);
  EXPECT_NE(out.find("\t507 - 20th Ave. E.\\r\\nApt. 2A\tSeattle\tWA\t"), std::string::npos);
  EXPECT_NE(out.find("\tLondon\t<NULL>\tEC2 7JR\t"), std::string::npos);

  // The limit: header and exactly N rows.
  ASSERT_EQ(Stdout("rows --table Orders --limit 3 " + Quote(northwind), out), 0);
  EXPECT_EQ(Lines(out), 4u);
  EXPECT_EQ(out.substr(out.find("\n10248")),
            "\n10248,VINET,5,1996-07-04 00:00:00.000,1996-08-01 00:00:00.000,1996-07-16 00:00:00.000,3,32.38,"
            "Vins et alcools Chevalier,59 rue de l'Abbaye,Reims,,51100,France\n"
            "10249,TOMSP,6,1996-07-05 00:00:00.000,1996-08-16 00:00:00.000,1996-07-10 00:00:00.000,1,11.61,"
            "Toms Spezialitäten,Luisenstr. 48,Münster,,44087,Germany\n"
            "10250,HANAR,4,1996-07-08 00:00:00.000,1996-08-05 00:00:00.000,1996-07-12 00:00:00.000,2,65.83,"
            "Hanari Carnes,\"Rua do Paço, 67\",Rio de Janeiro,RJ,05454-876,Brazil\n");
}

TEST(CliRowsFixturesTest, EveryTableOneLinePerRow) {
  KELVARO_REQUIRE_CLI();
  struct Case {
    const char* file;
    const char* script;
    testing::ScriptEncoding encoding;
    std::vector<const char*> tables;
  };
  const std::vector<Case> cases = {
      {"northwind-2005/NORTHWND.MDF", "reference/instnwnd.sql", testing::ScriptEncoding::kUtf8,
       {"Categories", "Customers", "EmployeeTerritories", "Employees", "Order Details", "Orders", "Products",
        "Region", "Shippers", "Suppliers", "Territories"}},
      {"pubs-2008/pubs.mdf", "reference/instpubs.sql", testing::ScriptEncoding::kOem850,
       {"authors", "discounts", "employee", "jobs", "pub_info", "publishers", "roysched", "sales", "stores",
        "titleauthor", "titles"}},
  };
  for (const Case& c : cases) {
    KELVARO_REQUIRE_FIXTURE(path, c.file);
    const auto script = testing::ParseInsertScripts(
        testing::ReadScriptFile(testing::FixturesDir() + "/" + c.script, c.encoding));
    for (const char* table : c.tables) {
      std::string out;
      ASSERT_EQ(Stdout("rows --format tsv --table '" + std::string(table) + "' " + Quote(path), out), 0)
          << table;
      EXPECT_EQ(Lines(out), testing::RowsOf(script, table).size() + 1) << c.file << " " << table;
    }
  }
}

TEST(CliRowsFixturesTest, ScriptAndFailures) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  std::string out;
  ASSERT_EQ(Stdout("script --table Shippers " + Quote(northwind), out), 0);
  EXPECT_EQ(out,
            "create table [Shippers]( \n"
            "[ShipperID] int null,\n"
            "[CompanyName] nvarchar(40) null,\n"
            "[Phone] nvarchar(24) null\n"
            ")\n");
  // Not in the catalog: nothing on stdout, status 1.
  EXPECT_EQ(Stdout("rows --table NoSuchTable " + Quote(northwind), out, false), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Stdout("script --table shippers " + Quote(northwind), out, false), 1);
  // A partition-list entry that does not exist.
  EXPECT_EQ(Stdout("rows --table Shippers --partition 9 " + Quote(northwind), out, false), 1);
  EXPECT_EQ(out, "");
}

// The lines of `text` from line `first` on (0 is the header).
std::string LinesFrom(const std::string& text, size_t first) {
  size_t at = 0;
  for (size_t i = 0; i < first && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? std::string() : text.substr(at);
}

// The expert options, end to end on Orders of northwind-2008-a, whose 20
// data pages are 286, 313-318, 320-327 and 344-348 (allocation unit 46:256).
// Options that leave out the same pages give the same rows, and the rows
// they give are the tail of the whole read; a page left out alone is
// missing from the whole read and nothing else is.
TEST(CliRowsFixturesTest, PageOptionsChooseThePagesOfTheTableRead) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  const std::string rows = "rows --table Orders " + Quote(northwind);
  std::string all;
  ASSERT_EQ(Stdout(rows, all), 0);
  ASSERT_EQ(Lines(all), 831u);

  // The last five pages, three ways.
  std::string fromIndex;
  ASSERT_EQ(Stdout(rows + " --start-page-index 15", fromIndex), 0);
  ASSERT_GT(Lines(fromIndex), 1u);
  ASSERT_LT(Lines(fromIndex), Lines(all));
  EXPECT_EQ(all.substr(all.size() - LinesFrom(fromIndex, 1).size()), LinesFrom(fromIndex, 1));
  EXPECT_EQ(fromIndex.substr(0, fromIndex.find('\n')), all.substr(0, all.find('\n')));  // the header stays
  const struct {
    const char* options;
  } sameAsIndex15[] = {{"--after-page 340"},
                       {"--after-page 327"},
                       {"--skip-pages 286,313,314,315,316,317,318,320,321,322,323,324,325,326,327"},
                       {"--after-page 300 --skip-pages 313,314,315,316,317,318,320,321,322,323,324,325,326,327"}};
  for (const auto& c : sameAsIndex15) {
    std::string out;
    ASSERT_EQ(Stdout(rows + " " + c.options, out), 0) << c.options;
    EXPECT_EQ(out, fromIndex) << c.options;
  }

  // Page 320 (index 7) alone: its rows are those of index 7 on less those of
  // index 8 on, and the whole read without them is what --skip-pages gives.
  std::string from7;
  std::string from8;
  ASSERT_EQ(Stdout(rows + " --start-page-index 7", from7), 0);
  ASSERT_EQ(Stdout(rows + " --start-page-index 8", from8), 0);
  const std::string page320 = LinesFrom(from7, 1).substr(0, LinesFrom(from7, 1).size() - LinesFrom(from8, 1).size());
  ASSERT_FALSE(page320.empty());
  std::string expected = all;
  const size_t at = expected.find(page320);
  ASSERT_NE(at, std::string::npos);
  expected.erase(at, page320.size());
  std::string skipped;
  ASSERT_EQ(Stdout(rows + " --skip-pages 320", skipped), 0);
  EXPECT_EQ(skipped, expected);

  // A start index past the list reads no page; --after-page 0 skips nothing here.
  std::string out;
  ASSERT_EQ(Stdout(rows + " --start-page-index 20", out), 0);
  EXPECT_EQ(Lines(out), 1u);
  ASSERT_EQ(Stdout(rows + " --after-page 0", out), 0);
  EXPECT_EQ(out, all);

  // The given id replaces the table's allocation unit: its own unit reads
  // the same rows, the index-0 unit of the same object has no page here.
  ASSERT_EQ(Stdout(rows + " --given-id 46:256", out), 0);
  EXPECT_EQ(out, all);
  ASSERT_EQ(Stdout(rows + " --given-id 46", out), 0);
  EXPECT_EQ(Lines(out), 1u);
  // The skip options act on the table read only, not on the catalog scan
  // before it: the table is still found with every system page skipped.
  ASSERT_EQ(Stdout(rows + " --after-page 282", out), 0);
  EXPECT_EQ(out, all);
}

TEST(CliRowsFixturesTest, FreePagesAndGivenIdUnder2000) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(catalog, "catalog-2000/catalog_Data.MDF");
  // Two of Label's three pages are no longer allocated: with the option they
  // are not read at all (the summary on stderr counts the pages).
  std::string out;
  ASSERT_EQ(Stderr("rows --table Label " + Quote(catalog), out), 0);
  EXPECT_EQ(out, "2 rows from 3 of 3 pages\n");
  ASSERT_EQ(Stderr("rows --table Label --skip-free-pages " + Quote(catalog), out), 0);
  EXPECT_EQ(out, "2 rows from 1 of 1 pages\n");
  std::string tables;
  std::string tablesSkipping;
  ASSERT_EQ(Stdout("tables " + Quote(catalog), tables), 0);
  ASSERT_EQ(Stdout("tables --skip-free-pages " + Quote(catalog), tablesSkipping), 0);
  EXPECT_EQ(tablesSkipping, tables);
  for (const char* command : {"columns", "script"}) {
    std::string plain;
    ASSERT_EQ(Stdout(std::string(command) + " --table Label " + Quote(catalog), plain), 0);
    ASSERT_EQ(Stdout(std::string(command) + " --table Label --skip-free-pages " + Quote(catalog), out),
              0);
    EXPECT_EQ(out, plain) << command;
  }

  // Under 2000 the given id is the object id in the page headers: Label's own
  // id reads its rows, another table's id its pages.
  std::string label;
  ASSERT_EQ(Stdout("rows --table Label " + Quote(catalog), label), 0);
  ASSERT_EQ(Stdout("rows --table Label --given-id 789577851 " + Quote(catalog), out), 0);
  EXPECT_EQ(out, label);
  ASSERT_EQ(Stdout("rows --table Label --given-id 1 " + Quote(catalog), out), 0);
  EXPECT_NE(out, label);
  EXPECT_EQ(out.substr(0, out.find('\n')), "id,name");
}

TEST(CliRowsFixturesTest, BadOptionValuesAreRefusedWithStatusOne) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"--given-id x", "--given-id must be OBJECT or OBJECT:INDEX"},
      {"--given-id 46:", "--given-id must be OBJECT or OBJECT:INDEX"},
      {"--given-id 46:65536", "--given-id must be OBJECT or OBJECT:INDEX"},
      {"--given-id 46:256:1", "--given-id must be OBJECT or OBJECT:INDEX"},
      {"--given-id 99999999999", "--given-id must be OBJECT or OBJECT:INDEX"},
      {"--start-page-index -1", "--start-page-index"},
      {"--start-page-index ten", "--start-page-index"},
      {"--after-page 3000000000", "--after-page"},
      {"--skip-pages 1,,2", "--skip-pages must be page numbers separated by commas"},
      {"--skip-pages 77,x", "--skip-pages must be page numbers separated by commas"},
      {"--skip-pages -5", "--skip-pages must be page numbers separated by commas"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Both("rows --table Orders " + std::string(c.options) + " " + Quote(northwind), out, false), 1)
        << c.options;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.options << ": " << out;
    EXPECT_EQ(out.find("Orders"), std::string::npos) << "no rows were read: " << out;
  }
}

// --version overrides the version word; when they disagree, stderr says so,
// whether the command only mounts (info) or scans the catalog (tables, rows).
TEST(CliRowsFixturesTest, VersionOverrideIsWarned) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind2008, "northwind-2008r2/NORTHWND.MDF");  // word 661
  KELVARO_REQUIRE_FIXTURE(northwind2005, "northwind-2005/NORTHWND.MDF");    // word 611
  struct Case {
    std::string arguments;
    std::string stderrText;
  };
  const Case cases[] = {
      // Read as 2005, the object list and the allocation units find no
      // layout in the 2005 column tables: they are read with their known
      // layouts.
      {"tables --version 2005 " + Quote(northwind2008),
       "the file says 661 (SQL2008); reading as SQL2005\n"
       "note: system table 34: its column rows do not give its known layout; read with that layout\n"
       "note: system table 7: its column rows do not give its known layout; read with that layout\n"},
      {"info --version 2000 " + Quote(northwind2005), "the file says 611 (SQL2005); reading as SQL2000\n"},
      {"tables --version 2008 " + Quote(northwind2008), ""},
      {"tables " + Quote(northwind2008), ""},
      {"info --version 2005 " + Quote(northwind2005), ""},
  };
  std::string err;
  for (const Case& c : cases) {
    ASSERT_EQ(Stderr(c.arguments, err), 0) << c.arguments;
    EXPECT_EQ(err, c.stderrText) << c.arguments;
  }
  // The warning comes before the failure it explains.
  EXPECT_EQ(Stderr("rows --table NoSuchTable --version 2005 " + Quote(northwind2008), err, false), 1);
  EXPECT_EQ(err.rfind("the file says 661 (SQL2008); reading as SQL2005\n", 0), 0u) << err;
  EXPECT_NE(err.find("table \"NoSuchTable\" is not in the catalog\n"), std::string::npos) << err;
  // Read as 2005 the table is found, but its columns have no layout there,
  // and the notes say so.
  EXPECT_EQ(Stderr("rows --table Shippers --version 2005 " + Quote(northwind2008), err), 0);
  EXPECT_NE(err.find("column ShipperID of Shippers has no layout row: read as <NULL>\n"), std::string::npos) << err;
}

// Copies of a 2016 file with changed bytes: a version word newer than every
// known one reads with the newest layout and says so; a word no release
// writes is refused unless --version names the layout; a table whose rowset
// says page compression is refused by name with status 1.
TEST(CliRowsFixturesTest, NewerAndUnknownVersionWordsAndCompressedTables) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(original, "northwind-2016/NORTHWND.MDF");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-versions-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<char> bytes = testing::ReadAll(original);
  ASSERT_GT(bytes.size(), size_t(10 * 8192));
  constexpr size_t kVersionWord = 9 * 8192 + 100;
  ASSERT_EQ(testing::U16At(bytes, kVersionWord), 852);

  std::vector<char> newer = bytes;
  testing::PutU16(newer, kVersionWord, 1010);
  const std::string newerPath = (dir / "newer.mdf").string();
  testing::WriteAll(newerPath, newer);
  std::string out;
  std::string err;
  ASSERT_EQ(Stdout("rows --table Shippers " + Quote(newerPath), out), 0);
  EXPECT_EQ(Lines(out), 4u) << out;
  ASSERT_EQ(Stderr("info " + Quote(newerPath), err), 0);
  EXPECT_NE(err.find("version word 1010 is newer than SQL Server 2025; reading it as 2025\n"), std::string::npos)
      << err;

  std::vector<char> unknown = bytes;
  testing::PutU16(unknown, kVersionWord, 700);
  const std::string unknownPath = (dir / "unknown.mdf").string();
  testing::WriteAll(unknownPath, unknown);
  EXPECT_EQ(Both("tables " + Quote(unknownPath), out, false), 1);
  EXPECT_NE(out.find("version word 700 is written by no SQL Server version this program knows"), std::string::npos)
      << out;
  ASSERT_EQ(Stdout("rows --table Shippers --version 2016 " + Quote(unknownPath), out), 0);
  EXPECT_EQ(Lines(out), 4u) << out;

  // Orders' clustered rowset row (object 5): idmajor at byte 13, idminor at
  // 17, the compression level at 39 of the record.
  ASSERT_EQ(Stdout("tables " + Quote(original), out), 0);
  const size_t at = out.find("Orders\tU\t");
  ASSERT_NE(at, std::string::npos);
  const int32_t ordersId = std::stoi(out.substr(at + 9));
  std::vector<char> compressed = bytes;
  int marked = 0;
  for (size_t page = 0; page + 8192 <= compressed.size(); page += 8192) {
    const char* p = compressed.data() + page;
    int32_t objectPart = 0;
    std::memcpy(&objectPart, p + 24, 4);
    if (p[1] != 1 || objectPart != 5 || testing::U16At(compressed, page + 6) != 0) continue;
    const uint16_t slots = testing::U16At(compressed, page + 22);
    for (uint16_t s = 0; s < slots && s < 1000; ++s) {
      const uint16_t offset = testing::U16At(compressed, page + 8190 - 2 * size_t(s));
      if (offset < 96 || offset + 40 > 8192) continue;
      int32_t idmajor = 0;
      int32_t idminor = 0;
      std::memcpy(&idmajor, p + offset + 13, 4);
      std::memcpy(&idminor, p + offset + 17, 4);
      if (idmajor == ordersId && idminor == 1) {
        compressed[page + offset + 39] = 2;
        ++marked;
      }
    }
  }
  ASSERT_GE(marked, 1);
  const std::string compressedPath = (dir / "compressed.mdf").string();
  testing::WriteAll(compressedPath, compressed);
  EXPECT_EQ(Both("rows --table Orders " + Quote(compressedPath), out, false), 1);
  EXPECT_NE(out.find("Orders uses page compression, which this program cannot read yet\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("10248"), std::string::npos) << "no row decoded as plain";
  ASSERT_EQ(Stdout("rows --table Shippers " + Quote(compressedPath), out), 0);
  EXPECT_EQ(Lines(out), 4u);
  std::filesystem::remove_all(dir);
}

// A table whose pages are zeroed reads no row, while its rowset row keeps
// 830: every whole-table read says so and exits 1 (rows, dump, export).
TEST(CliRowsFixturesTest, RowsTheCatalogKeepsButTheReadMissesAreTold) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(original, "northwind-2016/NORTHWND.MDF");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-missing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<char> bytes = testing::ReadAll(original);
  // This upgraded file keeps Orders' pages under its object id.
  constexpr int32_t kOrdersObject = 21575115;
  int zeroed = 0;
  for (size_t page = 0; page + 8192 <= bytes.size(); page += 8192) {
    int32_t objectId = 0;
    std::memcpy(&objectId, bytes.data() + page + 24, 4);
    if (bytes[page + 1] != 1 || objectId != kOrdersObject) continue;
    std::fill(bytes.begin() + std::ptrdiff_t(page), bytes.begin() + std::ptrdiff_t(page + 8192), '\0');
    ++zeroed;
  }
  ASSERT_EQ(zeroed, 20);
  const std::string path = (dir / "zeroed.mdf").string();
  testing::WriteAll(path, bytes);
  const std::string told = "kelvaro-cli: Orders: 0 of 830 rows read; its pages are zeroed or past the end of the file\n";
  std::string err;
  EXPECT_EQ(Stderr("rows --table Orders " + Quote(path), err, false), 1);
  EXPECT_NE(err.find(told), std::string::npos) << err;
  EXPECT_EQ(Stderr("rows --lob --table Orders " + Quote(path), err, false), 1);
  EXPECT_NE(err.find(told), std::string::npos) << err;
  EXPECT_EQ(Stderr("dump --out " + Quote((dir / "dump").string()) + " " + Quote(path), err, false), 1);
  EXPECT_NE(err.find(told), std::string::npos) << err;
  EXPECT_EQ(Stderr("export --table Orders --sqlite " + Quote((dir / "o.db").string()) + " " + Quote(path), err,
                   false),
            1);
  EXPECT_NE(err.find(told), std::string::npos) << err;
  // The other tables read whole, and say nothing.
  EXPECT_EQ(Stderr("rows --table Shippers " + Quote(path), err), 0);
  EXPECT_EQ(err, "3 rows from 1 of 1 pages\n");
  // A read the user limited is not compared with the whole table's count.
  EXPECT_EQ(Stderr("rows --table Orders --limit 5 " + Quote(path), err), 0);
  EXPECT_EQ(err.find("rows read"), std::string::npos) << err;
  std::filesystem::remove_all(dir);
}

// SQL Server 2000 keeps its counts in sysindexes, which can lag: every
// table of the 2000 file reads its kept count (no note), and a table whose
// pages are zeroed is told as a note with status 0.
TEST(CliRowsFixturesTest, RowsMissingUnder2000AreANote) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(original, "catalog-2000/catalog_Data.MDF");
  std::string err;
  EXPECT_EQ(Stderr("rows --table Review " + Quote(original), err), 0);
  EXPECT_EQ(err, "19 rows from 1 of 1 pages\n");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-missing2000-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<char> bytes = testing::ReadAll(original);
  constexpr int32_t kReviewObject = 1509580416;
  int zeroed = 0;
  for (size_t page = 0; page + 8192 <= bytes.size(); page += 8192) {
    int32_t objectId = 0;
    std::memcpy(&objectId, bytes.data() + page + 24, 4);
    if (bytes[page + 1] != 1 || objectId != kReviewObject) continue;
    std::fill(bytes.begin() + std::ptrdiff_t(page), bytes.begin() + std::ptrdiff_t(page + 8192), '\0');
    ++zeroed;
  }
  ASSERT_EQ(zeroed, 1);
  const std::string path = (dir / "zeroed.mdf").string();
  testing::WriteAll(path, bytes);
  EXPECT_EQ(Stderr("rows --table Review " + Quote(path), err), 0);
  EXPECT_NE(err.find("kelvaro-cli: Review: 0 of 19 rows read (the count SQL Server 2000 keeps can lag behind the "
                     "table)\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(Stderr("dump --out " + Quote((dir / "dump").string()) + " " + Quote(path), err), 0);
  // The summary names Review alone: every other table read its count.
  EXPECT_TRUE(err.ends_with("\nkelvaro-cli: Review: 0 of 19 rows read (the count SQL Server 2000 keeps can lag "
                            "behind the table)\n"))
      << err;
  std::filesystem::remove_all(dir);
}

// Small things of the command line: the program's version, and a table
// name holding a tab escaped as the tsv rows escape it.
TEST(CliRowsFixturesTest, ProgramVersionAndEscapedTableNames) {
  KELVARO_REQUIRE_CLI();
  std::string out;
  ASSERT_EQ(Stdout("--version", out), 0);
  EXPECT_EQ(out.rfind("kelvaro-cli ", 0), 0u) << out;
  KELVARO_REQUIRE_FIXTURE(original, "northwind-2008-a/northwnd.mdf");
  std::vector<char> bytes = testing::ReadAll(original);
  // "Shippers" as UTF-16 in the object rows: its "i" becomes a tab.
  const std::string name("S\0h\0i\0p\0p\0e\0r\0s\0", 16);
  int changed = 0;
  for (size_t at = 0; at + name.size() <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, name.data(), name.size()) != 0) continue;
    bytes[at + 4] = '\t';
    ++changed;
  }
  ASSERT_GT(changed, 0);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kelvaro-tabname-" + std::to_string(::getpid()) + ".mdf");
  testing::WriteAll(path.string(), bytes);
  ASSERT_EQ(Stdout("tables " + Quote(path.string()), out), 0);
  EXPECT_NE(out.find("Sh\\tppers\tU\t"), std::string::npos) << out;
  for (size_t line = 0; line < out.size();) {
    const size_t end = out.find('\n', line);
    const std::string text = out.substr(line, end - line);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 2) << text;
    line = end + 1;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kelvaro
