// kelvaro-cli rows --lob and lob, end to end on the real files: the values
// in place of their pointers, one value's bytes in a file, and the failures
// of a row, a column or a cell that holds no value.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;

// Each test gets its own new directory from mkdtemp, and TearDown removes it with everything in
// it, so a value file left by one test is never seen by another.
class CliLobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's of the template in place, which is why the writable
    // pattern.data() is passed and pattern then holds the created name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-cli-lob-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Every lob run in a test writes to this same path, so Written always reads what the latest run
  // left there.
  std::string Out() const { return (dir_ / "value.bin").string(); }
  std::vector<char> Written() const {
    std::ifstream in(Out(), std::ios::binary);
    // Reads the whole file as raw bytes. The extra parentheses around the first iterator keep the
    // line from being parsed as a function declaration.
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
};

TEST_F(CliLobTest, RowsCarryTheValues) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(pubs, "pubs-2008/pubs.mdf");
  const testing::CliRun plain = testing::RunCli("rows --table pub_info --format tsv " + Quote(pubs));
  const testing::CliRun lob = testing::RunCli("rows --table pub_info --format tsv --lob " + Quote(pubs));
  ASSERT_EQ(lob.status, 0) << lob.err;
  // Without --lob a pointer cell prints as "dbclick more:0x..."; with --lob that form must be
  // gone, because the value itself takes its place.
  EXPECT_NE(plain.out.find("dbclick more:0x"), std::string::npos);
  EXPECT_EQ(lob.out.find("dbclick more:0x"), std::string::npos);
  // Publisher 9901: its GIF logo in hexadecimal, then its text (tsv escapes
  // the line breaks), with the "ü" of München from the data code page.
  const size_t row = lob.out.find("\n9901\t0x4749463839615D002200B30F");
  ASSERT_NE(row, std::string::npos);
  // Cuts out that one row: it starts just past the newline at row and ends before the next
  // newline.
  const std::string line = lob.out.substr(row + 1, lob.out.find('\n', row + 1) - row - 1);
  // The logo's hex ends in 003B, and the tab after it opens the text column.
  EXPECT_NE(line.find("003B\tThis is sample text data for GGG&G, publisher 9901"), std::string::npos) << line;
  EXPECT_NE(line.find("M\u00FCnchen, Germany."), std::string::npos);
  // No "not fetched" note may appear, so every large value of the table was read.
  EXPECT_EQ(lob.err.find("not fetched"), std::string::npos) << lob.err;

  // Northwind notes (ntext) as text, in csv.
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  const testing::CliRun notes = testing::RunCli("rows --table Employees --lob --limit 1 " + Quote(northwind));
  ASSERT_EQ(notes.status, 0);
  EXPECT_NE(notes.out.find("Education includes a BA in psychology from Colorado State University in 1970."),
            std::string::npos);
}

TEST_F(CliLobTest, OneValueToAFile) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(pubs, "pubs-2008/pubs.mdf");
  testing::CliRun run =
      testing::RunCli("lob --table pub_info --row 1 --column logo --out " + Quote(Out()) + " " + Quote(pubs));
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<char> bytes = Written();
  // The count is exact. Stderr must report the same 643 bytes.
  ASSERT_EQ(bytes.size(), 643u);
  // These are the GIF signature at the start and the GIF trailer byte at the end.
  EXPECT_EQ(std::string(bytes.data(), 6), "GIF89a");
  EXPECT_EQ(bytes.back(), ';');
  EXPECT_NE(run.err.find("643 bytes written to"), std::string::npos);

  KELVARO_REQUIRE_FIXTURE(diagrams, "pubs-2005-b/PUBS.MDF");
  // A second, larger binary value overwrites the same --out path.
  run = testing::RunCli("lob --table sysdiagrams --row 1 --column definition --out " + Quote(Out()) + " " +
                        Quote(diagrams));
  ASSERT_EQ(run.status, 0) << run.err;
  bytes = Written();
  EXPECT_EQ(bytes.size(), 10756u);

  struct Failure {
    std::string arguments;
    std::string message;
  };
  // Each case expects status 1, its message and no file. The empty message of row 0 always
  // matches, so that case checks only the status and the missing file.
  const std::vector<Failure> failures = {
      {"--row 9 --column logo", "table pub_info has 8 rows, no row 9"},
      {"--row 1 --column nosuch", "table pub_info has no column nosuch"},
      {"--row 1 --column pub_id", "row 1 column pub_id holds no large-value pointer"},
      {"--row 0 --column logo", ""},
  };
  for (const Failure& f : failures) {
    // Removing the file first means the exists check can only fail if the failing run itself wrote
    // a file.
    std::filesystem::remove(Out());
    run = testing::RunCli("lob --table pub_info " + f.arguments + " --out " + Quote(Out()) + " " + Quote(pubs),
                          false);
    EXPECT_EQ(run.status, 1) << f.arguments;
    EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Out())) << f.arguments;
  }
}

}  // namespace
}  // namespace kelvaro
