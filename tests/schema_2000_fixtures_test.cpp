// kelvaro-cli schema on the SQL Server 2000 file catalog-2000, against the
// script that created its tables and against the 2005+ reader on the same
// database upgraded to 2008 (catalog-2008): every column's type and NOT NULL
// and every primary key with its columns as the script declares; with
// --shipped each table's CREATE TABLE and each module's text the same as on
// the upgraded file, the direction of keys aside (a 2000 file does not tell
// it). Objects shipped with the server are left out by default. A copy with a
// wiped sysindexes page names the keys it lost and still gives the rest.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
// GCC 12 warns inside <regex> itself (maybe-uninitialized) when built
// with the sanitizers; the warning is about the library's code, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;

constexpr const char* kCatalog2000 = "catalog-2000/catalog_Data.MDF";
constexpr const char* kCatalog2008 = "catalog-2008/catalog_Data.MDF";
constexpr const char* kTablesScript = "reference/catalog/TDDcreateAllTablesForDatabaseNamed[catalog].sql";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The script is UTF-16LE with a byte-order mark and holds ASCII only.
std::string AsciiOfUtf16(const std::string& bytes) {
  std::string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] != '\r') out += bytes[i];
  }
  return out;
}

// Each "CREATE TABLE [dbo].[X] ( ... ) ON [PRIMARY]" block of a script by
// table name, or each "CREATE TABLE [dbo].[X] ( ... );" block of a
// recovered script.
std::map<std::string, std::string> CreateTables(const std::string& script, const std::string& end) {
  std::map<std::string, std::string> tables;
  const std::string head = "CREATE TABLE [dbo].[";
  for (size_t at = script.find(head); at != std::string::npos; at = script.find(head, at + 1)) {
    const size_t nameEnd = script.find(']', at + head.size());
    const size_t blockEnd = script.find(end, at);
    if (nameEnd == std::string::npos || blockEnd == std::string::npos) break;
    tables[script.substr(at + head.size(), nameEnd - at - head.size())] = script.substr(at, blockEnd - at);
  }
  return tables;
}

// Module texts of a recovered script: each block that ends with a GO line
// and is no CREATE TABLE.
std::vector<std::string> ModuleBlocks(const std::string& script) {
  std::vector<std::string> blocks;
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find("\nGO\n", at);
    if (end == std::string::npos) end = script.size();
    const std::string block = script.substr(at, end - at);
    if (block.rfind("CREATE TABLE ", 0) != 0 && block.rfind("--", 0) != 0) blocks.push_back(block);
    at = end + 4;
  }
  return blocks;
}

struct Recovered {
  int status = -1;
  std::string script;
  std::string err;
};

Recovered Schema(const std::string& file, const std::string& more = "", bool expectSuccess = true) {
  const testing::CliRun run = testing::RunCli("schema " + more + Quote(file), expectSuccess);
  return {run.status, run.out, run.err};
}

TEST(Schema2000FixturesTest, ColumnsAndPrimaryKeysAreAsTheScriptDeclares) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(file, kCatalog2000);
  KELVARO_REQUIRE_FIXTURE(scriptPath, kTablesScript);
  const std::map<std::string, std::string> declared = CreateTables(AsciiOfUtf16(ReadAll(scriptPath)), ") ON [PRIMARY]\nGO");
  ASSERT_EQ(declared.size(), 8u);
  const Recovered got = Schema(file);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");
  const std::map<std::string, std::string> recovered = CreateTables(got.script, ");\nGO\n");
  const std::regex column(R"re(\t\[(\w+)\] \[(\w+)\](\(\d+\))? (NOT NULL|NULL))re");
  const std::regex key(R"re(CONSTRAINT \[(\w+)\] PRIMARY KEY CLUSTERED \s*\(\s*\[(\w+)\] ASC\s*\))re");
  int columns = 0, keys = 0;
  for (const auto& [table, text] : declared) {
    SCOPED_TRACE(table);
    ASSERT_EQ(recovered.count(table), 1u);
    const std::string& block = recovered.at(table);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), column); it != std::sregex_iterator(); ++it) {
      ++columns;
      const std::string line = "    [" + (*it)[1].str() + "] " + (*it)[2].str() + (*it)[3].str() + " " + (*it)[4].str();
      EXPECT_TRUE(block.find(line + ",\n") != std::string::npos || block.find(line + "\n") != std::string::npos) << line;
    }
    std::smatch match;
    if (std::regex_search(text, match, key)) {
      ++keys;
      const std::string line = "    CONSTRAINT [" + match[1].str() + "] PRIMARY KEY CLUSTERED ([" + match[2].str() + "])";
      EXPECT_NE(block.find(line), std::string::npos) << line;
    } else {
      EXPECT_EQ(block.find("PRIMARY KEY"), std::string::npos);
    }
  }
  EXPECT_EQ(columns, 26);
  EXPECT_EQ(keys, 7);  // PKSequence has none
  EXPECT_EQ(recovered.size(), 8u);
  // No key direction is claimed, and the first line says so.
  EXPECT_EQ(got.script.find(" ASC"), std::string::npos);
  EXPECT_EQ(got.script.rfind("-- The direction (ASC or DESC) of the index keys is not known", 0), 0u);
}

