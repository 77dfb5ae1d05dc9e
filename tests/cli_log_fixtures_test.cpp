// kelvaro-cli log end to end: the VLF lines of a real log, the catalog line
// when data files are given, and the failures (not a log, no such file).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;
using testing::RunCli;

// The listing goes by sequence number, so vlf 0 at offset 262144 comes before vlf 27 at offset
// 8192. The total of 21 blocks is 0 + 21.
TEST(CliLog, PrintsTheVlfsInSequenceOrderAndATotal) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(ldf, "pubs-2008/pubs_log.ldf");
  const testing::CliRun run = RunCli("log --ldf " + Quote(ldf));
  EXPECT_EQ(run.status, 0) << run.err;
  // A whole, undamaged log prints nothing on stderr.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "vlf 0 parity 0x00 start 262144 size 253952 blocks 0 current 0\n"
            "vlf 27 parity 0x40 start 8192 size 253952 blocks 21 current 21\n"
            "total vlfs 2 blocks 21 current 21\n");
}

TEST(CliLog, ReadsTheCatalogFirstWhenDataFilesAreGiven) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(mdf, "catalog-2000/catalog_Data.MDF");
  KELVARO_REQUIRE_FIXTURE(ldf, "catalog-2000/catalog_Log.LDF");
  const testing::CliRun run = RunCli("log --ldf " + Quote(ldf) + " " + Quote(mdf));
  EXPECT_EQ(run.status, 0) << run.err;
  // rfind at position 0 tests for a prefix: the catalog line must be the first thing on stdout.
  EXPECT_EQ(run.out.rfind("catalog SQL2000 objects ", 0), 0u) << run.out;
  // The newlines on both sides make the total a whole line of its own.
  EXPECT_NE(run.out.find("\ntotal vlfs 4 blocks 55 current 52\n"), std::string::npos) << run.out;
}

TEST(CliLog, ADamagedLogIsToldAndABrokenChainEndsWithStatus1) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(ldf, "pubs-2008/pubs_log.ldf");
  std::vector<char> bytes = testing::ReadAll(ldf);
  // The offsets in the cases depend on this size. 516096 = 262144 + 253952, so the VLF at 262144
  // ends exactly at the end of the file.
  ASSERT_EQ(bytes.size(), 516096u);
  struct Case {
    const char* what;
    size_t at;
    char value;
    int status;
    std::string out;
    std::string err;
  };
  // In the first case, 253952 + 4294967296 = 4295221248. The header at 262144 is then dropped,
  // only vlf 27 is left, and the break is reported from 270336 = 262144 + 8192. In the second case
  // the bad block is not counted, so 21 blocks become 20, and the status stays 0.
  const Case cases[] = {
      // The second VLF's size, 253952, made 253952 + 2^32: past the end of the file.
      {"bent VLF size", 262144 + 20, 1, 1,
       "vlf 27 parity 0x40 start 8192 size 253952 blocks 21 current 21\n"
       "total vlfs 1 blocks 21 current 21\n",
       "kelvaro-cli: transaction log: 1 VLF header that fails its checks, 1 break in the VLF chain\n"
       "  offset 262144: VLF header that fails its checks: size 4295221248 reaches past the end of the file\n"
       "  offset 270336: break in the VLF chain: no VLF header holds from offset 270336 to the end of the file "
       "(516096)\n"},
      // The first block's place (16) made 17: the chain holds, the block is told.
      {"bent block place", 16384 + 16, 17, 0,
       "vlf 0 parity 0x00 start 262144 size 253952 blocks 0 current 0\n"
       "vlf 27 parity 0x40 start 8192 size 253952 blocks 20 current 20\n"
       "total vlfs 2 blocks 20 current 20\n",
       "kelvaro-cli: transaction log: 1 log block header that fails its checks\n"
       "  offset 16384: log block header that fails its checks: place 17 is not its place in the VLF (16)\n"},
  };
  // One temporary path serves every case. Each case overwrites it before its run, and it is
  // removed once after the loop.
  const std::string copy = ::testing::TempDir() + "kelvaro_cli_log_damaged.ldf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy of the original bytes, so exactly one byte differs from
    // the real log.
    std::vector<char> damaged = bytes;
    damaged[c.at] = c.value;
    testing::WriteAll(copy, damaged);
    // --verbose adds the indented per-fault lines that the expected stderr holds.
    const testing::CliRun run = RunCli("--verbose log --ldf " + Quote(copy), false);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  std::remove(copy.c_str());
}

TEST(CliLog, RefusesWhatIsNotALog) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(mdf, "pubs-2008/pubs.mdf");
  struct Case {
    std::string ldf;
    std::string error;
  };
  // A data file is refused as not a log, and a path that does not exist fails on open. Both must
  // end with status 1 and an empty stdout.
  const Case cases[] = {
      {mdf, "is not a transaction log"},
      {mdf + ".missing", "file open error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ldf);
    const testing::CliRun run = RunCli("log --ldf " + Quote(c.ldf), false);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace kelvaro
