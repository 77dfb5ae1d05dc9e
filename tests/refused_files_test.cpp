// A file chosen as the primary file that is not a SQL Server data file: it is
// told apart from a damaged data file, refused in plain words, and the CLI
// exits 1 instead of printing defaults as if they had been read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/data_file.h"
#include "storage/file_check.h"
#include "storage/file_set.h"
#include "storage/mount.h"
#include "support/cli_runner.h"
#include "support/page_builder.h"
#include "support/core_records.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using testing::PageBuilder;
using testing::PageHeaderSpec;

constexpr const char* kNotDataFile =
    "not a SQL Server data file: the file header page or boot page is missing or invalid";
constexpr const char* kEmptyFile = "not a SQL Server data file: the file is empty";

class RefusedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelvaro-refused-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes `bytes` as the file `name` of the test directory.
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path.string();
  }

  static std::string Page(uint8_t type) {
    PageHeaderSpec header;
    header.type = type;
    PageBuilder builder(header);
    const PageBuffer& page = builder.page();
    return std::string(reinterpret_cast<const char*>(page.data()), page.size());
  }

  static std::string Text(size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "ftp-data        20/tcp\nssh             22/tcp\n";
    return text.substr(0, bytes);
  }

  fs::path dir_;
};

TEST_F(RefusedFilesTest, PrimaryFileCheckTellsDataFilesFromOthers) {
  const std::string blank(kPageSize, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    PrimaryFileCheck expected;
  };
  std::string headerOnly = Page(15);  // page 0, the rest cut away
  std::string bootOnly = blank;       // page 0 zeroed, page 9 whole
  for (int p = 1; p < 9; ++p) bootOnly += blank;
  bootOnly += Page(13);
  std::string wrongTypes = Page(1);  // a data page where the file header belongs
  for (int p = 1; p < 9; ++p) wrongTypes += blank;
  wrongTypes += Page(1);
  std::string cutBootPage = blank;
  for (int p = 1; p < 9; ++p) cutBootPage += blank;
  cutBootPage += Page(13).substr(0, 4000);
  const Case cases[] = {
      {"empty", "", PrimaryFileCheck::kEmpty},
      {"shorter than a page", Text(100), PrimaryFileCheck::kNotDataFile},
      {"text of ten pages", Text(10 * kPageSize), PrimaryFileCheck::kNotDataFile},
      {"file header page alone", headerOnly, PrimaryFileCheck::kDataFile},
      {"boot page with page 0 zeroed", bootOnly, PrimaryFileCheck::kDataFile},
      {"pages of the wrong types", wrongTypes, PrimaryFileCheck::kNotDataFile},
      {"boot page cut short, page 0 zeroed", cutBootPage, PrimaryFileCheck::kNotDataFile},
  };
  for (const Case& c : cases) {
    DataFile file;
    ASSERT_TRUE(file.Open(Write("check.bin", c.bytes))) << c.name;
    EXPECT_EQ(CheckPrimaryFile(file), c.expected) << c.name;
  }
}

TEST_F(RefusedFilesTest, MountRefusesWithPlainWordsAndLeavesNothingOpen) {
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {{Write("services", Text(3 * kPageSize)), kNotDataFile},
                        {Write("empty.mdf", ""), kEmptyFile},
                        {" \t", "no primary data file chosen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::CoreRecords r;
    MountRequest request;
    request.primaryPath = c.path;
    EXPECT_FALSE(MountFileSet(request, r.files, r.versionChoice, r.shared, r.messages, r.host));
    EXPECT_EQ(r.host.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(r.files.PrimaryFile.IsOpen());
    EXPECT_EQ(r.files.TotalPages, 0);
  }
}

TEST_F(RefusedFilesTest, CliSaysWhatIsWrongAndExitsOne) {
  KELVARO_REQUIRE_CLI();
  const std::string text = testing::Quote(Write("services", Text(3 * kPageSize)));
  const std::string empty = testing::Quote(Write("empty.mdf", ""));
  struct Case {
    std::string arguments;
    const char* message;
  };
  const Case cases[] = {{"info " + text, kNotDataFile},
                        {"tables " + text, kNotDataFile},
                        {"rows --table Orders " + text, kNotDataFile},
                        {"info " + empty, kEmptyFile},
                        {"tables --version 2008 " + empty, kEmptyFile}};
  for (const Case& c : cases) {
    const testing::CliRun run = testing::RunCli(c.arguments, false);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
  }
  // A version given by the user reads a file whose first pages are unusable
  // (a damaged file may still hold its tables), after saying so.
  const testing::CliRun forced = testing::RunCli("info --version 2005 " + text, false);
  EXPECT_EQ(forced.status, 0);
  EXPECT_NE(forced.err.find(std::string(kNotDataFile) + "; reading it as SQL2005 as asked"), std::string::npos)
      << forced.err;
  EXPECT_NE(forced.out.find("version: SQL Server 2005 (no version word"), std::string::npos) << forced.out;
}

}  // namespace
}  // namespace kelvaro