TEST(Schema2000FixturesTest, ShippedObjectsAreLeftOutUnlessAskedFor) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(file, kCatalog2000);
  const Recovered plain = Schema(file);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.script.find("dtproperties"), std::string::npos);
  EXPECT_EQ(plain.script.find("dt_"), std::string::npos);
  EXPECT_EQ(plain.script.find("VIEW"), std::string::npos);

  const Recovered shipped = Schema(file, "--shipped ");
  EXPECT_EQ(shipped.status, 0) << shipped.err;
  EXPECT_NE(shipped.script.find("CREATE TABLE [dbo].[dtproperties]"), std::string::npos);
  EXPECT_NE(shipped.script.find("create procedure dbo.dt_generateansiname"), std::string::npos);
  EXPECT_NE(shipped.script.find("CREATE VIEW syssegments"), std::string::npos);
}

// The same database upgraded to 2008: its tables and the designer's
// procedures are what the 2000 file holds. The 2008 reader writes ASC on
// every key; the 2000 file's two system views are gone from the upgraded file.
TEST(Schema2000FixturesTest, EqualsThe2005ReaderOnTheUpgradedFile) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(file2000, kCatalog2000);
  KELVARO_REQUIRE_FIXTURE(file2008, kCatalog2008);
  const Recovered old = Schema(file2000, "--shipped ");
  const Recovered upgraded = Schema(file2008);
  ASSERT_EQ(old.status, 0) << old.err;
  ASSERT_EQ(upgraded.status, 0) << upgraded.err;
  std::string expected = upgraded.script;
  for (size_t at = 0; (at = expected.find(" ASC", at)) != std::string::npos;) expected.erase(at, 4);

  const std::map<std::string, std::string> tables2000 = CreateTables(old.script, ");\nGO\n");
  const std::map<std::string, std::string> tables2008 = CreateTables(expected, ");\nGO\n");
  EXPECT_EQ(tables2000.size(), 9u);
  EXPECT_EQ(tables2000, tables2008);
  // dtproperties: identity, default and the two-column key.
  const std::string& designer = tables2000.at("dtproperties");
  EXPECT_NE(designer.find("[id] int IDENTITY(1,1) NOT NULL,"), std::string::npos);
  EXPECT_NE(designer.find("[version] int NOT NULL CONSTRAINT [DF__dtpropert__versi__0EA330E9] DEFAULT (0),"),
            std::string::npos);
  EXPECT_NE(designer.find("CONSTRAINT [pk_dtproperties] PRIMARY KEY CLUSTERED ([id], [property])"), std::string::npos);

  std::vector<std::string> modules2000 = ModuleBlocks(old.script);
  const std::vector<std::string> modules2008 = ModuleBlocks(expected);
  ASSERT_EQ(modules2000.size(), 33u);  // 31 procedures, 2 views
  // The views are the oldest objects (they came with the server).
  EXPECT_EQ(modules2000[0].rfind("CREATE VIEW syssegments", 0), 0u);
  EXPECT_EQ(modules2000[1].rfind("CREATE VIEW sysconstraints", 0), 0u);
  modules2000.erase(modules2000.begin(), modules2000.begin() + 2);
  EXPECT_EQ(modules2000, modules2008);
}

// A copy whose sysindexes page holding the keys of Reviewer, Track and
// Review is wiped: those three keys are named as lost, the status is 1, and
// every table and the other keys still come.
TEST(Schema2000FixturesTest, AWipedSysindexesPageNamesTheKeysItLost) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(file, kCatalog2000);
  std::string bytes = ReadAll(file);
  // The page of object 2 (sysindexes; the object id at header byte 24)
  // holding the name PK_Track.
  const std::string name("P\0K\0_\0T\0r\0a\0c\0k\0", 16);
  size_t page = std::string::npos;
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    const size_t start = at / 8192 * 8192;
    if (bytes.compare(start + 24, 4, std::string("\x02\0\0\0", 4)) == 0) page = start;
  }
  ASSERT_NE(page, std::string::npos);
  std::fill(bytes.begin() + long(page) + 96, bytes.begin() + long(page) + 8192, '\0');
  const std::string copy = ::testing::TempDir() + "schema_2000_wiped_sysindexes.mdf";
  {
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  const Recovered got = Schema(copy, "", false);
  std::filesystem::remove(copy);
  EXPECT_EQ(got.status, 1);
  for (const char* table : {"Reviewer", "Track", "Review"}) {
    const std::string line = std::string("kelvaro-cli: schema: ") + table + ": the index of primary key PK_" + table +
                             " is missing: its columns are unknown";
    EXPECT_NE(got.err.find(line), std::string::npos) << got.err;
    EXPECT_EQ(got.script.find(std::string("CONSTRAINT [PK_") + table + "]"), std::string::npos);
  }
  const std::map<std::string, std::string> tables = CreateTables(got.script, ");\nGO\n");
  EXPECT_EQ(tables.size(), 8u);
  EXPECT_NE(got.script.find("CONSTRAINT [PK_Artist] PRIMARY KEY CLUSTERED ([id])"), std::string::npos);
  EXPECT_NE(got.script.find("[rating] int NOT NULL,"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro
