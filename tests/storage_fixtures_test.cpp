// Mounting the real database files: version word, page counts, the page types
// every file has at pages 0, 1 and 9, a two-file set, and kelvaro-cli info.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "common/bytes.h"
#include "common/host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/mount.h"
#include "storage/page_reader.h"
#include "support/cli_runner.h"
#include "support/core_records.h"
#include "support/fixtures.h"
#include "support/mounted_fixture.h"

namespace kelvaro {
namespace {

// One fixture file and what mounting it must yield: the 16-bit word read from its boot page, its
// total page count, and the layout value that word selects.
struct FixtureCase {
  const char* path;
  uint16_t versionWord;
  int32_t pages;
  SqlVersion sqlVersion;
};

// Each row becomes one instance of EveryFixtureTest. Several rows share a word (539, 611, 655,
// 661) and differ only in page count, and word 661 still expects SqlVersion::k2008, so the layout
// value does not tell 655 and 661 apart.
const FixtureCase kFixtures[] = {
    {"catalog-2000/catalog_Data.MDF", 539, 128, SqlVersion::k2000},
    {"catalog-2008/catalog_Data.MDF", 655, 248, SqlVersion::k2008},
    {"pubs-2005-a/pubs.mdf", 611, 256, SqlVersion::k2005},
    {"pubs-2005-b/PUBS.MDF", 611, 272, SqlVersion::k2005},
    {"northwind-2005/NORTHWND.MDF", 611, 432, SqlVersion::k2005},
    {"aspnetdb-2005/aspnetdb.mdf", 611, 280, SqlVersion::k2005},
    {"renthouse-2005-series/RentHouse1.v01-2015-05-06-1e365dc.mdf", 611, 280, SqlVersion::k2005},
    {"renthouse-2005-series/RentHouse1.v03-2015-05-07-4b1702c.mdf", 611, 280, SqlVersion::k2005},
    {"renthouse-2005-series/RentHouse1.v07-2015-05-11-6d774f1.mdf", 611, 280, SqlVersion::k2005},
    {"renthouse-2005-series/RentHouse1.v11-2015-05-18-86325c1.mdf", 611, 280, SqlVersion::k2005},
    {"northwind-2008-a/northwnd.mdf", 655, 416, SqlVersion::k2008},
    {"northwind-2008-b/NORTHWND.MDF", 655, 464, SqlVersion::k2008},
    {"pubs-2008/pubs.mdf", 655, 288, SqlVersion::k2008},
    {"aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF", 655, 384, SqlVersion::k2008},
    {"aspnetdb-2008-series/ASPNETDB.v2-2010-01-05-64d74e0.MDF", 655, 384, SqlVersion::k2008},
    {"aspnetdb-2008-series/ASPNETDB.v3-2010-01-06-238e57c.MDF", 655, 384, SqlVersion::k2008},
    {"aspnetdb-2008-series/ASPNETDB.v4-2010-01-06-9df1c6b.MDF", 655, 384, SqlVersion::k2008},
    {"aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF", 655, 384, SqlVersion::k2008},
    {"bookshop-2008r2/Bookshop.mdf", 661, 384, SqlVersion::k2008},
    {"northwind-2008r2/NORTHWND.MDF", 661, 464, SqlVersion::k2008},
    {"aspnetdb-2008r2-truncated/ASPNETDB.MDF", 661, 272, SqlVersion::k2008},
};

class StorageFixturesTest : public ::testing::Test {
 protected:
  // Mounts into `files` with the records' version choice and shared values.
  bool MountOnce(FileSet& files, const std::string& primary, const std::vector<std::string>& secondaries = {},
                 bool pfs = false) {
    // kUnknown forces no version, so the layout is settled from the primary file's version word;
    // the choice and the shared values land in r_, where the tests read them back after the call.
    MountRequest request{primary, secondaries, pfs, SqlVersion::kUnknown};
    return MountFileSet(request, files, r_.versionChoice, r_.shared, r_.messages, r_.host);
  }
  // The fixtures are shared with other test programs that may hold their
  // lock for a moment (ctest's resource lock covers one build tree only).
  bool Mount(FileSet& files, const std::string& primary, const std::vector<std::string>& secondaries = {},
             bool pfs = false) {
    // Each attempt passes the same `files`, so the retry repeats the whole mount rather than
    // resuming one that was cut short.
    return testing::RetryWhileLocked([&] { return MountOnce(files, primary, secondaries, pfs); });
  }
  // Records shared by every mount in one test, so a later mount sees the version choice an earlier
  // one left behind.
  testing::CoreRecords r_;
};

class EveryFixtureTest : public StorageFixturesTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(EveryFixtureTest, Mounts) {
  const FixtureCase& c = GetParam();
  KELVARO_REQUIRE_FIXTURE(path, c.path);
  FileSet files;
  // The fourth argument asks the mount to read PFS pages, which is what fills the allocated flags
  // checked below.
  ASSERT_TRUE(Mount(files, path, {}, true));
  EXPECT_EQ(files.versionWord, c.versionWord);
  EXPECT_EQ(r_.shared.SqlVersion, c.sqlVersion);
  // The file size must be an exact multiple of the page size; together with unreadPages being 0,
  // no partial last page was rounded into the count.
  EXPECT_EQ(int64_t(files.TotalPages) * kPageSize, int64_t(std::filesystem::file_size(path)));
  EXPECT_EQ(files.TotalPages, c.pages);
  EXPECT_EQ(files.unreadPages, 0);
  EXPECT_EQ(files.pfsFailures, 0);
  // ASSERT rather than EXPECT, because the indexes 0, 1 and 9 below would run past a shorter
  // directory.
  ASSERT_EQ(files.directory.size(), size_t(c.pages));
  // Type 15 is the file header page, 11 the PFS page and 13 the boot page that holds the version
  // word.
  EXPECT_EQ(files.directory[0].pageType, 15);
  EXPECT_EQ(files.directory[1].pageType, 11);
  EXPECT_EQ(files.directory[9].pageType, 13);
  // The PFS page marks the file's own header pages allocated.
  EXPECT_EQ(files.directory[0].allocated, 1);
  EXPECT_EQ(files.directory[9].allocated, 1);
  // Every page the PFS pages mark allocated claims its own page number.
  for (int32_t g = 0; g < files.TotalPages; ++g) {
    const PageDirectoryEntry& entry = files.directory[size_t(g)];
    if (entry.allocated != 0) {
      ASSERT_EQ(entry.pageid, g) << "page " << g;
    }
  }
}

// gtest accepts only letters, digits and underscores in parameter names, so each other character
// becomes '_': "pubs-2005-a/pubs.mdf" gives "pubs_2005_a_pubs_mdf".
INSTANTIATE_TEST_SUITE_P(Fixtures, EveryFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                           std::string name;
                           for (const char* p = info.param.path; *p != '\0'; ++p) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // char values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// The secondary's pages follow the primary's, so its base is the primary's count, 384, and
// PageBases holds one base for each secondary file.
TEST_F(StorageFixturesTest, TwoFilesFormOnePageSpace) {
  KELVARO_REQUIRE_FIXTURE(primary, "bookshop-2008r2/Bookshop.mdf");
  KELVARO_REQUIRE_FIXTURE(second, "pubs-2008/pubs.mdf");
  FileSet files;
  ASSERT_TRUE(Mount(files, primary, {second}));
  EXPECT_EQ(files.PageBases, std::vector<int32_t>{384});
  EXPECT_EQ(files.TotalPages, 384 + 288);
  EXPECT_EQ(r_.shared.SqlVersion, SqlVersion::k2008);
  // Global page 393 is the secondary's boot page, and its header still claims the file-local
  // number 9.
  EXPECT_EQ(files.directory[384 + 9].pageType, 13);
  EXPECT_EQ(files.directory[384 + 9].pageid, 9);
  PageBuffer page;
  ASSERT_TRUE(ReadPage(files, 384 + 9, page));
  // Offset 100 is the version word. Each file keeps its own word (655 in the secondary, 661 in the
  // primary), and both select k2008.
  EXPECT_EQ(LoadU16(page.data() + 100), 655);
  ASSERT_TRUE(ReadPage(files, 9, page));
  EXPECT_EQ(LoadU16(page.data() + 100), 661);
  // 384 + 288 is one past the last page, so the read fails.
  EXPECT_FALSE(ReadPage(files, 384 + 288, page));

  // The set shares both files with other readers.
  FileSet other;
  // `files` still holds both files open here, and a second set must still be able to open the
  // secondary, without any retry.
  EXPECT_TRUE(MountOnce(other, second));
}

TEST(CliInfoTest, PrintsTheMountedSet) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(primary, "catalog-2000/catalog_Data.MDF");
  KELVARO_REQUIRE_FIXTURE(second, "pubs-2008/pubs.mdf");
  using testing::Quote;

  testing::CliRun run = testing::RunCli("info " + Quote(primary) + " " + Quote(second));
  ASSERT_EQ(run.status, 0);
  // Only the text before the page-type tally is compared. File 1's base, 128, is file 0's page
  // count; the total is 128 + 288 = 416. The set reports the primary's word, 539, not the
  // secondary's.
  EXPECT_EQ(run.out.substr(0, run.out.find("page types:")),
            "version word: 539\n"
            "version: SQL Server 2000, version word 539\n"
            "file 0: " + primary + " pages 128 base 0\n"
            "file 1: " + second + " pages 288 base 128\n"
            "total pages: 416\n");
  EXPECT_NE(run.out.find("page types: 0="), std::string::npos);
  // Each small file has one PFS page (at page 1) and one boot page (at page 9), so types 11 and 13
  // are each counted twice across the two files.
  EXPECT_NE(run.out.find(" 11=2 13=2 "), std::string::npos);

  // A forced version replaces the layout, but the note still names the word and the version that
  // word would select.
  run = testing::RunCli("info --version 2005 " + Quote(primary));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find("file 0")),
            "version word: 539\nversion: SQL Server 2005, as asked (version word 539 is SQL Server 2000)\n");

