// The size a data file's header page declares, on every real file, and the
// cut files it tells: a copy cut short, the truncated fixture, a header page
// whose bytes are damaged one at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/file_header.h"
#include "storage/torn_bits.h"
#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

PageBuffer HeaderPage(const std::string& path) {
  PageBuffer page{};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(page.data()), kPageSize);
  RestoreTornBits(page);
  return page;
}

TEST(FileHeaderTest, EveryFixtureDeclaresItsOwnSize) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  struct Case {
    const char* path;
    int64_t declared;
  };
  const Case cases[] = {
      {"catalog-2000/catalog_Data.MDF", 128},  // its record lies across torn sectors
      {"catalog-2008/catalog_Data.MDF", 248},
      {"pubs-2005-a/pubs.mdf", 256},
      {"pubs-2005-b/PUBS.MDF", 272},
      {"northwind-2005/NORTHWND.MDF", 432},
      {"aspnetdb-2005/aspnetdb.mdf", 280},
      {"northwind-2008-a/northwnd.mdf", 416},
      {"northwind-2008-b/NORTHWND.MDF", 464},
      {"aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF", 384},
      {"northwind-2008r2/NORTHWND.MDF", 464},
      {"aspnetdb-2008r2-truncated/ASPNETDB.MDF", 1280},  // 272 pages present
      {"northwind-2012/Northwind.mdf", 512},
      {"northwind-2016/NORTHWND.MDF", 584},
      {"cinema-2022/TieuLuanSQL.mdf", 1024},
      {"educonnect-2025/EduConnectDatabase.mdf", 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = testing::FixturePath(c.path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(DeclaredPageCount(HeaderPage(path)).value_or(-1), c.declared);
  }
}

// Any one byte of the header record changed: a size or nothing, never a read
// outside the page (the sanitizer build watches).
TEST(FileHeaderTest, DamagedHeaderBytesGiveASizeOrNothing) {
  KELVARO_REQUIRE_FIXTURE(path, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  const PageBuffer sound = HeaderPage(path);
  size_t told = 0;
  for (size_t at : {size_t(1), size_t(22), size_t(23), size_t(kPageSize - 2), size_t(kPageSize - 1)}) {
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
      PageBuffer page = sound;
      page[at] = value;
      const std::optional<int64_t> declared = DeclaredPageCount(page);
      if (declared.has_value()) {
        EXPECT_GT(*declared, 0);
      }
    }
  }
  for (size_t at = 96; at < 96 + 300; ++at) {
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
      PageBuffer page = sound;
      page[at] = value;
      const std::optional<int64_t> declared = DeclaredPageCount(page);
      if (declared.has_value()) {
        EXPECT_GT(*declared, 0) << at;
        ++told;
      }
    }
  }
  EXPECT_GT(told, 0u);
}

// A copy cut at 60 %, and the truncated fixture: every command says so; a
// sound file says nothing.
TEST(FileHeaderTest, CutFilesAreToldByEveryCommand) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(sound, "aspnetdb-2008-series/ASPNETDB.v1-2010-01-05-42bc66a.MDF");
  KELVARO_REQUIRE_FIXTURE(truncated, "aspnetdb-2008r2-truncated/ASPNETDB.MDF");
  std::string dir = (std::filesystem::temp_directory_path() / "kelvaro-cut-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string copy = dir + "/cut.mdf";
  {
    std::ifstream in(sound, std::ios::binary);
    std::vector<char> bytes(size_t(230) * kPageSize);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream(copy, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  for (const std::string command : {"info", "tables"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(testing::RunCli(command + " " + testing::Quote(copy)).err.find(
                  "kelvaro-cli: the file is cut: 230 of 384 pages present\n"),
              std::string::npos);
    EXPECT_NE(testing::RunCli(command + " " + testing::Quote(truncated))
                  .err.find("kelvaro-cli: the file is cut: 272 of 1280 pages present\n"),
              std::string::npos);
    EXPECT_EQ(testing::RunCli(command + " " + testing::Quote(sound)).err.find("cut"), std::string::npos);
  }
  const testing::CliRun rows = testing::RunCli("rows --table aspnet_Users " + testing::Quote(truncated), false);
  EXPECT_NE(rows.err.find("the file is cut: 272 of 1280 pages present"), std::string::npos) << rows.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvaro
