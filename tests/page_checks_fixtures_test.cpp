// The page checks on the real files: how many pages of each fixture verify,
// fail, hold or break their torn bits; the pages of northwind-2005 that break
// the torn-bits rule are free pages that were never written; and damaged
// copies (one byte of a Customers page, of a catalog page, one torn sector)
// read their rows by default, counted in kelvaro-cli's summary, and leave the
// page out with --skip-bad-pages. `info` prints the counts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "recovery/program_state.h"
#include "recovery/whole_table_read.h"
#include "storage/mount.h"
#include "storage/page_checks.h"
#include "support/file_bytes.h"
#include "support/cli_runner.h"
#include "support/fixtures.h"
#include "support/mounted_fixture.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::Quote;
using testing::ReadAll;
using testing::RunCli;
using testing::U16At;
using testing::WriteAll;

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST(PageChecksFixtures, CountsOfEachFixture) {
  struct Case {
    const char* file;
    PageCheckCounts expected;  // verified, failed, torn bits held, torn, neither
  };
  const Case cases[] = {
      {"northwind-2008-a/northwnd.mdf", {376, 0, 0, 0, 40}},
      {"pubs-2008/pubs.mdf", {224, 0, 0, 0, 64}},
      {"bookshop-2008r2/Bookshop.mdf", {171, 0, 0, 0, 213}},
      {"aspnetdb-2005/aspnetdb.mdf", {178, 0, 0, 0, 102}},
      {"catalog-2000/catalog_Data.MDF", {0, 0, 85, 0, 43}},
      {"catalog-2008/catalog_Data.MDF", {0, 0, 229, 0, 19}},
      // Five free pages that were never written happen to carry the
      // checksum flag; three of them the torn-bits flag as well.
      {"northwind-2005/NORTHWND.MDF", {0, 5, 388, 4, 35}},
  };
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KELVARO_REQUIRE_FIXTURE(path, c.file);
    const testing::MountedFixture fixture(path);
    ASSERT_TRUE(fixture.mounted());
    const PageCheckCounts counts = CountPageChecks(fixture.directory());
    EXPECT_EQ(counts.verified, c.expected.verified);
    EXPECT_EQ(counts.failed, c.expected.failed);
    EXPECT_EQ(counts.tornBitsHeld, c.expected.tornBitsHeld);
    EXPECT_EQ(counts.torn, c.expected.torn);
    EXPECT_EQ(counts.neither, c.expected.neither);
  }
}

// The torn-bits rule on every page that carries the flag, whatever else it
// carries: northwind-2005 breaks it on 7 of 395 pages, and those are free
// pages (the PFS says so) whose bytes were never written as pages: no header
// version 1, no page number of their own.
TEST(PageChecksFixtures, PagesBreakingTheTornBitsRuleWereNeverWritten) {
  struct Case {
    const char* file;
    int flagged;
    std::vector<int32_t> breaking;
  };
  const Case cases[] = {
      {"catalog-2000/catalog_Data.MDF", 85, {}},
      {"catalog-2008/catalog_Data.MDF", 229, {}},
      {"northwind-2005/NORTHWND.MDF", 395, {412, 424, 426, 427, 428, 429, 431}},
  };
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KELVARO_REQUIRE_FIXTURE(path, c.file);
    const std::vector<char> bytes = ReadAll(path);
    int flagged = 0;
    std::vector<int32_t> breaking;
    for (size_t at = 0; at + kPageSize <= bytes.size(); at += kPageSize) {
      const uint8_t* page = reinterpret_cast<const uint8_t*>(bytes.data() + at);
      if ((U16At(bytes, at + 4) & kTornBitsFlag) == 0) continue;
      ++flagged;
      if (!TornBitsHeld(page)) breaking.push_back(int32_t(at / kPageSize));
    }
    EXPECT_EQ(flagged, c.flagged);
    EXPECT_EQ(breaking, c.breaking);
    if (breaking.empty()) continue;

    FileSet files;
    MessageTables messages;
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    SharedValues shared;
    SqlVersion choice = SqlVersion::k2000;
    NullHost host;
    const MountRequest request{path, {}, true, SqlVersion::kUnknown};
    ASSERT_TRUE(testing::RetryWhileLocked([&] { return MountFileSet(request, files, choice, shared, messages, host); }));
    for (int32_t page : breaking) {
      const PageDirectoryEntry& e = files.directory[size_t(page)];
      EXPECT_EQ(e.allocated, 0) << page;
      EXPECT_TRUE(e.headerVersion != 1 && e.pageid != page) << page;
      EXPECT_TRUE(IsBadPageCheck(e.check)) << page;
    }
  }
}

