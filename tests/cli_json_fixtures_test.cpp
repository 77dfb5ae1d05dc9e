// kelvaro-cli --json on every database file of the fixtures: `info`,
// `tables` and `columns` print one document on stdout that a strict reader
// accepts and that holds the facts of the text form (version, files, page
// types and checks; every object's name, type and id; every column's
// descriptor), the damage object says what the --verbose text says, and a
// data command keeps its stdout and puts the damage object on the last line
// of stderr.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/json_parse.h"

namespace kelvaro {
namespace {

using testing::JsonValue;
using testing::Quote;

// Every primary data file (.mdf, any case) under the fixtures folder, sorted.
std::vector<std::string> PrimaryFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::FixturesDir())) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".mdf") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Integer(const JsonValue& value) {
  EXPECT_TRUE(value.integral) << "not an integer: " << value.string;
  return std::to_string(value.integer);
}

// The document on stdout, which must be exactly one JSON text on one line.
JsonValue Document(const std::string& out, const std::string& what) {
  EXPECT_FALSE(out.empty()) << what;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << what;
  std::string error;
  const auto value = testing::ParseJson(out, &error);
  EXPECT_TRUE(value.has_value()) << what << ": " << error << "\n" << out.substr(0, 2000);
  return value.value_or(JsonValue{});
}

// The damage report as the text form writes it under --verbose, rebuilt
// from the damage object.
std::vector<std::string> DamageLines(const JsonValue& damage) {
  std::vector<std::string> lines;
  if (!damage["file_cut"].IsNull()) lines.push_back("kelvaro-cli: " + damage["file_cut"].string);
  if (damage["summary"].string.empty()) return lines;
  lines.push_back("kelvaro-cli: " + damage["summary"].string);
  const auto objectPart = [](const JsonValue& item) {
    return item["object_id"].IsNull() ? std::string() : " (header object id " + Integer(item["object_id"]) + ")";
  };
  const auto filePart = [](const JsonValue& item) {
    if (item["file"].integer == 0) return std::string();
    return " [secondary file " + Integer(item["file"]) + ", page " + Integer(item["file_page"]) + "]";
  };
  for (const JsonValue& entry : damage["entries"].items) {
    std::string line = "  page " + Integer(entry["page"]);
    if (!entry["slot"].IsNull()) line += " slot " + Integer(entry["slot"]);
    if (!entry["offset"].IsNull()) line += " offset " + Integer(entry["offset"]);
    lines.push_back(line + ": " + entry["reason"].string + objectPart(entry) + filePart(entry));
  }
  if (damage["unlisted_entries"].integer > 0) {
    lines.push_back("  ... and " + Integer(damage["unlisted_entries"]) +
                    " more, not listed (only the first 10000 entries are kept)");
  }
  for (const JsonValue& page : damage["doubtful_pages"].items) {
    const int64_t rows = page["rows"].integer;
    lines.push_back("  page " + Integer(page["page"]) + ": " + page["check"].string + ", " + std::to_string(rows) +
                    (rows == 1 ? " row" : " rows") + " read" + objectPart(page) + filePart(page));
  }
  for (const JsonValue& fault : damage["log_damage"].items) {
    std::string line = "  offset " + Integer(fault["offset"]) + ": " + fault["kind"].string;
    if (!fault["detail"].string.empty()) line += ": " + fault["detail"].string;
    lines.push_back(line);
  }
  if (damage["unlisted_log_damage"].integer > 0) {
    lines.push_back("  ... and " + Integer(damage["unlisted_log_damage"]) + " more log faults, not listed");
  }
  return lines;
}

