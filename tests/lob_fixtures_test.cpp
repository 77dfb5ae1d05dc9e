// Large values of the real files, fetched whole and compared with what their
// install scripts inserted: pubs pub_info logos (image) and pr_info texts
// (text), Northwind's category pictures, employee photos and notes (ntext)
// and supplier home pages; the in-row root of pubs-2005-b's sysdiagrams;
// and, over every table of every fixture, that each pointer the files hold
// passes the record checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "recovery/lob_display.h"
#include "recovery/lob_fetch.h"
#include "recovery/whole_table_read.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"
#include "support/reference_data.h"

namespace kelvaro {
namespace {

using testing::ScriptEncoding;
using testing::ScriptRow;
using testing::ScriptValue;

// One fixture after a catalog scan, with its tables' rows and a fetch.
class LobFile {
 public:
  explicit LobFile(const std::string& path) : scanned_(r_.ScanFixture(path).status == CatalogScanStatus::kComplete) {}

  bool scanned() const { return scanned_; }

  struct Table {
    ColumnDescriptors columns;
    std::vector<RowValues> rows;
    // The column named `name` (columns.size() when none).
    size_t Column(const std::string& name) const {
      for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].name == name) return c;
      }
      return columns.size();
    }
  };

  Table Read(const std::string& name) {
    Table out;
    const auto match = FindObjectByName(r_.store, r_.shared.SqlVersion, name);
    if (!match) {
      ADD_FAILURE() << "no table " << name;
      return out;
    }
    TableReadPlanRequest request;
    request.objectId = match->id;
    request.objectType = match->type;
    const TableReadPlan plan = PlanTableRead(request, r_.shared.SqlVersion, r_.store);
    out.columns = plan.columns;
    testing::CollectingSink sink;
    ReadTableRows(plan, PageRunOptions{}, r_.RowsContext(), sink, r_.run);
    out.rows = std::move(sink.rows);
    return out;
  }

  // Fetches the value of a cell; the bytes are in LobBuffer afterwards.
  LobFetchResult Fetch(const std::string& cell, int32_t type) {
    EXPECT_TRUE(IsLobCell(cell)) << cell;
    LobFetchContext context{r_.files, r_.shared, &r_.trace, &damage};
    return FetchLobValue(LobPointerText(cell), type, context);
  }
  const std::vector<uint8_t>& bytes() const { return r_.shared.LobBuffer; }
  // The value as text of its column's form (no cap).
  std::string Text(int32_t type) const {
    return LobDisplayText(r_.shared.LobBuffer, LobDisplayFormOf(type), false, r_.text);
  }
  std::vector<std::string> UserAndSystemTables() const {
    std::vector<std::string> names;
    for (const ObjectRow& o : r_.store.ObjectRows) {
      std::string type = o.xtype;
      while (!type.empty() && type.back() == ' ') type.pop_back();
      if (type == "U" || type == "S") names.push_back(o.name);
    }
    return names;
  }

  DamageReport damage;

 private:
  testing::CoreRecords r_;
  bool scanned_;
};

// The script value of `column` in each row of `table`, keyed by the value of
// `key` (its text as the script writes it).
std::map<std::string, ScriptValue> ScriptValues(const std::vector<ScriptRow>& script, const std::string& table,
                                                size_t key, size_t column) {
  std::map<std::string, ScriptValue> out;
  for (const ScriptRow& row : testing::RowsOf(script, table)) {
    if (row.values.size() > std::max(key, column)) out[row.values[key].text] = row.values[column];
  }
  return out;
}

const std::vector<ScriptRow>& Pubs() {
  static const std::vector<ScriptRow> rows = testing::ParseInsertScripts(
      testing::ReadScriptFile(testing::FixturesDir() + "/reference/instpubs.sql", ScriptEncoding::kOem850));
  return rows;
}
const std::vector<ScriptRow>& Northwind() {
  static const std::vector<ScriptRow> rows = testing::ParseInsertScripts(
      testing::ReadScriptFile(testing::FixturesDir() + "/reference/instnwnd.sql", ScriptEncoding::kUtf8));
  return rows;
}

TEST(LobFixturesTest, PubsLogosAndTextsEqualTheScript) {
  // pubs-2005-a keeps CR LF CR LF after two of the texts: its owner stored
  // them so.
  struct Case {
    const char* file;
    std::vector<std::string> longerTexts;
  };
  for (const Case& c : {Case{"pubs-2008/pubs.mdf", {}}, Case{"pubs-2005-a/pubs.mdf", {"0877", "9901"}}}) {
    KELVARO_REQUIRE_FIXTURE(path, c.file);
    SCOPED_TRACE(c.file);
    LobFile file(path);
    ASSERT_TRUE(file.scanned());
    const LobFile::Table table = file.Read("pub_info");
    const size_t logo = table.Column("logo");
    const size_t prInfo = table.Column("pr_info");
    ASSERT_LT(prInfo, table.columns.size());
    const auto logos = ScriptValues(Pubs(), "pub_info", 0, 1);
    const auto texts = ScriptValues(Pubs(), "pub_info", 0, 2);
    ASSERT_EQ(logos.size(), 8u);
    ASSERT_EQ(table.rows.size(), 8u);
    for (const RowValues& row : table.rows) {
      const std::string& id = row[0];
      SCOPED_TRACE(id);
      LobFetchResult result = file.Fetch(row[logo], kLobImage);
      EXPECT_TRUE(result.fetched);
      EXPECT_EQ(LobHexText(file.bytes()), "0x" + logos.at(id).text);
      EXPECT_EQ(file.bytes().size() * 2, logos.at(id).text.size());
      result = file.Fetch(row[prInfo], kLobText);
      EXPECT_TRUE(result.fetched);
      std::string expected = texts.at(id).text;
      // The script is in an OEM code page except for this one text, whose
      // "ü" it writes as the CP1252 byte 0xFC (OEM "³"): the files hold the
      // same byte.
      if (const size_t at = expected.find("M\u00B3nchen"); at != std::string::npos) expected.replace(at + 1, 2, "\u00FC");
      for (const std::string& longer : c.longerTexts) {
        if (longer == id) expected += "\r\n\r\n";
      }
      EXPECT_EQ(file.Text(kLobText), expected);
    }
    EXPECT_TRUE(file.damage.empty()) << DamageSummary(file.damage);
  }
}