// The data pages of `table` in a copy (catalog scan and read plan), in
// reading order.
std::vector<int32_t> TablePages(const std::string& path, const std::string& table) {
  ProgramState state;
  BuildEnglishTable(state.tables);
  SelectLanguage(state.tables, 1);
  NullHost host;
  CatalogScanRequest request;
  request.primaryPath = path;
  const CatalogScanContext scan{state.files, state.versionChoice, state.shared, state.store, state.columns,
                                state.shape, state.run,          state.skip,   state.tables, state.text,
                                state.trace, host};
  if (CatalogScan(request, scan).status != CatalogScanStatus::kComplete) return {};
  const auto found = FindObjectByName(state.store, state.shared.SqlVersion, table);
  if (!found.has_value()) return {};
  TableReadPlanRequest planRequest;
  planRequest.objectId = found->id;
  planRequest.objectType = "U";
  const TableReadPlan plan = PlanTableRead(planRequest, state.shared.SqlVersion, state.store);
  std::vector<int32_t> pages;
  for (const TableReadUnit& unit : plan.units) {
    const std::vector<int32_t> unitPages =
        SelectAllocUnitPages(state.files.directory, state.shared.SqlVersion, false, unit.objectPart,
                             unit.indexPart, false);
    pages.insert(pages.end(), unitPages.begin(), unitPages.end());
  }
  return pages;
}

class DamagedCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    KELVARO_REQUIRE_CLI();
    dir_ = fs::temp_directory_path() / ("kelvaro-page-checks-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // A writable copy of a fixture in the temporary folder.
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string copy = (dir_ / name).string();
    fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    return copy;
  }
  fs::path dir_;
};

TEST_F(DamagedCopies, OneByteOfACustomersPageFailsItsChecksum) {
  KELVARO_REQUIRE_FIXTURE(fixture, "northwind-2008-a/northwnd.mdf");
  const std::string clean = Copy(fixture, "clean.mdf");
  const std::vector<int32_t> pages = TablePages(clean, "Customers");
  ASSERT_GE(pages.size(), 2u);
  const CliRun cleanRows = RunCli("rows --table Customers " + Quote(clean));
  ASSERT_EQ(cleanRows.status, 0);
  ASSERT_EQ(Lines(cleanRows.out), 92);

  // One byte of the first Customers page's free space: the rows stay as
  // they were, the checksum fails.
  const int32_t page = pages.front();
  std::vector<char> bytes = ReadAll(clean);
  const size_t at = size_t(page) * kPageSize;
  const int slots = U16At(bytes, at + 22);
  const size_t freeSpace = U16At(bytes, at + 30);
  ASSERT_LT(freeSpace + 10, size_t(kPageSize - 2 * slots));
  bytes[at + freeSpace + 5] ^= 0x10;
  const std::string damaged = (dir_ / "damaged.mdf").string();
  WriteAll(damaged, bytes);
  const std::string p = std::to_string(page);
  const std::string n = std::to_string(slots);

  const CliRun info = RunCli("info " + Quote(damaged));
  ASSERT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\npage checks: 375 verified, 1 failed, 40 without checksum or torn bits\n"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("\npages failing checks: " + p + "\n"), std::string::npos) << info.out;

  // By default the page's rows are read, and counted.
  const CliRun read = RunCli("--verbose rows --table Customers " + Quote(damaged));
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.out, cleanRows.out);
  EXPECT_EQ(read.err, "91 rows from 3 of 3 pages\nkelvaro-cli: " + n + " rows from 1 page whose checksum fails\n  page " +
                          p + ": checksum fails, " + n + " rows read (header object id 36)\n");

  // --skip-bad-pages leaves them out: the clean output without the page's
  // rows, and the rows the catalog keeps but the read left out are told
  // (status 1).
  const CliRun skipped = RunCli("rows --table Customers --skip-bad-pages " + Quote(damaged), false);
  ASSERT_EQ(skipped.status, 1);
  EXPECT_EQ(Lines(skipped.out), 92 - slots);
  std::istringstream lines(skipped.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(cleanRows.out.find(line + "\n"), std::string::npos) << line;
  }
  EXPECT_EQ(skipped.err, std::to_string(91 - slots) + " rows from 3 of 3 pages\nkelvaro-cli: skipped 1 page: 1 page "
                                                      "whose checksum fails; Customers: " +
                             std::to_string(91 - slots) + " of 91 rows read\n");

  // The other commands read no data page: nothing to report.
  const CliRun script = RunCli("script --table Customers --skip-bad-pages " + Quote(damaged));
  ASSERT_EQ(script.status, 0);
  EXPECT_EQ(script.err, "");
}