// The lines of the text form's stderr that belong to the damage report.
std::vector<std::string> DamageLinesOf(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(err)) {
    if (line.rfind("kelvaro-cli: ", 0) == 0 || line.rfind("  ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The command run three ways on one file: text, --verbose text, --json.
struct Runs {
  testing::CliRun text;
  testing::CliRun verbose;
  testing::CliRun json;
};

Runs RunThreeWays(const std::string& arguments) {
  Runs runs;
  runs.text = testing::RunCli(arguments, false);
  const bool ok = runs.text.status == 0;
  runs.verbose = testing::RunCli("--verbose " + arguments, ok);
  runs.json = testing::RunCli(arguments + " --json", ok);
  return runs;
}

// The same status, the same messages (those that are not the damage
// report), and the damage object equal to the --verbose report.
void ExpectSameDamage(const Runs& runs, const JsonValue& damage, const std::string& what) {
  EXPECT_EQ(runs.json.status, runs.text.status) << what;
  EXPECT_EQ(DamageLines(damage), DamageLinesOf(runs.verbose.err)) << what;
  std::string textNotes;
  for (const std::string& line : Lines(runs.text.err)) {
    if (line.rfind("kelvaro-cli: ", 0) != 0) textNotes += line + "\n";
  }
  EXPECT_EQ(runs.json.err, textNotes) << what;
}

void CheckInfo(const std::string& path) {
  const Runs runs = RunThreeWays("info " + Quote(path));
  const JsonValue doc = Document(runs.json.out, "info " + path);
  EXPECT_EQ(doc["command"].string, "info");
  ExpectSameDamage(runs, doc["damage"], "info " + path);
  if (runs.text.status != 0) return;
  const JsonValue& version = doc["version"];
  std::string expected = "version word: " + Integer(version["word"]) + "\n";
  expected += "version: " + version["text"].string + "\n";
  EXPECT_EQ(version["text"].string.rfind(version["name"].string, 0), 0u) << path;
  if (version["word_kind"].string == "known" && version["text"].string.find("as asked") == std::string::npos) {
    EXPECT_EQ(version["text"].string.rfind(version["word_name"].string, 0), 0u) << path;
  }
  for (const JsonValue& file : doc["files"].items) {
    expected += "file " + Integer(file["index"]) + ": " + file["path"].string + " pages " + Integer(file["pages"]) +
                " base " + Integer(file["base"]) + "\n";
  }
  expected += "total pages: " + Integer(doc["total_pages"]) + "\n";
  expected += "page types:";
  int64_t typed = 0;
  for (const JsonValue& type : doc["page_types"].items) {
    expected += " " + Integer(type["type"]) + "=" + Integer(type["count"]);
    typed += type["count"].integer;
  }
  EXPECT_EQ(typed, doc["total_pages"].integer) << path;
  expected += "\n";
  const JsonValue& checks = doc["page_checks"];
  expected += "page checks: " + Integer(checks["verified"]) + " verified, " + Integer(checks["failed"]) +
              " failed, " + Integer(checks["without_check"]) + " without checksum or torn bits\n";
  expected += "torn-page bits: " + Integer(checks["torn_bits_held"]) + " held, " + Integer(checks["torn"]) + " torn\n";
  const auto& failing = checks["failing_pages"].items;
  EXPECT_EQ(int64_t(failing.size()), checks["failed"].integer + checks["torn"].integer) << path;
  if (!failing.empty()) {
    expected += "pages failing checks:";
    for (size_t i = 0; i < failing.size() && i < 50; ++i) expected += " " + Integer(failing[i]);
    if (failing.size() > 50) expected += " ...";
    expected += "\n";
  }
  EXPECT_EQ(runs.text.out, expected) << path;
  EXPECT_EQ(doc["unread_pages"].integer > 0, runs.text.err.find("page(s) could not be read in full") != std::string::npos)
      << path;
}

// tsv escapes of the text form (backslash, tab, LF, CR).
std::string TsvEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Checks `tables --all` and returns the ids of the user tables the plain
// `tables` lists.
std::vector<std::string> CheckTables(const std::string& path) {
  const Runs all = RunThreeWays("tables --all " + Quote(path));
  const JsonValue doc = Document(all.json.out, "tables --all " + path);
  EXPECT_EQ(doc["command"].string, "tables");
  EXPECT_TRUE(doc["all"].boolean);
  ExpectSameDamage(all, doc["damage"], "tables --all " + path);
  std::string expected;
  for (const JsonValue& table : doc["tables"].items) {
    expected += TsvEscaped(table["name"].string) + "\t" + TsvEscaped(table["type"].string) + "\t" +
                Integer(table["id"]) + "\n";
  }
  EXPECT_EQ(all.text.out, expected) << path;

  const testing::CliRun users = testing::RunCli("tables " + Quote(path), false);
  const testing::CliRun usersJson = testing::RunCli("tables --json " + Quote(path), users.status == 0);
  EXPECT_EQ(usersJson.status, users.status) << path;
  const JsonValue userDoc = Document(usersJson.out, "tables " + path);
  EXPECT_FALSE(userDoc["all"].boolean);
  std::string userText;
  std::vector<std::string> ids;
  for (const JsonValue& table : userDoc["tables"].items) {
    userText += TsvEscaped(table["name"].string) + "\t" + TsvEscaped(table["type"].string) + "\t" +
                Integer(table["id"]) + "\n";
    ids.push_back(Integer(table["id"]));
  }
  EXPECT_EQ(users.out, userText) << path;
  return ids;
}

void CheckColumns(const std::string& path, const std::string& id) {
  const std::string what = "columns --id " + id + " " + path;
  const Runs runs = RunThreeWays("columns --id " + id + " " + Quote(path));
  const JsonValue doc = Document(runs.json.out, what);
  EXPECT_EQ(doc["command"].string, "columns");
  ExpectSameDamage(runs, doc["damage"], what);
  if (runs.text.status != 0) return;
  EXPECT_EQ(Integer(doc["table"]["id"]), id) << what;
  std::string expected;
  for (const JsonValue& column : doc["columns"].items) {
    expected += column["name"].string;
    for (const char* key : {"xtype", "length", "xprec", "xscale", "xoffset", "colorder", "bitpos"}) {
      expected += "\t" + Integer(column[key]);
    }
    expected += "\n";
  }
  EXPECT_EQ(runs.text.out, expected) << what;
}

TEST(CliJsonFixturesTest, InfoTablesAndColumnsOnEveryFile) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  const std::vector<std::string> files = PrimaryFiles();
  ASSERT_FALSE(files.empty()) << "no .mdf file in " << testing::FixturesDir();
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    CheckInfo(path);
    const std::vector<std::string> ids = CheckTables(path);
    // The first few user tables: every column type the files hold shows up
    // in them, and each run scans the catalog again.
    for (size_t i = 0; i < ids.size() && i < 3; ++i) CheckColumns(path, ids[i]);
  }
}

// A data command keeps stdout as it is; its damage object is the last line
// of stderr. The cut copy has damage to report, a whole file none.
TEST(CliJsonFixturesTest, DataCommandsPutTheDamageOnStderr) {
  KELVARO_REQUIRE_CLI();
  struct Case {
    const char* file;
    const char* arguments;
    bool damaged;
  };
  const std::vector<Case> cases = {
      {"aspnetdb-2008r2-truncated/ASPNETDB.MDF", "rows --table aspnet_Users", true},
      {"aspnetdb-2008r2-truncated/ASPNETDB.MDF", "script --table aspnet_Users", true},
      {"northwind-2008-a/northwnd.mdf", "rows --table Shippers", false},
      {"northwind-2008-a/northwnd.mdf", "deleted --table Shippers", false},
  };
  for (const Case& c : cases) {
    KELVARO_REQUIRE_FIXTURE(path, c.file);
    const std::string what = std::string(c.arguments) + " " + c.file;
    const Runs runs = RunThreeWays(std::string(c.arguments) + " " + Quote(path));
    EXPECT_EQ(runs.json.out, runs.text.out) << what;
    const std::vector<std::string> errLines = Lines(runs.json.err);
    ASSERT_FALSE(errLines.empty()) << what;
    std::string error;
    const auto last = testing::ParseJson(errLines.back(), &error);
    ASSERT_TRUE(last.has_value()) << what << ": " << error << "\n" << errLines.back();
    ASSERT_EQ(last->members.size(), 1u) << what;
    const JsonValue& damage = (*last)["damage"];
    EXPECT_EQ(runs.json.status, runs.text.status) << what;
    EXPECT_EQ(DamageLines(damage), DamageLinesOf(runs.verbose.err)) << what;
    EXPECT_EQ(!damage["file_cut"].IsNull() || !damage["summary"].string.empty(), c.damaged) << what;
    // The other messages are those of the text form.
    std::string notes;
    for (size_t i = 0; i + 1 < errLines.size(); ++i) notes += errLines[i] + "\n";
    std::string textNotes;
    for (const std::string& line : Lines(runs.text.err)) {
      if (line.rfind("kelvaro-cli: ", 0) != 0) textNotes += line + "\n";
    }
    EXPECT_EQ(notes, textNotes) << what;
  }
}

// A copy whose catalog holds a hostile name: every UTF-16 "Shippers" in the
// file becomes U+0001, a quote, a backslash, a lone surrogate, a tab and
// "per", and the first slot entry of each page holding one is made unusable.
// The pages' checksums then fail (read anyway: doubtful pages) and the
// catalog scan skips a record per page: the document stays valid JSON, the
// name comes back with its characters, and the damage object lists what
// the --verbose text lists.
TEST(CliJsonFixturesTest, HostileNameInADamagedCopy) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  std::vector<char> bytes = testing::ReadAll(source);
  const std::string from("S\0h\0i\0p\0p\0e\0r\0s\0", 16);
  const std::string to("\x01\0\"\0\\\0\x00\xD8\t\0p\0e\0r\0", 16);
  std::vector<size_t> pages;
  for (size_t at = 0; at + from.size() <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, from.data(), from.size()) != 0) continue;
    std::memcpy(bytes.data() + at, to.data(), to.size());
    if (pages.empty() || pages.back() != at / 8192) pages.push_back(at / 8192);
  }
  ASSERT_FALSE(pages.empty());
  for (size_t page : pages) testing::PutU16(bytes, page * 8192 + 8190, 0xFFFF);
  const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                     ("kelvaro-json-" + std::to_string(::getpid()) + ".mdf");
  testing::WriteAll(copy.string(), bytes);

  const Runs runs = RunThreeWays("tables --all " + Quote(copy.string()));
  std::filesystem::remove(copy);
  const JsonValue doc = Document(runs.json.out, "tables on the damaged copy");
  ExpectSameDamage(runs, doc["damage"], "tables on the damaged copy");
  const JsonValue& damage = doc["damage"];
  EXPECT_FALSE(damage["entries"].items.empty());
  EXPECT_FALSE(damage["doubtful_pages"].items.empty());
  bool found = false;
  for (const JsonValue& table : doc["tables"].items) {
    if (table["name"].string.rfind("\x01\"\\", 0) == 0) {
      found = true;
      EXPECT_NE(table["name"].string.find("\tper"), std::string::npos) << table["name"].string;
    }
  }
  EXPECT_TRUE(found) << runs.json.out;
}

}  // namespace
}  // namespace kelvaro
