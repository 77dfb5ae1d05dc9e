// The deleted-row search in runs on worker threads against the search on
// one thread, on the real tables that hold deleted rows: the same rows and
// places in the same order, header list, mode, totals, page-run state,
// damage report, trace lines and host prompts, with runs of one to three
// pages so that every small table crosses run borders; for damaged copies
// (slot entries out of range, a file cut short inside the table's pages);
// and `kelvaro-cli deleted --jobs N` on the same tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "common/number_forms.h"
#include "recovery/deleted_rows.h"
#include "recovery/deleted_rows_runs.h"
#include "recovery/row_output.h"
#include "support/cli_runner.h"
#include "support/core_records.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::RunCli;

// A table searched: the tables known to hold deleted rows (one to three
// pages each), and one of 20 pages that holds none, for many runs.
struct DeletedCase {
  const char* folder;
  const char* filePrefix;  // the file of the folder whose name starts so
  const char* table;
  bool holdsDeleted;
};

const DeletedCase kCases[] = {
    {"aspnetdb-2008-series", "ASPNETDB.v3", "EventPlacesToMeet", true},
    {"aspnetdb-2008-series", "ASPNETDB.v3", "EventOrganizations", true},
    {"catalog-2000", "catalog_Data", "Genre", true},
    {"catalog-2000", "catalog_Data", "Label", true},
    {"northwind-2008-a", "northwnd.mdf", "Orders", false},
};

std::string CaseFile(const DeletedCase& c) {
  const std::string dir = testing::FixturePath(c.folder);
  if (dir.empty()) return {};
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(c.filePrefix, 0) == 0) return entry.path().string();
  }
  return {};
}

// The trace lines without their time stamps.
std::vector<std::string> TraceMessages(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t stamp = line.find('\r');
    lines.push_back(stamp == std::string::npos ? line : line.substr(stamp + 1));
    at = end + 2;
  }
  return lines;
}

// What one search gave.
struct SearchResult {
  std::string csv;
  std::string places;  // "page:offset:place" per row, in the order told
  DeletedTableTotals totals;
  std::vector<RecordHeaderList::Header> headers;
  DeletedScanMode mode = DeletedScanMode::kCollectHeaders;
  PageRunState run;
  std::vector<DamageEntry> entries;
  std::string summary;
  std::vector<std::string> trace;
  std::vector<std::string> shown;
  std::vector<std::string> questions;
};

// Searches on one thread (jobs 0) or in runs of `runPages` on `jobs` workers.
SearchResult Search(testing::CoreRecords& r, const TableReadPlan& plan, std::optional<DeletedScanMode> forced,
                    int jobs, size_t runPages) {
  SearchResult result;
  r.damage.Reset();
  r.run = PageRunState{};
  r.host.Clear();
  const size_t traceBefore = r.TraceText().size();
  OutputBuffer memory(OutputBuffer::kInMemory);
  RowTextSink sink(RowFormat::kCsv, memory);
  DeletedScanState state;
  auto note = [&](const DeletedRowLocation& where) {
    result.places += std::to_string(where.page) + ":" + std::to_string(where.offset) + ":" +
                     std::string(DeletedRowPlaceText(where.place)) + "\n";
  };
  const TableRowsContext context = r.RowsContext(&r.damage);
  if (jobs == 0) {
    result.totals = ReadDeletedTableRows(plan, context, sink, state, r.run, forced, note);
  } else {
    result.totals = ReadDeletedTableRowsInRuns(plan, context, sink, state, r.run, forced, note, jobs, runPages);
  }
  result.csv = std::string(memory.pending());
  result.headers = state.Headers.entries();
  result.mode = state.Mode;
  result.run = r.run;
  result.entries = r.damage.entries();
  result.summary = DamageSummary(r.damage);
  result.trace = TraceMessages(r.TraceText().substr(traceBefore));
  result.shown = r.host.shown;
  result.questions = r.host.questions;
  return result;
}

void ExpectSame(const SearchResult& single, const SearchResult& runs, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(runs.csv, single.csv);
  EXPECT_EQ(runs.places, single.places);
  EXPECT_EQ(runs.totals.rows, single.totals.rows);
  EXPECT_EQ(runs.totals.ghostRows, single.totals.ghostRows);
  EXPECT_EQ(runs.totals.freeRows, single.totals.freeRows);
  EXPECT_EQ(runs.totals.pages, single.totals.pages);
  EXPECT_EQ(runs.totals.failedPages, single.totals.failedPages);
  EXPECT_EQ(runs.totals.mode, single.totals.mode);
  EXPECT_EQ(runs.totals.headers, single.totals.headers);
  EXPECT_EQ(runs.headers, single.headers);
  EXPECT_EQ(runs.mode, single.mode);
  EXPECT_EQ(runs.run.PageList, single.run.PageList);
  EXPECT_EQ(runs.run.NextPageIndex, single.run.NextPageIndex);
  EXPECT_EQ(runs.run.pagesParsed, single.run.pagesParsed);
  EXPECT_EQ(runs.run.failedPageIndex, single.run.failedPageIndex);
  EXPECT_EQ(runs.run.MorePages, single.run.MorePages);
  EXPECT_EQ(runs.summary, single.summary);
  ASSERT_EQ(runs.entries.size(), single.entries.size());
  for (size_t i = 0; i < single.entries.size(); ++i) {
    EXPECT_EQ(runs.entries[i].reason, single.entries[i].reason) << i;
    EXPECT_EQ(runs.entries[i].page, single.entries[i].page) << i;
    EXPECT_EQ(runs.entries[i].slot, single.entries[i].slot) << i;
    EXPECT_EQ(runs.entries[i].objectId, single.entries[i].objectId) << i;
  }
  EXPECT_EQ(runs.trace, single.trace);
  EXPECT_EQ(runs.shown, single.shown);
  EXPECT_EQ(runs.questions, single.questions);
}

TableReadPlan PlanOf(testing::CoreRecords& r, const std::string& table) {
  TableReadPlanRequest request;
  const std::optional<ObjectMatch> object = FindObjectByName(r.store, r.shared.SqlVersion, table);
  if (!object.has_value()) return {};
  request.objectId = object->id;
  request.objectType = object->type;
  return PlanTableRead(request, r.shared.SqlVersion, r.store);
}

// One thread against runs of 1, 2 and 3 pages on 1, 2 and 4 workers, in the
// default mode (the question answered by the host) and the two others.
// Returns the deleted rows the one-thread search found in the default mode.
int64_t CompareSearches(testing::CoreRecords& r, const TableReadPlan& plan, const std::string& what) {
  int64_t found = 0;
  const std::optional<DeletedScanMode> modes[] = {std::nullopt, DeletedScanMode::kEasy, DeletedScanMode::kSignature};
  for (const std::optional<DeletedScanMode>& forced : modes) {
    const SearchResult single = Search(r, plan, forced, 0, 0);
    if (!forced.has_value()) found = single.totals.rows;
    for (const int jobs : {1, 2, 4}) {
      for (const size_t runPages : {size_t(1), size_t(2), size_t(3)}) {
        ExpectSame(single, Search(r, plan, forced, jobs, runPages),
                   what + " mode " + std::to_string(forced.has_value() ? int(*forced) : 0) + " jobs " +
                       std::to_string(jobs) + " runs of " + std::to_string(runPages));
      }
    }
  }
  return found;
}

// Every user table of `path`; returns the deleted rows found per table.
std::map<std::string, int64_t> CompareAllTables(const std::string& path) {
  std::map<std::string, int64_t> found;
  testing::CoreRecords r;
  EXPECT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete) << path;
  r.shared.CatalogMode = false;
  std::vector<ObjectRow> tables;
  for (const ObjectRow& o : r.store.ObjectRows) {
    if (TrimControl(o.xtype) == "U") tables.push_back(o);
  }
  for (const ObjectRow& o : tables) {
    TableReadPlanRequest request;
    request.objectId = o.id;
    request.objectType = o.xtype;
    const TableReadPlan plan = PlanTableRead(request, r.shared.SqlVersion, r.store);
    if (plan.status != TablePlanStatus::kReady) continue;
    found[o.name] = CompareSearches(r, plan, path + " " + o.name);
  }
  return found;
}

TEST(DeletedRowsRunsFixturesTest, EveryTableOfTheFilesWithDeletedRowsInEveryMode) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  std::map<std::string, std::map<std::string, int64_t>> files;  // path: table: rows found
  for (const DeletedCase& c : kCases) {
    const std::string path = CaseFile(c);
    if (path.empty()) {
      ADD_FAILURE() << c.folder << "/" << c.filePrefix << " missing from the fixtures folder";
      continue;
    }
    if (files.count(path) == 0) files[path] = CompareAllTables(path);
    ASSERT_EQ(files[path].count(c.table), 1u) << c.table;
    if (c.holdsDeleted) {
      EXPECT_GT(files[path][c.table], 0) << c.table;
    }
  }
}

class DeletedRowsRunsDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelvaro-deleted-runs-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = (dir_ / name).string();
    testing::WriteAll(path, bytes);
    return path;
  }
  // The pages a deleted-row search of `table` of `path` goes over.
  static std::vector<int32_t> SearchedPages(const std::string& path, const std::string& table) {
    testing::CoreRecords r;
    EXPECT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete);
    r.shared.CatalogMode = false;
    const TableReadPlan plan = PlanOf(r, table);
    EXPECT_FALSE(plan.units.empty());
    if (plan.units.empty()) return {};
    return SelectDeletedRowPages(r.files.directory, r.shared.SqlVersion, plan.units[0].objectPart,
                                 plan.units[0].indexPart);
  }

  fs::path dir_;
};

TEST_F(DeletedRowsRunsDamageTest, DamagedSlotsAndACutFileGiveTheSameRowsAndDamage) {
  const std::string fixture = CaseFile(kCases[3]);
  if (fixture.empty()) GTEST_SKIP() << "fixture catalog-2000 not found";
  const std::vector<char> bytes = testing::ReadAll(fixture);
  const std::vector<int32_t> pages = SearchedPages(fixture, "Label");
  ASSERT_EQ(pages.size(), 3u);
  // Slot entries out of range on Label's first two pages (one inside the
  // page header, one past the slot array): the search refuses them (damage)
  // and looks at the free space around them.
  std::vector<char> damaged = bytes;
  testing::PutU16(damaged, size_t(pages[0]) * 8192 + 8190 - 2, 40);
  testing::PutU16(damaged, size_t(pages[1]) * 8192 + 8190, 9000);
  const std::string damagedPath = Write("damaged.mdf", damaged);
  EXPECT_GT(CompareAllTables(damagedPath)["Label"], 0);

  // Cut short while mounted, inside the middle page of the search: the
  // first pass ends there (in the second run of runs of 1) and no second
  // pass is made.
  const std::string cutPath = Write("cut.mdf", bytes);
  testing::CoreRecords r;
  ASSERT_EQ(r.ScanFixture(cutPath).status, CatalogScanStatus::kComplete);
  const size_t middle = pages.size() / 2;
  fs::resize_file(cutPath, uintmax_t(pages[middle]) * 8192 + 4000);
  r.shared.CatalogMode = false;
  const TableReadPlan plan = PlanOf(r, "Label");
  const SearchResult single = Search(r, plan, std::nullopt, 0, 0);
  ASSERT_EQ(single.totals.failedPages, 1);
  EXPECT_EQ(single.run.failedPageIndex, int32_t(middle));
  for (const int jobs : {1, 2, 4}) {
    for (const size_t runPages : {size_t(1), size_t(2), kRunPages}) {
      ExpectSame(single, Search(r, plan, std::nullopt, jobs, runPages),
                 "cut, jobs " + std::to_string(jobs) + " runs of " + std::to_string(runPages));
    }
  }

  // The command line on the damaged copy: the same output, summary and
  // exit status at 2 jobs as at 1.
  if (!testing::CliBuilt()) return;
  const testing::CliRun one = RunCli("deleted --with-location --jobs 1 --table Label " + Quote(damagedPath));
  const testing::CliRun two = RunCli("deleted --with-location --jobs 2 --table Label " + Quote(damagedPath));
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(two.err, one.err);
  EXPECT_EQ(two.status, one.status);
  EXPECT_NE(one.err.find("skipped"), std::string::npos) << one.err;
}

TEST_F(DeletedRowsRunsDamageTest, AHeaderFirstSeenOnALaterPageJoinsTheList) {
  const std::string fixture = testing::FixturePath("northwind-2008-a/northwnd.mdf");
  if (fixture.empty()) GTEST_SKIP() << "fixture northwind-2008-a not found";
  std::vector<char> bytes = testing::ReadAll(fixture);
  const std::vector<int32_t> pages = SearchedPages(fixture, "Orders");
  ASSERT_GE(pages.size(), 12u);
  // The first record of the eleventh Orders page with another status byte
  // B: a header no earlier page holds (the page's checksum then fails: it is
  // read as a doubtful page).
  const size_t at = size_t(pages[10]) * 8192;
  const size_t record = testing::U16At(bytes, at + 8190);
  ASSERT_GE(record, 96u);
  ASSERT_LT(record, 8000u);
  bytes[at + record + 1] = char(0x5A);
  CompareAllTables(Write("late-header.mdf", bytes));
}

TEST(DeletedRowsRunsCliTest, TheSameOutputAtEveryJobCount) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const DeletedCase& c : kCases) {
    const std::string path = CaseFile(c);
    if (path.empty()) continue;
    for (const char* options : {"", " --with-location --format tsv"}) {
      const std::string command = std::string("deleted --table ") + c.table + options;
      const testing::CliRun one = RunCli(command + " --jobs 1 " + Quote(path));
      ASSERT_EQ(one.status, 0) << one.err;
      for (const char* jobs : {" --jobs 2 ", " --jobs 4 "}) {
        const testing::CliRun runs = RunCli(command + jobs + Quote(path));
        EXPECT_EQ(runs.out, one.out) << command << jobs;
        EXPECT_EQ(runs.err, one.err) << command << jobs;
        EXPECT_EQ(runs.status, one.status) << command << jobs;
      }
    }
  }
}

}  // namespace
}  // namespace kelvaro