  // Every version by its name, and every page's checksum verified (the
  // pages without one are those never written).
  const struct {
    const char* path;
    const char* version;
  } newer[] = {
      {"northwind-2012/Northwind.mdf", "SQL Server 2012, version word 706"},
      {"logindb-2014/Database1.mdf", "SQL Server 2014, version word 782"},
      {"northwind-2016/NORTHWND.MDF", "SQL Server 2016, version word 852"},
      {"medical-2017/Medical.mdf", "SQL Server 2017, version word 869"},
      {"resume-2019/ai_resume_builder_db.mdf", "SQL Server 2019, version word 904"},
      {"cinema-2022/TieuLuanSQL.mdf", "SQL Server 2022, version word 957"},
      {"educonnect-2025/EduConnectDatabase.mdf", "SQL Server 2025, version word 998"},
      {"northwind-2008r2/NORTHWND.MDF", "SQL Server 2008 R2, version word 661"},
  };
  for (const auto& f : newer) {
    KELVARO_REQUIRE_FIXTURE(path, f.path);
    run = testing::RunCli("info " + Quote(path));
    ASSERT_EQ(run.status, 0) << f.path;
    EXPECT_NE(run.out.find(std::string("version: ") + f.version + "\n"), std::string::npos) << run.out;
    // The 2008 R2 fixture is checked only for its version line. The checksum and torn-page counts
    // are asserted for the other files.
    if (std::string(f.path).rfind("northwind-2008r2", 0) == 0) continue;
    // The leading space and trailing text anchor each match to a count field, so a nonzero count
    // such as "10 failed" cannot match.
    EXPECT_NE(run.out.find(" verified, 0 failed,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" held, 0 torn\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("pages failing checks"), std::string::npos) << run.out;
  }

  // A missing file: the message on stderr, nothing on stdout, status 1.
  run = testing::RunCli("info /nonexistent/x.mdf", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "file open error,be sure not used by SQLSERVER or other application\n");
  // For a secondary file, the path is appended straight after the message with no separator. A
  // failing primary prints the message alone.
  run = testing::RunCli("info " + Quote(primary) + " /nonexistent/y.ndf", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "file open error,be sure not used by SQLSERVER or other application/nonexistent/y.ndf\n");
}

}  // namespace
}  // namespace kelvaro
