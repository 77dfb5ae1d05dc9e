// Damage on a real file is reported: a copy of northwind-2008-a with three
// records of a Customers data page damaged (a record length past the page,
// a slot entry past 8190, a record turned into an index record) reads the
// other rows and names each of the three slots with its reason, in the core's
// report and on kelvaro-cli's stderr (summary line; --verbose lists them),
// with exit status 0. A copy cut short inside the last Customers page
// reports that page as not read in full. The undamaged file reports nothing.
// Bytes changed on a page break its checksum: the rows still read from the
// page are counted in the summary as well, and the page is listed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "recovery/whole_table_read.h"
#include "support/file_bytes.h"
#include "support/cli_runner.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::PutU16;
using testing::ReadAll;
using testing::U16At;
using testing::WriteAll;

namespace fs = std::filesystem;

// A scan of `path` and a whole-table read of `table`, both reporting into
// the state's damage report. The files stay mounted until it is destroyed.
struct TableRead {
  testing::CoreRecords state;
  CatalogScanStatus status = CatalogScanStatus::kMountFailed;
  TableReadPlan plan;
  TableReadTotals totals;
  int64_t rows = 0;

  TableRead(const std::string& path, const std::string& table, bool read = true) {
    CatalogScanRequest request;
    request.primaryPath = path;
    status = CatalogScan(request, state.ScanContext(nullptr, &state.damage)).status;
    if (status != CatalogScanStatus::kComplete) return;
    TableReadPlanRequest planRequest;
    planRequest.objectId = FindObjectByName(state.store, state.shared.SqlVersion, table)->id;
    planRequest.objectType = "U";
    plan = PlanTableRead(planRequest, state.shared.SqlVersion, state.store);
    if (read) Read();
  }
  void Read() {
    testing::CollectingSink sink(testing::CollectingSink::Keep::kCounts);
    totals = ReadTableRows(plan, PageRunOptions{}, state.RowsContext(&state.damage), sink, state.run);
    rows = sink.gridRows;
  }
};


class DamageReportFixturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = testing::FixturePath("northwind-2008-a/northwnd.mdf");
    if (fixture_.empty()) return;
    dir_ = fs::temp_directory_path() / ("kelvaro-damage-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The fixture itself is mounted by other test programs too: read a copy.
    clean_ = (dir_ / "clean.mdf").string();
    fs::copy_file(fixture_, clean_);
    const TableRead read(clean_, "Customers");
    ASSERT_EQ(read.status, CatalogScanStatus::kComplete);
    customerPages_ = read.state.run.PageList;
    cleanRows_ = read.rows;
    cleanEmpty_ = read.state.damage.empty();
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  void SetUp() override {
    if (fixture_.empty()) GTEST_SKIP() << "fixture northwind-2008-a/northwnd.mdf not found";
    ASSERT_GE(customerPages_.size(), 2u);
  }

  static std::string fixture_;
  static fs::path dir_;
  static std::string clean_;
  static std::vector<int32_t> customerPages_;
  static int64_t cleanRows_;
  static bool cleanEmpty_;
};
std::string DamageReportFixturesTest::fixture_;
fs::path DamageReportFixturesTest::dir_;
std::string DamageReportFixturesTest::clean_;
std::vector<int32_t> DamageReportFixturesTest::customerPages_;
int64_t DamageReportFixturesTest::cleanRows_ = 0;
bool DamageReportFixturesTest::cleanEmpty_ = false;

