// Deleted rows of the real files: rows deleted between two versions of a
// database are found in the later one's free space, a database that only
// ever gained rows gives none, and the command's question and continuation.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "recovery/deleted_rows.h"
#include "support/cli_runner.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;
using testing::RunCli;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The data lines (header dropped) of a csv output.
std::multiset<std::string> DataLines(const std::string& out) {
  std::vector<std::string> lines = Lines(out);
  if (!lines.empty()) lines.erase(lines.begin());
  return {lines.begin(), lines.end()};
}

std::string SeriesFile(const std::string& folder, const std::string& prefix) {
  const std::string dir = testing::FixturePath(folder);
  if (dir.empty()) return {};
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) return entry.path().string();
  }
  return {};
}

TEST(DeletedRowsFixtures, RowsDeletedBetweenTwoVersionsLieInTheLaterOnesFreeSpace) {
  KELVARO_REQUIRE_CLI();
  const std::string v2 = SeriesFile("aspnetdb-2008-series", "ASPNETDB.v2");
  const std::string v3 = SeriesFile("aspnetdb-2008-series", "ASPNETDB.v3");
  if (v2.empty() || v3.empty()) GTEST_SKIP() << "aspnetdb-2008-series not found";
  for (const std::string table : {"EventPlacesToMeet", "EventOrganizations"}) {
    const std::multiset<std::string> before = DataLines(RunCli("rows --table " + table + " " + Quote(v2)).out);
    const std::multiset<std::string> after = DataLines(RunCli("rows --table " + table + " " + Quote(v3)).out);
    std::vector<std::string> removed;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    ASSERT_FALSE(removed.empty()) << table;
    const testing::CliRun deleted = RunCli("deleted --table " + table + " " + Quote(v3));
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    const std::multiset<std::string> found = DataLines(deleted.out);
    // A row may lie there more than once (EventOrganizations keeps two copies
    // of one), each copy where the page kept it.
    for (const std::string& row : removed) EXPECT_GE(found.count(row), 1u) << table << ": " << row;
    // v2 had deleted nothing yet from these tables.
    EXPECT_TRUE(DataLines(RunCli("deleted --table " + table + " " + Quote(v2)).out).empty()) << table;
  }
  // Where: the three columns of --with-location in front of each row.
  const testing::CliRun located = RunCli("deleted --with-location --table EventPlacesToMeet " + Quote(v3));
  const std::vector<std::string> lines = Lines(located.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("page,offset,found,ID,", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "198,1389,free,29,28,Place28.1,Address 28.1,Description 28.1");
}

TEST(DeletedRowsFixtures, ADatabaseThatOnlyGainedRowsGivesNoneInAnyMode) {
  KELVARO_REQUIRE_CLI();
  const std::string dir = testing::FixturePath("renthouse-2005-series");
  if (dir.empty()) GTEST_SKIP() << "renthouse-2005-series not found";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".mdf") continue;
    for (const std::string table : {"Renter", "RentRecord"}) {
      for (const std::string mode : {"restricted", "easy", "signature"}) {
        const testing::CliRun run =
            RunCli("deleted --mode " + mode + " --table " + table + " " + Quote(entry.path().string()));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(DataLines(run.out).empty()) << entry.path().filename() << " " << table << " " << mode;
      }
    }
  }
}

TEST(DeletedRowsFixtures, TheCatalogTestDataLingersInFreeSpaceAndOnUnallocatedPages) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  const testing::CliRun genre = RunCli("deleted --table Genre " + Quote(path));
  ASSERT_EQ(genre.status, 0) << genre.err;
  EXPECT_GT(DataLines(genre.out).count("4717,Deleted Genre"), 0u);
  // Label's pages that the allocation map no longer holds still give rows.
  const testing::CliRun label = RunCli("deleted --with-location --table Label " + Quote(path));
  int unallocated = 0;
  int free = 0;
  for (const std::string& line : Lines(label.out)) {
    if (line.find(",unallocated,") != std::string::npos) ++unallocated;
    if (line.find(",free,") != std::string::npos) ++free;
  }
  EXPECT_GT(unallocated, 0);
  EXPECT_GT(free, 0);
}

TEST(DeletedRowsFixtures, UpgradedTablePagesAreSearchedAndTornBitsAreNoGhosts) {
  // Orders of northwind-2005 was upgraded from 2000: its pages carry index
  // id 0 under an allocation unit with index part 1. Read without their
  // torn bits restored, slot 0 of six of them points into the middle of a
  // record whose byte reads as a ghost's status (the low bits of the page's
  // last byte are the torn-bits mark); restored, every slot is a live
  // record.
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2005/NORTHWND.MDF");
  const testing::CliRun run = RunCli("deleted --with-location --table Orders " + Quote(path));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("from 20 pages"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(",ghost,"), std::string::npos);
}

TEST(DeletedRowsFixtures, TheCommandAsksForTheSearchModeAndContinuesWithTheNextRows) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  testing::CoreRecords r;
  ASSERT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete);
  const ObjectRow* label = nullptr;
  for (const ObjectRow& row : r.store.ObjectRows) {
    if (row.name == "Label") label = &row;
  }
  ASSERT_NE(label, nullptr);
  testing::CollectingSink grid;
  DeletedScanState state;
  DeletedRowsRequest request;
  request.objectType = "U";
  request.objectId = label->id;
  r.host.yesNoAnswer = false;  // NO: easy
  const DeletedRowsResult result = LoadDeletedRows(request, r.ReadContext(grid, &r.damage), state);
  EXPECT_EQ(result.outcome, TableDataOutcome::kRead);
  ASSERT_EQ(r.host.questions.size(), 1u);
  EXPECT_EQ(r.host.questions[0], "search mode|click YES to choose restricted mode, click NO to choose easy mode");
  EXPECT_EQ(state.Mode, DeletedScanMode::kEasy);
  EXPECT_FALSE(state.SearchModeAnswer);
  EXPECT_EQ(r.shared.RecoveryMode, GridContent::kDeletedRows);
  EXPECT_EQ(r.shared.CommandContext, CommandKind::kDeletedRows);
  EXPECT_EQ(result.rowCount, grid.DataRowCount());
  EXPECT_GT(result.rowCount, 0);
  // The next-rows command goes on with the same parser and mode: nothing is
  // left after a table this small, and nothing is asked again.
  DeletedScanContext scan{r.files, r.columns, r.shape, r.shared, r.trace, r.text, r.messages, r.host, grid,
                          &r.damage, {}};
  DeletedPageReader reader(scan, state, r.run.PageList);
  const NextRowsResult next = NextRowsPage(0, r.ReadContext(grid, &r.damage), std::ref(reader));
  EXPECT_FALSE(next.morePages);
  EXPECT_EQ(r.host.questions.size(), 1u);
}

}  // namespace
}  // namespace kelvaro