TEST_F(DamagedCopies, ACatalogPageIsLeftOutOfTheScanWhenAsked) {
  KELVARO_REQUIRE_FIXTURE(fixture, "northwind-2008-a/northwnd.mdf");
  const std::string clean = Copy(fixture, "clean.mdf");
  const CliRun cleanTables = RunCli("tables --all " + Quote(clean));
  ASSERT_EQ(cleanTables.status, 0);

  // The first page of the object table (object part 34 under 2008).
  int32_t page = -1;
  {
    const testing::MountedFixture mounted(clean);
    ASSERT_TRUE(mounted.mounted());
    const std::vector<int32_t> pages =
        SelectAllocUnitPages(mounted.directory(), SqlVersion::k2008, true, 34, 1, false);
    ASSERT_FALSE(pages.empty());
    page = pages.front();
  }
  std::vector<char> bytes = ReadAll(clean);
  const size_t at = size_t(page) * kPageSize;
  const int slots = U16At(bytes, at + 22);
  bytes[at + U16At(bytes, at + 30) + 3] ^= 0x01;
  const std::string damaged = (dir_ / "catalog.mdf").string();
  WriteAll(damaged, bytes);

  const CliRun read = RunCli("tables --all " + Quote(damaged));
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.out, cleanTables.out);
  EXPECT_EQ(read.err, "kelvaro-cli: " + std::to_string(slots) + " rows from 1 page whose checksum fails\n");

  const CliRun skipped = RunCli("tables --all --skip-bad-pages " + Quote(damaged));
  ASSERT_EQ(skipped.status, 0);
  EXPECT_LT(Lines(skipped.out), Lines(cleanTables.out));
  EXPECT_EQ(skipped.err, "kelvaro-cli: skipped 1 page: 1 page whose checksum fails\n");
}

TEST_F(DamagedCopies, ATornSectorInATablePage) {
  KELVARO_REQUIRE_FIXTURE(fixture, "catalog-2008/catalog_Data.MDF");
  const std::string clean = Copy(fixture, "clean.mdf");
  const std::vector<int32_t> pages = TablePages(clean, "Track");
  ASSERT_FALSE(pages.empty());
  const CliRun cleanRows = RunCli("rows --table Track " + Quote(clean));
  ASSERT_EQ(cleanRows.status, 0);

  // Sector 5 of the first Track page ends in the other mark: a sector of an
  // older write. Its data bits come back from the header when read.
  const int32_t page = pages.front();
  std::vector<char> bytes = ReadAll(clean);
  const size_t at = size_t(page) * kPageSize;
  ASSERT_NE(U16At(bytes, at + 4) & kTornBitsFlag, 0);
  bytes[at + 512 * 5 + 511] ^= 0x03;
  const std::string torn = (dir_ / "torn.mdf").string();
  WriteAll(torn, bytes);

  const CliRun info = RunCli("info " + Quote(torn));
  EXPECT_NE(info.out.find("\ntorn-page bits: 228 held, 1 torn\n"), std::string::npos) << info.out;

  const CliRun read = RunCli("rows --table Track " + Quote(torn));
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.out, cleanRows.out);
  const std::string n = std::to_string(U16At(bytes, at + 22));
  EXPECT_NE(read.err.find("\nkelvaro-cli: " + n + " rows from 1 torn page\n"), std::string::npos) << read.err;

  const CliRun skipped = RunCli("rows --table Track --skip-bad-pages " + Quote(torn), false);
  ASSERT_EQ(skipped.status, 1);
  EXPECT_LT(Lines(skipped.out), Lines(cleanRows.out));
  EXPECT_NE(skipped.err.find("\nkelvaro-cli: skipped 1 page: 1 torn page; Track: "), std::string::npos) << skipped.err;
  EXPECT_NE(skipped.err.find(" rows read\n"), std::string::npos) << skipped.err;
}

}  // namespace
}  // namespace kelvaro