TEST_F(DamageReportFixturesTest, DamagedRecordsAreNamedByPageSlotAndReason) {
  EXPECT_TRUE(cleanEmpty_) << "the undamaged file reports nothing";
  EXPECT_EQ(cleanRows_, 91);
  testing::CliRun run = testing::RunCli("--verbose rows --table Customers " + testing::Quote(clean_));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "91 rows from 3 of 3 pages\n");

  // Three records of the second Customers page.
  const int32_t page = customerPages_[1];
  std::vector<char> bytes = ReadAll(clean_);
  const size_t at = size_t(page) * 8192;
  auto slotEntry = [&](int k) { return at + 8190 - 2 * size_t(k); };
  PutU16(bytes, at + U16At(bytes, slotEntry(4)) + 2, 0xFFF0);  // slot 4: M past the page
  PutU16(bytes, slotEntry(7), 9000);                            // slot 7: entry past 8190
  const size_t status = at + U16At(bytes, slotEntry(11));       // slot 11: kind 3, an index record
  bytes[status] = char((uint8_t(bytes[status]) & ~0x0E) | (3 << 1));
  const std::string damaged = (dir_ / "damaged.mdf").string();
  WriteAll(damaged, bytes);
  // The other records of the page are read, from a page whose checksum fails.
  const int64_t pageRows = int64_t(U16At(bytes, at + 22)) - 3;
  const std::string doubtful = std::to_string(pageRows) + " rows from 1 page whose checksum fails";

  int32_t unit = 0;
  {
    const TableRead read(damaged, "Customers");
    ASSERT_EQ(read.status, CatalogScanStatus::kComplete);
    EXPECT_EQ(read.rows, cleanRows_ - 3);
    EXPECT_EQ(read.totals.failedPages, 0);
    const DamageReport& damage = read.state.damage;
    ASSERT_EQ(damage.entries().size(), 3u);
    unit = read.plan.units.front().objectPart;
    const DamageEntry expected[] = {{DamageReason::kBadRecordBounds, page, 4, unit},
                                    {DamageReason::kUnusableSlot, page, 7, unit},
                                    {DamageReason::kNotDataRecord, page, 11, unit}};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(damage.entries()[i].reason, expected[i].reason);
      EXPECT_EQ(damage.entries()[i].page, expected[i].page);
      EXPECT_EQ(damage.entries()[i].slot, expected[i].slot);
      EXPECT_EQ(damage.entries()[i].objectId, expected[i].objectId);
    }
    ASSERT_EQ(damage.doubtfulPages().size(), 1u);
    EXPECT_EQ(damage.doubtfulPages()[0].page, page);
    EXPECT_EQ(damage.doubtfulPages()[0].rows, pageRows);
  }
  const std::string summary =
      "skipped 3 records on 1 page: 1 unusable slot entry, 1 bad record bounds, 1 not a data record; " + doubtful;

  // kelvaro-cli: the summary last on stderr, the entries with --verbose
  // (before or after the command's name); the three rows the catalog keeps
  // but the read lost are told, with exit status 1.
  const std::string cliSummary = summary + "; Customers: 88 of 91 rows read";
  run = testing::RunCli("rows --table Customers " + testing::Quote(damaged), false);
  ASSERT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "88 rows from 3 of 3 pages\nkelvaro-cli: " + cliSummary + "\n");
  const std::string p = std::to_string(page);
  const std::string object = " (header object id " + std::to_string(unit) + ")\n";
  const std::string listed = "kelvaro-cli: " + cliSummary + "\n" + "  page " + p + " slot 4: bad record bounds" + object +
                             "  page " + p + " slot 7: unusable slot entry" + object + "  page " + p +
                             " slot 11: not a data record" + object + "  page " + p + ": checksum fails, " +
                             std::to_string(pageRows) + " rows read" + object;
  run = testing::RunCli("rows --table Customers --format tsv --verbose " + testing::Quote(damaged), false);
  ASSERT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "88 rows from 3 of 3 pages\n" + listed);
  run = testing::RunCli("--verbose script --table Customers " + testing::Quote(damaged));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "") << "the script reads no data page";
  // The catalog scan reports too: every command that reads catalog pages.
  std::vector<char> catalogDamage = ReadAll(clean_);
  {
    std::vector<int32_t> pages;
    {
      const TableRead clean(clean_, "Customers", false);
      // The pages of the column table (object part 41 under 2008).
      pages = SelectAllocUnitPages(clean.state.files.directory, SqlVersion::k2008, true, 41, 1, false);
    }
    ASSERT_FALSE(pages.empty());
    const size_t c = size_t(pages.front()) * 8192;
    PutU16(catalogDamage, c + 8190, 8191);
    const std::string catalogCopy = (dir_ / "catalog.mdf").string();
    WriteAll(catalogCopy, catalogDamage);
    run = testing::RunCli("tables --verbose " + testing::Quote(catalogCopy));
    ASSERT_EQ(run.status, 0);
    const std::string c0 = std::to_string(pages.front());
    const std::string catalogRows = std::to_string(int(U16At(catalogDamage, c + 22)) - 1);
    // Slot 0 holds the first column row of the allocation units (object 7),
    // which are then read with their known layout, and said so.
    EXPECT_EQ(run.err, "note: system table 7: its column rows do not give its known layout; read with that layout\n"
                       "kelvaro-cli: skipped 1 record on 1 page: 1 unusable slot entry; " + catalogRows +
                           " rows from 1 page whose checksum fails\n  page " + c0 +
                           " slot 0: unusable slot entry (header object id 41)\n  page " + c0 + ": checksum fails, " +
                           catalogRows + " rows read (header object id 41)\n");
  }
}

TEST_F(DamageReportFixturesTest, PagesNotReadInFullAreReportedAsPages) {
  const int32_t last = customerPages_.back();
  const std::string cut = (dir_ / "cut.mdf").string();
  fs::copy_file(clean_, cut, fs::copy_options::overwrite_existing);

  // Cut short while mounted, inside the last Customers page: the run ends
  // at that page (and fails, as before).
  {
    TableRead read(cut, "Customers", false);
    ASSERT_EQ(read.status, CatalogScanStatus::kComplete);
    ASSERT_TRUE(read.state.damage.empty());
    fs::resize_file(cut, uintmax_t(last) * 8192 + 6000);
    read.Read();
    EXPECT_EQ(read.totals.failedPages, 1);
    const DamageReport& damage = read.state.damage;
    ASSERT_EQ(damage.entries().size(), 1u);
    EXPECT_EQ(damage.entries()[0].reason, DamageReason::kPageNotRead);
    EXPECT_EQ(damage.entries()[0].page, last);
    EXPECT_EQ(damage.entries()[0].slot, -1);
    EXPECT_EQ(DamageSummary(damage), "skipped 1 page: 1 page not read in full");
  }

  // Cut short before the mount: the mount cannot read the last page in full
  // (a page of 6000 bytes still counts), so no read lists it; the scan
  // reports it, the rows of the other pages are written, and the rows the
  // catalog keeps but the read lost are told, with status 1; the header
  // page's size says the file is cut.
  testing::CliRun run = testing::RunCli("--verbose rows --table Customers " + testing::Quote(cut), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "61 rows from 2 of 2 pages\nkelvaro-cli: the file is cut: " + std::to_string(last + 1) +
                         " of 416 pages present\nkelvaro-cli: skipped 1 page: 1 page not read in full; Customers: 61 "
                         "of 91 rows read\n  page " +
                         std::to_string(last) + ": page not read in full\n");
}

}  // namespace
}  // namespace kelvaro
