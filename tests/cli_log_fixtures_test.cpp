// kelvaro-cli log end to end: the VLF lines of a real log, the catalog line
// when data files are given, and the failures (not a log, no such file).
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;
using testing::RunCli;

TEST(CliLog, PrintsTheVlfsInSequenceOrderAndATotal) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(ldf, "pubs-2008/pubs_log.ldf");
  const testing::CliRun run = RunCli("log --ldf " + Quote(ldf));
  EXPECT_EQ(run.status, 0) << run.err;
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
  EXPECT_EQ(run.out.rfind("catalog SQL2000 objects ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\ntotal vlfs 4 blocks 55 current 52\n"), std::string::npos) << run.out;
}

TEST(CliLog, RefusesWhatIsNotALog) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(mdf, "pubs-2008/pubs.mdf");
  struct Case {
    std::string ldf;
    std::string error;
  };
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
