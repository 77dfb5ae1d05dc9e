// kelvaro-cli dump on the real files: every user table of a database in
// one run, each file byte for byte what `kelvaro-cli rows --id N` writes
// (csv and tsv), one progress line per table; a table whose file cannot be
// written is reported while the others are written; on a damaged copy the
// damage summary is the one `rows` gives for the damaged table.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/cli_runner.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using testing::Quote;

struct Table {
  std::string name;
  std::string id;
};

// The user tables as `kelvaro-cli tables` lists them.
std::vector<Table> TablesOf(const std::string& file) {
  const testing::CliRun run = testing::RunCli("tables " + Quote(file));
  std::vector<Table> tables;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t a = line.find('\t');
    const size_t b = line.rfind('\t');
    tables.push_back({line.substr(0, a), line.substr(b + 1)});
  }
  return tables;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TempDir {
  TempDir() : path(fs::temp_directory_path() / ("kelvaro-dump-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

TEST(CliDumpFixturesTest, EveryTableEqualsItsRowsOutput) {
  KELVARO_REQUIRE_CLI();
  const char* files[] = {"northwind-2008-a/northwnd.mdf", "pubs-2005-a/pubs.mdf", "catalog-2000/catalog_Data.MDF",
                         "northwind-2016/NORTHWND.MDF", "cinema-2022/TieuLuanSQL.mdf"};
  for (const char* relative : files) {
    SCOPED_TRACE(relative);
    const std::string file = testing::FixturePath(relative);
    if (file.empty()) continue;
    const std::vector<Table> tables = TablesOf(file);
    ASSERT_FALSE(tables.empty());
    for (const std::string format : {"csv", "tsv"}) {
      TempDir dir;
      const fs::path out = dir.path / "out";  // created by the command
      const testing::CliRun run =
          testing::RunCli("dump --out " + Quote(out.string()) + " --format " + format + " " + Quote(file));
      ASSERT_EQ(run.status, 0) << run.err;
      size_t progress = 0;
      for (size_t at = run.err.find("dump: "); at != std::string::npos; at = run.err.find("dump: ", at + 1)) {
        ++progress;
      }
      EXPECT_EQ(progress, tables.size() + 1) << run.err;  // one per table and the closing line
      EXPECT_EQ(size_t(std::distance(fs::directory_iterator(out), fs::directory_iterator())), tables.size());
      for (const Table& t : tables) {
        const testing::CliRun rows = testing::RunCli("rows --id " + t.id + " --format " + format + " " + Quote(file));
        ASSERT_EQ(rows.status, 0);
        EXPECT_EQ(FileText(out / (t.name + "." + format)), rows.out) << t.name;
        EXPECT_NE(run.err.find("dump: " + t.name + ": "), std::string::npos) << t.name;
      }
    }
  }
}

TEST(CliDumpFixturesTest, AFailingTableIsReportedAndTheOthersAreWritten) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  TempDir dir;
  // A run expected to fail does not wait for another program's lock on the
  // fixture: it reads a copy.
  const std::string copy = (dir.path / "copy.mdf").string();
  fs::copy_file(northwind, copy);
  const fs::path out = dir.path / "out";
  // A directory where Orders.csv should go: that file cannot be written.
  fs::create_directories(out / "Orders.csv");
  const testing::CliRun run = testing::RunCli("dump --out " + Quote(out.string()) + " " + Quote(copy), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("dump: Orders: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
  const std::vector<Table> tables = TablesOf(northwind);
  EXPECT_NE(run.err.find("dump: " + std::to_string(tables.size() - 1) + " of " + std::to_string(tables.size()) +
                         " tables written"),
            std::string::npos)
      << run.err;
  for (const Table& t : tables) {
    if (t.name == "Orders") continue;
    const testing::CliRun rows = testing::RunCli("rows --id " + t.id + " " + Quote(northwind));
    EXPECT_EQ(FileText(out / (t.name + ".csv")), rows.out) << t.name;
  }
}

TEST(CliDumpFixturesTest, DamageSummaryOfADamagedCopy) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  TempDir dir;
  // One record of a Customers page with its fixed part's length past the page.
  std::vector<char> bytes = testing::ReadAll(northwind);
  const std::string damaged = (dir.path / "damaged.mdf").string();
  const testing::CliRun clean = testing::RunCli("--verbose rows --table Customers " + Quote(northwind));
  ASSERT_EQ(clean.status, 0);
  // The Customers page that holds the contact "Maria Anders" (a text no
  // other table holds), found by its UTF-16 bytes on the data pages.
  const std::u16string contact = u"Maria Anders";
  const std::string_view needle(reinterpret_cast<const char*>(contact.data()), contact.size() * 2);
  size_t page = 0;
  for (size_t p = 1; (p + 1) * 8192 <= bytes.size() && page == 0; ++p) {
    if (bytes[p * 8192 + 1] != 1) continue;  // data pages only
    if (std::string_view(bytes.data() + p * 8192, 8192).find(needle) != std::string_view::npos) page = p;
  }
  ASSERT_NE(page, 0u);
  const size_t at = page * 8192;
  const size_t slot0 = at + testing::U16At(bytes, at + 8190);
  testing::PutU16(bytes, slot0 + 2, 0xFFF0);  // the fixed part's length past the page
  testing::WriteAll(damaged, bytes);
  // The skipped record is a row the catalog keeps: told, with status 1.
  const testing::CliRun rows = testing::RunCli("rows --table Customers " + Quote(damaged), false);
  ASSERT_EQ(rows.status, 1);
  const std::string summary = rows.err.substr(rows.err.find("kelvaro-cli: "));
  ASSERT_NE(summary.find("skipped 1 record"), std::string::npos) << rows.err;
  ASSERT_NE(summary.find("Customers: 90 of 91 rows read"), std::string::npos) << rows.err;
  const testing::CliRun run =
      testing::RunCli("dump --out " + Quote((dir.path / "out").string()) + " " + Quote(damaged), false);
  ASSERT_EQ(run.status, 1) << run.err;
  ASSERT_GE(run.err.size(), summary.size());
  EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary);
  EXPECT_EQ(FileText(dir.path / "out" / "Customers.csv"), rows.out);
}

// The dump of a file of every newer version is the same at every job count
// (the runs on worker threads hand on the rows in page order).
TEST(CliDumpFixturesTest, NewerFilesDumpTheSameAtEveryJobCount) {
  KELVARO_REQUIRE_CLI();
  const char* files[] = {"northwind-2012/Northwind.mdf", "mmabooks-2016/MMABooks.mdf", "webforums-2017/DULIEUWEB.mdf",
                         "resume-2019/ai_resume_builder_db.mdf", "educonnect-2025/EduConnectDatabase.mdf"};
  for (const char* relative : files) {
    SCOPED_TRACE(relative);
    const std::string file = testing::FixturePath(relative);
    if (file.empty()) continue;
    TempDir dir;
    std::vector<std::string> texts;
    for (const char* jobs : {"1", "2", "4"}) {
      const fs::path out = dir.path / (std::string("jobs") + jobs);
      const testing::CliRun run = testing::RunCli("dump --jobs " + std::string(jobs) + " --out " +
                                                  Quote(out.string()) + " " + Quote(file));
      ASSERT_EQ(run.status, 0) << run.err;
      std::string all;
      for (const Table& t : TablesOf(file)) all += t.name + "\n" + FileText(out / (t.name + ".csv"));
      texts.push_back(all);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    EXPECT_GT(texts[0].size(), 100u);
  }
}

// Readers share a file: several dumps of one file run at once, each writes
// every table, and a run does not wait for another.
TEST(CliDumpFixturesTest, SeveralReadersOfOneFileAtOnce) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(file, "northwind-2008-a/northwnd.mdf");
  TempDir dir;
  constexpr int kRuns = 4;
  std::string script;
  for (int k = 0; k < kRuns; ++k) {
    const std::string out = (dir.path / ("run" + std::to_string(k))).string();
    script += "( " + Quote(testing::CliPath()) + " dump --jobs 1 --out " + Quote(out) + " " + Quote(file) +
              " >/dev/null 2>/dev/null; echo $? >" + Quote(out + ".status") + " ) & ";
  }
  script += "wait";
  ASSERT_EQ(std::system(("bash -c " + Quote(script)).c_str()), 0);
  const std::string orders = FileText(dir.path / "run0" / "Orders.csv");
  EXPECT_GT(orders.size(), 10000u);
  for (int k = 0; k < kRuns; ++k) {
    const fs::path out = dir.path / ("run" + std::to_string(k));
    EXPECT_EQ(FileText(out.string() + ".status"), "0\n") << k;
    EXPECT_EQ(FileText(out / "Orders.csv"), orders) << k;
  }
}

}  // namespace
}  // namespace kelvaro
