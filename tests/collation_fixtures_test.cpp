// The collations of the real files: the collation ids their catalogs keep
// for the 8-bit text columns of their tables (syscolumns under 2000,
// syscolpars later), each read in code page 1252 or in the default data code
// page, so that every table of these files reads exactly as with
// KELVARO_DATA_CODEPAGE=CP1252; the columns whose collation has no known code
// page are told, and only those.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "record/collation.h"
#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;

// One csv line split into fields (quoted fields may hold commas).
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

// The collation ids of the char, varchar and text columns of the user
// tables (object id 100 and up), from the raw rows of the column catalog.
std::set<int32_t> TextCollations(const std::string& path, int32_t catalogObject) {
  const testing::CliRun run = testing::RunCli("rows --id " + std::to_string(catalogObject) + " " + Quote(path));
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<int32_t> ids;
  size_t start = 0;
  int idAt = -1, xtypeAt = -1, collationAt = -1;
  bool header = true;
  while (start < run.out.size()) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    const std::vector<std::string> fields = CsvFields(run.out.substr(start, end - start));
    start = end + 1;
    if (header) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == "id") idAt = int(i);
        if (fields[i] == "xtype") xtypeAt = int(i);
        if (fields[i] == "collationid") collationAt = int(i);
      }
      header = false;
      EXPECT_TRUE(idAt >= 0 && xtypeAt >= 0 && collationAt >= 0) << "no id, xtype or collationid column";
      if (idAt < 0 || xtypeAt < 0 || collationAt < 0) return ids;
      continue;
    }
    if (fields.size() <= size_t(collationAt)) continue;
    const int xtype = std::atoi(fields[size_t(xtypeAt)].c_str());
    if (std::atoi(fields[size_t(idAt)].c_str()) < 100) continue;
    if (xtype != 167 && xtype != 175 && xtype != 35) continue;
    ids.insert(int32_t(std::strtol(fields[size_t(collationAt)].c_str(), nullptr, 10)));
  }
  return ids;
}

struct FixtureCollations {
  const char* file;
  int32_t catalogObject;  // 3 (syscolumns, 2000) or 41 (syscolpars)
  std::set<int32_t> ids;
};

const std::vector<FixtureCollations>& Fixtures() {
  static const std::vector<FixtureCollations> fixtures = {
      {"catalog-2000/catalog_Data.MDF", 3, {872468488}},
      {"catalog-2008/catalog_Data.MDF", 41, {872468488}},
      {"pubs-2005-a/pubs.mdf", 41, {872468488}},
      {"pubs-2008/pubs.mdf", 41, {53256}},
      {"northwind-2008-a/northwnd.mdf", 41, {61448}},
      {"northwind-2016/NORTHWND.MDF", 41, {872468488}},
      {"medical-2017/Medical.mdf", 41, {53273}},
      {"coal-2019/TestCoal.mdf", 41, {53269}},
      {"cinema-2022/TieuLuanSQL.mdf", 41, {53280, 872468488}},
  };
  return fixtures;
}

class CollationFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KELVARO_CODEPAGE", "UTF-8", 1);
    unsetenv("KELVARO_DATA_CODEPAGE");
  }
  void TearDown() override {
    unsetenv("KELVARO_CODEPAGE");
    unsetenv("KELVARO_DATA_CODEPAGE");
  }
};

TEST_F(CollationFixtures, TextColumnsAreLatin1OrOfAnUnknownCollation) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const FixtureCollations& f : Fixtures()) {
    SCOPED_TRACE(f.file);
    const std::string path = testing::FixturePath(f.file);
    ASSERT_FALSE(path.empty());
    const std::set<int32_t> ids = TextCollations(path, f.catalogObject);
    EXPECT_EQ(ids, f.ids);
    // Each reads as before: in cp1252, or (not known) in the default, cp1252.
    for (int32_t id : ids) {
      const int codePage = CollationCodePage(id);
      EXPECT_TRUE(codePage == 1252 || codePage == 0) << id << " gives code page " << codePage;
    }
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CollationFixtures, TablesReadAsWithTheDataCodePageForced) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kelvaro-collation-" + std::to_string(::getpid()));
  for (const FixtureCollations& f : Fixtures()) {
    SCOPED_TRACE(f.file);
    const std::string path = testing::FixturePath(f.file);
    ASSERT_FALSE(path.empty());
    std::filesystem::remove_all(root);
    const testing::CliRun own = testing::RunCli("dump --out " + Quote((root / "own").string()) + " " + Quote(path));
    setenv("KELVARO_DATA_CODEPAGE", "CP1252", 1);
    const testing::CliRun forced =
        testing::RunCli("dump --out " + Quote((root / "forced").string()) + " " + Quote(path));
    unsetenv("KELVARO_DATA_CODEPAGE");
    ASSERT_EQ(own.status, forced.status);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "own")) {
      ++files;
      EXPECT_EQ(ReadFile(entry.path()), ReadFile(root / "forced" / entry.path().filename()))
          << entry.path().filename();
    }
    EXPECT_GT(files, 0u);
    // Told: the columns of a collation whose code page is not known, and
    // nothing when the code page is forced.
    const bool unknown = std::any_of(f.ids.begin(), f.ids.end(), [](int32_t id) { return CollationCodePage(id) == 0; });
    EXPECT_EQ(own.err.find("whose code page is not known: read as CP1252") != std::string::npos, unknown) << own.err;
    EXPECT_EQ(own.err.find("no collation id"), std::string::npos) << own.err;
    EXPECT_EQ(forced.err.find("collation id"), std::string::npos) << forced.err;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kelvaro
