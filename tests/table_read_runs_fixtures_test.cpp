// The whole-table read in runs on worker threads against the read on one
// thread, on the real files: the same csv bytes, totals, page-run state and
// damage report (entries, doubtful pages, summary) for every user table of
// several databases, with runs of a few pages so that even small tables
// give several runs; for damaged copies (records damaged, a page that
// checksums fail, a file cut short inside a table); and for a file big
// enough for several runs of the default size, built from a fixture by
// repeating a table's data pages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "common/number_forms.h"
#include "recovery/row_output.h"
#include "recovery/table_read_runs.h"
#include "support/core_records.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

// What one read gave.
struct ReadResult {
  std::string csv;
  TableReadTotals totals;
  int32_t failedPageIndex = -1;
  int32_t nextPageIndex = 0;
  int64_t rowCount = 0;
  std::vector<DamageEntry> entries;
  std::vector<DoubtfulPage> doubtful;
  std::string summary;
};

// Reads the table of `plan` on one thread (jobs 0) or in runs of
// `runPages` pages on `jobs` workers.
ReadResult Read(testing::CoreRecords& r, const TableReadPlan& plan, int jobs, size_t runPages) {
  ReadResult result;
  r.damage.Reset();
  r.run = PageRunState{};
  OutputBuffer memory(OutputBuffer::kInMemory);
  RowTextSink sink(RowFormat::kCsv, memory);
  sink.WriteHeader(plan.columns);
  const TableRowsContext context = r.RowsContext(&r.damage);
  if (jobs == 0) {
    result.totals = ReadTableRows(plan, PageRunOptions{}, context, sink, r.run);
  } else {
    result.totals = ReadTableRowsInRuns(
        plan, PageRunOptions{}, context, [&] { return std::make_unique<TextRunRows>(RowFormat::kCsv, sink); }, r.run,
        jobs, runPages);
  }
  result.csv = std::string(memory.pending());
  EXPECT_EQ(sink.rowsWritten(), result.totals.rows);
  result.failedPageIndex = r.run.failedPageIndex;
  result.nextPageIndex = r.run.NextPageIndex;
  result.rowCount = r.run.RowCount;
  result.entries = r.damage.entries();
  result.doubtful = r.damage.doubtfulPages();
  result.summary = DamageSummary(r.damage);
  return result;
}

void ExpectSame(const ReadResult& single, const ReadResult& runs, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(runs.csv, single.csv);
  EXPECT_EQ(runs.totals.rows, single.totals.rows);
  EXPECT_EQ(runs.totals.pages, single.totals.pages);
  EXPECT_EQ(runs.totals.pagesParsed, single.totals.pagesParsed);
  EXPECT_EQ(runs.totals.failedPages, single.totals.failedPages);
  EXPECT_EQ(runs.failedPageIndex, single.failedPageIndex);
  EXPECT_EQ(runs.nextPageIndex, single.nextPageIndex);
  EXPECT_EQ(runs.rowCount, single.rowCount);
  EXPECT_EQ(runs.summary, single.summary);
  ASSERT_EQ(runs.entries.size(), single.entries.size());
  for (size_t i = 0; i < single.entries.size(); ++i) {
    EXPECT_EQ(runs.entries[i].reason, single.entries[i].reason) << i;
    EXPECT_EQ(runs.entries[i].page, single.entries[i].page) << i;
    EXPECT_EQ(runs.entries[i].slot, single.entries[i].slot) << i;
    EXPECT_EQ(runs.entries[i].objectId, single.entries[i].objectId) << i;
  }
  ASSERT_EQ(runs.doubtful.size(), single.doubtful.size());
  for (size_t i = 0; i < single.doubtful.size(); ++i) {
    EXPECT_EQ(runs.doubtful[i].page, single.doubtful[i].page) << i;
    EXPECT_EQ(runs.doubtful[i].rows, single.doubtful[i].rows) << i;
  }
}

// Every user table of `path`, on one thread and in runs of 1, 3 and 256
// pages on 2 and 4 workers; returns the tables read.
int CompareAllTables(const std::string& path) {
  testing::CoreRecords r;
  const CatalogScanResult scan = r.ScanFixture(path);
  EXPECT_EQ(scan.status, CatalogScanStatus::kComplete) << path;
  if (scan.status != CatalogScanStatus::kComplete) return 0;
  r.shared.CatalogMode = false;
  std::vector<ObjectRow> tables;
  for (const ObjectRow& o : r.store.ObjectRows) {
    if (TrimControl(o.xtype) == "U") tables.push_back(o);
  }
  int read = 0;
  for (const ObjectRow& o : tables) {
    TableReadPlanRequest request;
    request.objectId = o.id;
    request.objectType = o.xtype;
    const TableReadPlan plan = PlanTableRead(request, r.shared.SqlVersion, r.store);
    if (plan.status != TablePlanStatus::kReady) continue;
    const ReadResult single = Read(r, plan, 0, 0);
    for (const int jobs : {2, 4}) {
      for (const size_t runPages : {size_t(1), size_t(3), kRunPages}) {
        ExpectSame(single, Read(r, plan, jobs, runPages),
                   path + " " + o.name + " jobs " + std::to_string(jobs) + " runs of " + std::to_string(runPages));
      }
    }
    ++read;
  }
  return read;
}

TEST(TableReadRunsFixturesTest, EveryTableOfSeveralDatabases) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  const char* files[] = {"northwind-2008-a/northwnd.mdf", "northwind-2005/NORTHWND.MDF", "pubs-2008/pubs.mdf",
                         "catalog-2000/catalog_Data.MDF", "aspnetdb-2005/aspnetdb.mdf"};
  int tables = 0;
  for (const char* relative : files) {
    const std::string path = testing::FixturePath(relative);
    if (path.empty()) {
      ADD_FAILURE() << relative << " missing from the fixtures folder";
      continue;
    }
    tables += CompareAllTables(path);
  }
  EXPECT_GT(tables, 40);
}

class TableReadRunsDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = testing::FixturePath("northwind-2008-a/northwnd.mdf");
    if (fixture_.empty()) GTEST_SKIP() << "fixture northwind-2008-a/northwnd.mdf not found";
    dir_ = fs::temp_directory_path() / ("kelvaro-runs-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    bytes_ = testing::ReadAll(fixture_);
    testing::CoreRecords r;
    ASSERT_EQ(r.ScanFixture(fixture_).status, CatalogScanStatus::kComplete);
    r.shared.CatalogMode = false;
    // The Orders pages, as the read lists them.
    TableReadPlanRequest request;
    request.objectId = FindObjectByName(r.store, r.shared.SqlVersion, "Orders")->id;
    request.objectType = "U";
    const TableReadPlan plan = PlanTableRead(request, r.shared.SqlVersion, r.store);
    Read(r, plan, 0, 0);
    pages_ = r.run.PageList;
    ASSERT_GE(pages_.size(), 10u);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = (dir_ / name).string();
    testing::WriteAll(path, bytes);
    return path;
  }

  std::string fixture_;
  fs::path dir_;
  std::vector<char> bytes_;
  std::vector<int32_t> pages_;
};

TEST_F(TableReadRunsDamageTest, DamagedCopiesGiveTheSameRowsAndDamage) {
  // Records damaged on three Orders pages, in different runs of 3 pages
  // (their checksums then fail too: doubtful pages).
  std::vector<char> damaged = bytes_;
  for (const size_t k : {size_t(1), size_t(5), size_t(9)}) {
    const size_t at = size_t(pages_[k]) * 8192;
    testing::PutU16(damaged, at + testing::U16At(damaged, at + 8190 - 4) + 2, 0xFFF0);  // slot 2: past the page
    testing::PutU16(damaged, at + 8190 - 6, 9000);                                       // slot 3: past 8190
  }
  EXPECT_GT(CompareAllTables(Write("damaged.mdf", damaged)), 10);

  // Cut short while mounted, inside the seventh Orders page: the read ends
  // there, in a run that is not the first, and the runs after it are
  // dropped.
  const std::string path = Write("cut.mdf", bytes_);
  testing::CoreRecords r;
  ASSERT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete);
  fs::resize_file(path, uintmax_t(pages_[6]) * 8192 + 4000);
  r.shared.CatalogMode = false;
  TableReadPlanRequest request;
  request.objectId = FindObjectByName(r.store, r.shared.SqlVersion, "Orders")->id;
  request.objectType = "U";
  const TableReadPlan plan = PlanTableRead(request, r.shared.SqlVersion, r.store);
  const ReadResult single = Read(r, plan, 0, 0);
  ASSERT_EQ(single.totals.failedPages, 1);
  EXPECT_EQ(single.failedPageIndex, 6);
  for (const int jobs : {1, 2, 4}) {
    for (const size_t runPages : {size_t(1), size_t(2), size_t(4), kRunPages}) {
      ExpectSame(single, Read(r, plan, jobs, runPages),
                 "cut, jobs " + std::to_string(jobs) + " runs of " + std::to_string(runPages));
    }
  }
}

TEST_F(TableReadRunsDamageTest, AFileOfManyRuns) {
  // The fixture followed by the Orders pages repeated: about 3000 pages,
  // a dozen runs of the default size.
  std::vector<char> big = bytes_;
  std::vector<char> block;
  for (const int32_t p : pages_) {
    block.insert(block.end(), bytes_.begin() + std::ptrdiff_t(size_t(p) * 8192),
                 bytes_.begin() + std::ptrdiff_t(size_t(p + 1) * 8192));
  }
  while (big.size() < bytes_.size() + size_t(3000) * 8192) big.insert(big.end(), block.begin(), block.end());
  const std::string path = Write("big.mdf", big);
  testing::CoreRecords r;
  ASSERT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete);
  r.shared.CatalogMode = false;
  TableReadPlanRequest request;
  request.objectId = FindObjectByName(r.store, r.shared.SqlVersion, "Orders")->id;
  request.objectType = "U";
  const TableReadPlan plan = PlanTableRead(request, r.shared.SqlVersion, r.store);
  const ReadResult single = Read(r, plan, 0, 0);
  ASSERT_GT(single.totals.pages, int32_t(8 * kRunPages));
  for (const int jobs : {1, 2, 4}) ExpectSame(single, Read(r, plan, jobs, kRunPages), "jobs " + std::to_string(jobs));
}

}  // namespace
}  // namespace kelvaro