TEST(LobFixturesTest, NorthwindPicturesPhotosAndNotesFetchWhole) {
  for (const char* name :
       {"northwind-2005/NORTHWND.MDF", "northwind-2008-a/northwnd.mdf", "northwind-2016/NORTHWND.MDF"}) {
    KELVARO_REQUIRE_FIXTURE(path, name);
    SCOPED_TRACE(name);
    LobFile file(path);
    ASSERT_TRUE(file.scanned());
    struct Column {
      const char* table;
      const char* column;
      size_t scriptColumn;  // position in the script's column list
      int32_t type;
    };
    for (const Column& c : {Column{"Categories", "Picture", 3, kLobImage}, Column{"Employees", "Photo", 14, kLobImage},
                            Column{"Employees", "Notes", 15, kLobNText},
                            Column{"Suppliers", "HomePage", 11, kLobNText}}) {
      SCOPED_TRACE(std::string(c.table) + "." + c.column);
      const LobFile::Table table = file.Read(c.table);
      const size_t column = table.Column(c.column);
      ASSERT_LT(column, table.columns.size());
      const auto expected = ScriptValues(Northwind(), c.table, 0, c.scriptColumn);
      int fetched = 0;
      for (const RowValues& row : table.rows) {
        if (!IsLobCell(row[column])) continue;  // NULL, or kept in the row
        const LobFetchResult result = file.Fetch(row[column], c.type);
        EXPECT_TRUE(result.fetched) << row[0];
        const ScriptValue& value = expected.at(row[0]);
        if (c.type == kLobImage) {
          // Each picture is an OLE object around a bitmap: the bitmap's own
          // size field (bytes 2-5 after "BM") ends it with the value.
          EXPECT_EQ(LobHexText(file.bytes()), "0x" + value.text) << row[0];
        } else {
          EXPECT_EQ(file.Text(c.type), value.text) << row[0];
          EXPECT_EQ(file.bytes().size() % 2, 0u);
        }
        ++fetched;
      }
      EXPECT_GT(fetched, 0);
    }
    EXPECT_TRUE(file.damage.empty()) << DamageSummary(file.damage);
  }
}

TEST(LobFixturesTest, SysdiagramsDefinitionIsAnInRowRootWithTwoLinks) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2005-b/PUBS.MDF");
  LobFile file(path);
  ASSERT_TRUE(file.scanned());
  const LobFile::Table table = file.Read("sysdiagrams");
  const size_t definition = table.Column("definition");
  ASSERT_EQ(table.rows.size(), 1u);
  const std::string& cell = table.rows[0][definition];
  const LobPointer pointer = ParseLobPointer(LobPointerText(cell));
  EXPECT_EQ(pointer.kind, LobPointerKind::kInRowRoot);
  EXPECT_EQ(pointer.links.size(), 2u);
  const LobFetchResult result = file.Fetch(cell, kLobVarBinary);
  EXPECT_TRUE(result.fetched);
  ASSERT_EQ(file.bytes().size(), 10756u);
  // A diagram is a compound document: its signature opens the value.
  const std::vector<uint8_t> signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file.bytes().begin()));
}

// Every pointer of every table of every fixture passes the record checks:
// each fetches in full (NULL roots included), and nothing reaches the damage
// report.
TEST(LobFixturesTest, EveryPointerOfTheFixturesFetches) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  int64_t textPointers = 0;
  int64_t all = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::FixturesDir())) {
    std::string extension = entry.path().extension().string();
    for (char& ch : extension) ch = char(std::tolower(uint8_t(ch)));
    if (extension != ".mdf") continue;
    SCOPED_TRACE(entry.path().string());
    LobFile file(entry.path().string());
    if (!file.scanned()) continue;  // a file cut short has no complete catalog
    for (const std::string& name : file.UserAndSystemTables()) {
      const LobFile::Table table = file.Read(name);
      for (const RowValues& row : table.rows) {
        for (size_t c = 0; c < row.size() && c < table.columns.size(); ++c) {
          if (!IsLobCell(row[c])) continue;
          const LobFetchResult result = file.Fetch(row[c], table.columns[c].xtype);
          EXPECT_TRUE(result.fetched) << name << "." << table.columns[c].name << " " << row[c];
          ++all;
          if (result.kind == LobPointerKind::kTextPointer) ++textPointers;
        }
      }
    }
    EXPECT_TRUE(file.damage.empty()) << DamageSummary(file.damage);
  }
  EXPECT_GT(textPointers, 200);
  std::printf("%lld pointers fetched, %lld of them text pointers\n", static_cast<long long>(all),
              static_cast<long long>(textPointers));
}

}  // namespace
}  // namespace kelvaro
