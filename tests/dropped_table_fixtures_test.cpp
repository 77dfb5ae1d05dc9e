// Dropped-table recovery on copies of real files: one table's catalog rows
// are turned into deleted records (ghost records, or records whose slot
// entry is zeroed) in a temporary copy, and `kelvaro-cli dropped` must give
// back exactly the rows `rows` reads from the untouched file. The early-file
// route reads a later file of a time series with the structure of an early
// one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "recovery/dropped_table.h"
#include "storage/page.h"
#include "storage/torn_bits.h"
#include "support/cli_runner.h"
#include "support/core_records.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro::testing {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPage = 8192;

enum class Deletion { kGhost, kZeroSlot };

int32_t I32At(const std::vector<char>& bytes, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
int64_t I64At(const std::vector<char>& bytes, size_t at) {
  int64_t v = 0;
  std::memcpy(&v, bytes.data() + at, 8);
  return v;
}

// The table's object id and rowset ids in the untouched file.
struct TableKeys {
  int32_t id = 0;
  std::set<int64_t> rowsets;
};

TableKeys KeysOf(const std::string& path, const std::string& table) {
  CoreRecords r;
  r.ScanFixture(path);
  TableKeys keys;
  for (const ObjectRow& o : r.store.ObjectRows) {
    if (o.name == table) keys.id = o.id;
  }
  for (const RowsetRow2005& s : r.store.RowsetRows2005) {
    if (s.idmajor == keys.id) keys.rowsets.insert(s.rowsetid);
  }
  for (const RowsetRow2008& s : r.store.RowsetRows2008) {
    if (s.idmajor == keys.id) keys.rowsets.insert(s.rowsetid);
  }
  return keys;
}

// True when the record at `rec` of a page of system table `objectId` belongs
// to the table: the object id leads the fixed part of object, column and
// column-parameter rows; rowset and column-layout rows lead with the rowset
// id; allocation units keep their owner after the id (8 bytes) and type (1).
bool BelongsToTable(const std::vector<char>& bytes, size_t rec, int32_t objectId, bool is2000,
                    const TableKeys& keys) {
  if (is2000) return (objectId == 1 || objectId == 3) && I32At(bytes, rec + 4) == keys.id;
  switch (objectId) {
    case 34:
    case 41:
      return I32At(bytes, rec + 4) == keys.id;
    case 5:
    case 3:
    case 4:
    case 13:
      return keys.rowsets.count(I64At(bytes, rec + 4)) > 0;
    case 7:
      return keys.rowsets.count(I64At(bytes, rec + 13)) > 0;
    default:
      return false;
  }
}

// Turns every catalog row of the table into a deleted record; returns how many.
// Slots and rows are read from the page as the server meant it, with its
// torn-page bits put back (the last byte of each sector, slot 0's entry
// among them, is stored with two bits swapped out); the changes go into the
// stored bytes, where a status byte or a slot entry is never such a byte.
int DeleteCatalogRows(std::vector<char>& bytes, bool is2000, const TableKeys& keys, Deletion how) {
  int changed = 0;
  for (size_t page = 0; (page + 1) * kPage <= bytes.size(); ++page) {
    const size_t base = page * kPage;
    if (bytes[base + 1] != 1) continue;  // data pages only
    PageBuffer restored;
    std::memcpy(restored.data(), bytes.data() + base, kPage);
    RestoreTornBits(restored);
    const std::vector<char> view(restored.begin(), restored.end());
    const int32_t objectId = I32At(view, 24);
    const uint16_t indexId = U16At(view, 6);
    if (!is2000 && indexId >= 256) continue;
    const uint16_t slots = U16At(view, 22);
    for (uint16_t s = 0; s < slots && 96 + 2u * s < kPage; ++s) {
      const size_t entry = kPage - 2 - 2u * s;
      const uint16_t offset = U16At(view, entry);
      if (offset < 96 || offset + 21u > kPage) continue;
      if (!BelongsToTable(view, offset, objectId, is2000, keys)) continue;
      const size_t rec = base + offset;
      if (how == Deletion::kGhost) {
        bytes[rec] = char((uint8_t(view[offset]) & 0xF1) | 0x0C);  // record kind 6
      } else {
        PutU16(bytes, base + entry, 0);
      }
      ++changed;
    }
  }
  return changed;
}

struct DroppedCase {
  const char* file;
  const char* table;
  const char* typedName;  // in another letter case than stored
  bool is2000;
  Deletion how;
};

class DroppedFromDeletedCatalog : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedFromDeletedCatalog, RowsEqualTheUntouchedTable) {
  KELVARO_REQUIRE_CLI();
  const DroppedCase c = GetParam();
  KELVARO_REQUIRE_FIXTURE(original, c.file);
  const CliRun expected = RunCli("rows --table " + std::string(c.table) + " " + Quote(original));
  ASSERT_EQ(expected.status, 0) << expected.err;

  const TableKeys keys = KeysOf(original, c.table);
  ASSERT_NE(keys.id, 0);
  std::vector<char> bytes = ReadAll(original);
  ASSERT_GT(DeleteCatalogRows(bytes, c.is2000, keys, c.how), 0);
  const fs::path dir = fs::temp_directory_path() / ("kelvaro-dropped-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string copy = (dir / fs::path(original).filename()).string();
  WriteAll(copy, bytes);

  // The table is gone from the catalog of the copy...
  const CliRun tables = RunCli("tables " + Quote(copy));
  EXPECT_EQ(("\n" + tables.out).find("\n" + std::string(c.table) + "\t"), std::string::npos) << tables.out;
  // ...and comes back, rows and all, from its deleted catalog rows.
  const CliRun dropped = RunCli("dropped --name " + std::string(c.typedName) + " " + Quote(copy));
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_NE(dropped.err.find("from its deleted catalog rows"), std::string::npos) << dropped.err;
  EXPECT_EQ(dropped.out, expected.out);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, DroppedFromDeletedCatalog,
    ::testing::Values(
        DroppedCase{"catalog-2000/catalog_Data.MDF", "Label", "LABEL", true, Deletion::kGhost},
        DroppedCase{"northwind-2008-a/northwnd.mdf", "Shippers", "shippers", false, Deletion::kGhost},
        DroppedCase{"northwind-2008-a/northwnd.mdf", "Territories", "TERRITORIES", false, Deletion::kZeroSlot},
        DroppedCase{"pubs-2005-a/pubs.mdf", "titles", "TITLES", false, Deletion::kZeroSlot},
        // The slot 0 entry of the page holding a column-layout row of
        // publishers is stored with torn-page bits swapped out.
        DroppedCase{"pubs-2005-a/pubs.mdf", "publishers", "Publishers", false, Deletion::kGhost},
        // The keys of employee's non-unique clustered index have null bits
        // that are not their colid (fname 2/3, minit 3/4, lname 4/2), and
        // the deleted rows still hold the heap the clustered index replaced.
        DroppedCase{"pubs-2008/pubs.mdf", "employee", "EMPLOYEE", false, Deletion::kGhost},
        DroppedCase{"pubs-2008/pubs.mdf", "employee", "Employee", false, Deletion::kZeroSlot}));

// A name no deleted catalog row holds fails without an early file.
TEST(DroppedCli, UnknownNameWithoutEarlyFileFails) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(file, "northwind-2008-a/northwnd.mdf");
  const CliRun run = RunCli("dropped --name NoSuchTableAnywhere " + Quote(file), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--early"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
}

// The three tables that really were dropped and created again, empty,
// between the versions of the aspnetdb series. EventImages of v1 left all
// its catalog rows in v2's deleted records: its own two columns come back
// (the new EventImages has three). The Images drops lost their object rows,
// so only an early copy gives them.
TEST(DroppedCli, TablesDroppedAndCreatedAgainInTheSeries) {
  KELVARO_REQUIRE_CLI();
  const std::string series = "aspnetdb-2008-series/ASPNETDB.";
  KELVARO_REQUIRE_FIXTURE(v1, series + "v1-2010-01-05-42bc66a.MDF");
  KELVARO_REQUIRE_FIXTURE(v2, series + "v2-2010-01-05-64d74e0.MDF");
  KELVARO_REQUIRE_FIXTURE(v3, series + "v3-2010-01-06-238e57c.MDF");
  struct Case {
    std::string args;
    int status;
    std::string out;
    std::string route;  // on stderr
  };
  const Case cases[] = {
      {"--name EventImages " + Quote(v2), 0, "ImageID,EventID\n", "(object 517576882) from its deleted catalog rows"},
      {"--name Images " + Quote(v2), 1, "", "give --early"},
      {"--name Images " + Quote(v3), 1, "", "give --early"},
      {"--name images --early " + Quote(v1) + " " + Quote(v2), 0, "Name,URL,Description,ImageID\n",
       "(object 277576027) with the structure of the early file"},
      {"--name IMAGES --early " + Quote(v2) + " " + Quote(v3), 0, "Name,URL,Description,ImageID\n",
       "(object 754101727) with the structure of the early file"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli("dropped " + c.args, false);
    EXPECT_EQ(run.status, c.status) << c.args << run.err;
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_NE(run.err.find(c.route), std::string::npos) << c.args << run.err;
  }
}

struct EarlyCase {
  const char* early;
  const char* later;
  const char* table;
};

class DroppedFromEarlyFile : public ::testing::TestWithParam<EarlyCase> {};

// The later file's pages read with the early file's structure give the later
// file's own rows of the table.
TEST_P(DroppedFromEarlyFile, RowsEqualTheLaterFilesOwnRows) {
  KELVARO_REQUIRE_CLI();
  const EarlyCase c = GetParam();
  KELVARO_REQUIRE_FIXTURE(early, c.early);
  KELVARO_REQUIRE_FIXTURE(later, c.later);
  const CliRun expected = RunCli("rows --table " + std::string(c.table) + " " + Quote(later));
  ASSERT_EQ(expected.status, 0) << expected.err;
  const CliRun dropped =
      RunCli("dropped --name " + std::string(c.table) + " --early " + Quote(early) + " " + Quote(later));
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_EQ(dropped.out, expected.out) << dropped.err;
}

INSTANTIATE_TEST_SUITE_P(
    Series, DroppedFromEarlyFile,
    ::testing::Values(EarlyCase{"aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF",
                                "aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF", "Events"},
                      EarlyCase{"aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF",
                                "aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF", "aspnet_Users"},
                      EarlyCase{"renthouse-2005-series/RentHouse1.v01-2015-05-06-1e365dc.mdf",
                                "renthouse-2005-series/RentHouse1.v11-2015-05-18-86325c1.mdf", "RentRecord"},
                      // 2000: the table is found by its object id alone.
                      EarlyCase{"catalog-2000/catalog_Data.MDF", "catalog-2000/catalog_Data.MDF", "Label"}));

// Advanced recovery: a later file whose catalog pages are zeroed (and, in
// the second case, cut off half a page past its end) is read with the
// structure of the early file; its pages are found by their headers alone.
TEST(AdvancedRecoveryCli, ReadsAFileWithoutCatalogWithTheEarlyStructure) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(early, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  KELVARO_REQUIRE_FIXTURE(later, "aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF");
  const CliRun expected = RunCli("rows --table Events " + Quote(later));
  ASSERT_EQ(expected.status, 0) << expected.err;
  std::vector<char> bytes = ReadAll(later);
  int zeroed = 0;
  for (size_t base = 0; base + kPage <= bytes.size(); base += kPage) {
    const int32_t objectId = I32At(bytes, base + 24);
    const bool system = objectId == 34 || objectId == 41 || objectId == 5 || objectId == 7 || objectId == 3;
    if (bytes[base + 1] == 1 && system && U16At(bytes, base + 6) < 256) {
      std::fill(bytes.begin() + long(base), bytes.begin() + long(base + kPage), char(0));
      ++zeroed;
    }
  }
  ASSERT_GT(zeroed, 0);
  const fs::path dir = fs::temp_directory_path() / ("kelvaro-advanced-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string whole = (dir / "whole.mdf").string();
  WriteAll(whole, bytes);
  bytes.resize(bytes.size() + kPage / 2 + 1, 0);  // rounds up to one more page, which cannot be read in full
  const std::string ragged = (dir / "ragged.mdf").string();
  WriteAll(ragged, bytes);

  const CliRun noCatalog = RunCli("tables " + Quote(whole), false);
  EXPECT_EQ(noCatalog.status, 1);
  for (const std::string& damaged : {whole, ragged}) {
    const CliRun run = RunCli("rows --structure-from " + Quote(early) + " --table EVENTS " + Quote(damaged));
    EXPECT_EQ(run.status, 0) << damaged << run.err;
    EXPECT_EQ(run.out, expected.out) << damaged;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvaro::testing
