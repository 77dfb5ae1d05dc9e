// A catalog that survives damage, on real files: the known layouts of the
// object list and the allocation units agree with every intact file of their
// version; copies of northwind-2008-a with one changed byte on the catalog
// pages whose damage used to take the whole table list still list and read
// every user table; a copy without one column row or one layout row still
// reads its table, and the notes name the column; a column row whose type is
// made one not decoded yet gives the column's bytes, and a note.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "record/system_schemas.h"
#include "record/system_tables.h"
#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::FixturePath;
using testing::Quote;
using testing::RunCli;

constexpr int64_t kPage = 8192;

// A private copy of a fixture in a temporary folder, removed at the end.
class DamagedCopy {
 public:
  explicit DamagedCopy(const std::string& source, const std::string& tag) {
    dir_ = std::filesystem::temp_directory_path() /
           ("kelvaro-catalog-damage-" + std::to_string(::getpid()) + "-" + tag);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "copy.mdf").string();
    std::filesystem::copy_file(source, path_, std::filesystem::copy_options::overwrite_existing);
  }
  ~DamagedCopy() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }

  uint8_t Read(int32_t page, int32_t offset) const {
    std::ifstream f(path_, std::ios::binary);
    f.seekg(page * kPage + offset);
    return static_cast<uint8_t>(f.get());
  }
  void Write(int32_t page, int32_t offset, uint8_t value) const {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(page * kPage + offset);
    f.put(static_cast<char>(value));
  }
  // The record offset of slot `slot` of `page`.
  uint16_t SlotOffset(int32_t page, int32_t slot) const {
    return static_cast<uint16_t>(Read(page, 8190 - 2 * slot) | (Read(page, 8191 - 2 * slot) << 8));
  }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// "name<TAB>U<TAB>id" lines of `tables`, and the row count each table reads.
std::map<std::string, std::string> RowCounts(const std::string& path, const std::string& tables) {
  std::map<std::string, std::string> counts;
  size_t start = 0;
  while (start < tables.size()) {
    const size_t end = tables.find('\n', start);
    const std::string line = tables.substr(start, end - start);
    start = end == std::string::npos ? tables.size() : end + 1;
    const size_t lastTab = line.rfind('\t');
    if (lastTab == std::string::npos) continue;
    const testing::CliRun rows = RunCli("rows --id " + line.substr(lastTab + 1) + " --format tsv " + Quote(path));
    counts[line] = rows.out;
  }
  return counts;
}

// Every file of a version gives objects 34 and 7 (2005/2008) and object 1
// (2000) the known layout through its own column rows: the scan says nothing
// about a known layout, and the descriptors are the layout's.
TEST(KnownLayoutFixturesTest, EveryIntactFileGivesTheKnownLayout) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  KELVARO_REQUIRE_CLI();
  const struct {
    const char* file;
    SqlVersion version;
  } files[] = {
      {"catalog-2000/catalog_Data.MDF", SqlVersion::k2000},
      {"pubs-2005-a/pubs.mdf", SqlVersion::k2005},
      {"pubs-2005-b/PUBS.MDF", SqlVersion::k2005},
      {"northwind-2005/NORTHWND.MDF", SqlVersion::k2005},
      {"aspnetdb-2005/aspnetdb.mdf", SqlVersion::k2005},
      {"renthouse-2005-series/RentHouse1.v11-2015-05-18-86325c1.mdf", SqlVersion::k2005},
      {"northwind-2008-a/northwnd.mdf", SqlVersion::k2008},
      {"northwind-2008-b/NORTHWND.MDF", SqlVersion::k2008},
      {"pubs-2008/pubs.mdf", SqlVersion::k2008},
      {"catalog-2008/catalog_Data.MDF", SqlVersion::k2008},
      {"aspnetdb-2008-series/ASPNETDB.v5-2010-01-24-d9dad26.MDF", SqlVersion::k2008},
      {"bookshop-2008r2/Bookshop.mdf", SqlVersion::k2008},
      {"northwind-2008r2/NORTHWND.MDF", SqlVersion::k2008},
      {"aspnetdb-2008r2-truncated/ASPNETDB.MDF", SqlVersion::k2008},
  };
  for (const auto& f : files) {
    const std::string path = FixturePath(f.file);
    ASSERT_FALSE(path.empty()) << f.file;
    int layouts = 0;
    for (const SystemTable& table : SystemTables(f.version)) {
      if (table.knownLayout.empty()) continue;
      ++layouts;
      const testing::CliRun run = RunCli("columns --id " + std::to_string(table.objectId) + " " + Quote(path));
      EXPECT_EQ(run.err.find("known layout"), std::string::npos) << f.file << " object " << table.objectId;
      std::string expected;
      for (const SchemaColumn& c : table.knownLayout) expected += std::string(c.name) + "\t";
      std::string names;
      for (size_t at = 0; at < run.out.size();) {
        const size_t end = run.out.find('\n', at);
        names += run.out.substr(at, run.out.find('\t', at) - at) + "\t";
        at = end == std::string::npos ? run.out.size() : end + 1;
      }
      EXPECT_EQ(names, expected) << f.file << " object " << table.objectId;
    }
    EXPECT_EQ(layouts, 2) << f.file;
  }
}

// One changed byte on each catalog page of northwind-2008-a whose damage
// took the whole list: the rowset row of the object list (page 18), a
// layout row of it (page 48), and the headers of the two object-list pages
// (110, 114), which now come back through the page chain, and their slot
// counts, which the slot array gives back.
TEST(DamagedCatalogFixturesTest, OneChangedByteKeepsEveryTableAndItsRows) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  KELVARO_REQUIRE_CLI();
  const testing::CliRun intact = RunCli("tables " + Quote(source));
  ASSERT_EQ(intact.status, 0);
  const std::map<std::string, std::string> intactRows = RowCounts(source, intact.out);
  ASSERT_EQ(intactRows.size(), 13u);

  const struct {
    const char* what;
    int32_t page;
    int32_t offset;
    uint8_t value;
  } cases[] = {
      {"rowset row of the object list: its object id", 18, 729, 0xDD},
      {"layout row of the object names: its fixed-part length", 48, 1834, 0x00},
      {"layout row of the object names: its status byte", 48, 1832, 0x0E},
      {"object-list page: page type", 110, 1, 0x02},
      {"object-list page: object id", 114, 24, 0xDD},
      {"object-list page: index id", 114, 6, 0x00},
      {"object-list page: type flags", 114, 2, 0x00},
      {"object-list page: its slot count", 114, 22, 0x00},
      {"the last object-list page: its slot count", 116, 22, 0x00},
  };
  for (const auto& c : cases) {
    DamagedCopy copy(source, std::to_string(c.page) + "-" + std::to_string(c.offset));
    ASSERT_NE(copy.Read(c.page, c.offset), c.value) << c.what;
    copy.Write(c.page, c.offset, c.value);
    const testing::CliRun tables = RunCli("tables " + Quote(copy.path()));
    EXPECT_EQ(tables.status, 0) << c.what << "\n" << tables.err;
    EXPECT_EQ(tables.out, intact.out) << c.what;
    EXPECT_EQ(RowCounts(copy.path(), tables.out), intactRows) << c.what;
  }
}

// The slot count of an object-list page of catalog-2000 whose records are
// not laid one after the other (page 127): zeroed, or grown by a changed
// high byte until its array would cover the records, every table stays.
TEST(DamagedCatalogFixturesTest, ChangedSlotCountOfAFragmentedPageKeepsEveryTable) {
  KELVARO_REQUIRE_FIXTURE(source, "catalog-2000/catalog_Data.MDF");
  KELVARO_REQUIRE_CLI();
  const testing::CliRun intact = RunCli("tables " + Quote(source));
  ASSERT_EQ(intact.status, 0);
  const std::map<std::string, std::string> intactRows = RowCounts(source, intact.out);
  ASSERT_EQ(intactRows.size(), 9u);
  const struct {
    int32_t offset;
    uint8_t value;
  } cases[] = {{22, 0x00}, {23, 0x01}, {23, 0xFF}};
  for (const auto& c : cases) {
    DamagedCopy copy(source, "127-" + std::to_string(c.offset) + "-" + std::to_string(c.value));
    ASSERT_NE(copy.Read(127, c.offset), c.value);
    copy.Write(127, c.offset, c.value);
    const testing::CliRun tables = RunCli("tables " + Quote(copy.path()));
    EXPECT_EQ(tables.status, 0) << c.offset << " " << int(c.value) << "\n" << tables.err;
    EXPECT_EQ(tables.out, intact.out) << c.offset << " " << int(c.value);
    EXPECT_EQ(RowCounts(copy.path(), tables.out), intactRows) << c.offset << " " << int(c.value);
  }
}

// A catalog row whose key decodes to NULL (the object id of one object-list
// row) is not stored and is reported with its page and slot; the other
// objects stay.
TEST(DamagedCatalogFixturesTest, ObjectRowWithoutItsKeyIsReported) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  KELVARO_REQUIRE_CLI();
  DamagedCopy copy(source, "null-key");
  // Set the null bit of column 1 (id) of slot 0 of page 114.
  const uint16_t record = copy.SlotOffset(114, 0);
  const uint16_t fixedEnd = static_cast<uint16_t>(copy.Read(114, record + 2) | (copy.Read(114, record + 3) << 8));
  const int32_t bitmap = record + fixedEnd + 2;
  copy.Write(114, bitmap, static_cast<uint8_t>(copy.Read(114, bitmap) | 1));
  const testing::CliRun tables = RunCli("--verbose tables --all " + Quote(copy.path()), false);
  EXPECT_NE(tables.err.find("page 114 slot 0: catalog row without its key (header object id 34)"), std::string::npos)
      << tables.err;
  EXPECT_EQ(tables.out.find("<NULL>"), std::string::npos);
}

// The records of the data pages of `objectId` in a copy: page, record
// offset and the page's bytes, for each slot in turn, until `visit` says stop.
void ForEachRecord(const DamagedCopy& copy, int32_t objectId,
                   const std::function<bool(int32_t page, uint16_t record, const std::string& bytes)>& visit) {
  const int64_t pages = static_cast<int64_t>(std::filesystem::file_size(copy.path()) / kPage);
  std::ifstream f(copy.path(), std::ios::binary);
  std::string bytes(kPage, '\0');
  for (int32_t page = 0; page < pages; ++page) {
    f.seekg(page * kPage);
    f.read(bytes.data(), kPage);
    const auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)); };
    if (bytes[1] != 1 || int32_t(u16(24) | (uint32_t(u16(26)) << 16)) != objectId) continue;
    for (int32_t slot = 0; slot < u16(22); ++slot) {
      const uint16_t r = u16(8190 - 2 * slot);
      if (r < 96 || r + 64 > kPage) continue;
      if (visit(page, r, bytes)) return;
    }
  }
}

int32_t I32(const std::string& bytes, size_t at) {
  return int32_t(uint32_t(uint8_t(bytes[at])) | (uint32_t(uint8_t(bytes[at + 1])) << 8) |
                 (uint32_t(uint8_t(bytes[at + 2])) << 16) | (uint32_t(uint8_t(bytes[at + 3])) << 24));
}

// A column whose column row is gone (its record no longer a data record) is
// left out and named; a column whose layout row is gone reads <NULL> and is
// named. Either way every row of the table is still read.
TEST(DamagedCatalogFixturesTest, ColumnWithoutItsRowsIsNamed) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  KELVARO_REQUIRE_CLI();
  const testing::CliRun intact = RunCli("rows --table Customers --format tsv " + Quote(source));
  ASSERT_EQ(intact.status, 0);
  const testing::CliRun tables = RunCli("tables " + Quote(source));
  const size_t at = tables.out.find("Customers\tU\t");
  ASSERT_NE(at, std::string::npos);
  const int32_t customers = std::stoi(tables.out.substr(at + 12));
  constexpr int32_t kFax = 11;  // Fax is the 11th column of Customers

  // The column row (object 41): id at 4, colid at 10.
  {
    DamagedCopy copy(source, "colpar");
    bool broken = false;
    ForEachRecord(copy, 41, [&](int32_t page, uint16_t r, const std::string& bytes) {
      if (I32(bytes, r + 4) != customers || I32(bytes, r + 10) != kFax) return false;
      copy.Write(page, r, 0x0E);  // status byte: no longer a data record
      return broken = true;
    });
    ASSERT_TRUE(broken);
    const testing::CliRun rows = RunCli("rows --table Customers --format tsv " + Quote(copy.path()));
    EXPECT_EQ(rows.status, 0);
    EXPECT_NE(rows.err.find("column id 11 of Customers has no column row: left out of the rows"), std::string::npos)
        << rows.err;
    EXPECT_EQ(std::count(rows.out.begin(), rows.out.end(), '\n'), std::count(intact.out.begin(), intact.out.end(), '\n'));
    EXPECT_EQ(rows.out.find("\tFax\t"), std::string::npos);
  }
  // The layout row (object 3): rscolid at 12 is the column id; of the rows
  // with column id 11 the one of Customers' rowset is the one whose removal
  // leaves Fax without a layout.
  {
    DamagedCopy copy(source, "rscol");
    const std::string note = "column Fax of Customers has no layout row: read as <NULL>";
    bool broken = false;
    ForEachRecord(copy, 3, [&](int32_t page, uint16_t r, const std::string& bytes) {
      if (I32(bytes, r + 12) != kFax) return false;
      copy.Write(page, r, 0x0E);
      const testing::CliRun probe = RunCli("script --table Customers " + Quote(copy.path()));
      if (probe.err.find(note) != std::string::npos) return broken = true;
      copy.Write(page, r, uint8_t(bytes[r]));
      return false;
    });
    ASSERT_TRUE(broken);
    const testing::CliRun rows = RunCli("rows --table Customers --format tsv " + Quote(copy.path()));
    EXPECT_EQ(rows.status, 0);
    EXPECT_NE(rows.err.find(note), std::string::npos) << rows.err;
    EXPECT_EQ(std::count(rows.out.begin(), rows.out.end(), '\n'), std::count(intact.out.begin(), intact.out.end(), '\n'));
  }
}

// The column row's type made xml (and, read from 2012 on, geography): the
// column's values come out as their bytes in hexadecimal, and the notes
// name the column once. 2008 refuses a table with a geography column.
TEST(DamagedCatalogFixturesTest, ColumnOfATypeNotDecodedIsWrittenAsItsBytes) {
  KELVARO_REQUIRE_FIXTURE(northwind2008, "northwind-2008-a/northwnd.mdf");
  KELVARO_REQUIRE_FIXTURE(northwind2012, "northwind-2012/Northwind.mdf");
  KELVARO_REQUIRE_CLI();
  constexpr int32_t kFax = 11;  // Fax is the 11th column of Customers, an nvarchar
  struct Case {
    const std::string& source;
    uint8_t xtype;
    int32_t utype;
    const char* name;
  };
  const Case cases[] = {{northwind2008, 241, 241, "xml"}, {northwind2008, 240, 130, nullptr},
                        {northwind2012, 241, 241, "xml"}, {northwind2012, 240, 130, "geography"}};
  // The intact rows and the table's object id, per file.
  std::map<std::string, std::pair<std::string, int32_t>> intactOf;
  for (const std::string* source : {&northwind2008, &northwind2012}) {
    const testing::CliRun intact = RunCli("rows --table Customers --format tsv " + Quote(*source));
    ASSERT_EQ(intact.status, 0);
    const testing::CliRun tables = RunCli("tables " + Quote(*source));
    const size_t at = tables.out.find("Customers\tU\t");
    ASSERT_NE(at, std::string::npos);
    intactOf[*source] = {intact.out, std::stoi(tables.out.substr(at + 12))};
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " as type " + std::to_string(c.xtype) + "/" + std::to_string(c.utype));
    const auto& [intactOut, customers] = intactOf[c.source];

    // The column row (object 41): id at 4, colid at 10, xtype at 14, utype at 15.
    DamagedCopy copy(c.source, "type");
    bool changed = false;
    ForEachRecord(copy, 41, [&](int32_t page, uint16_t r, const std::string& bytes) {
      if (I32(bytes, r + 4) != customers || I32(bytes, r + 10) != kFax) return false;
      copy.Write(page, r + 14, c.xtype);
      for (int k = 0; k < 4; ++k) copy.Write(page, r + 15 + k, uint8_t(c.utype >> (8 * k)));
      return changed = true;
    });
    ASSERT_TRUE(changed);
    // (A refusal fails at once: no waiting for a lock.)
    const testing::CliRun rows =
        RunCli("rows --table Customers --format tsv " + Quote(copy.path()), c.name != nullptr);
    if (c.name == nullptr) {
      EXPECT_EQ(rows.status, 1);
      EXPECT_NE(rows.err.find("this version not support for data type :240"), std::string::npos) << rows.err;
      continue;
    }
    ASSERT_EQ(rows.status, 0) << rows.err;
    const std::string note = "kelvaro-cli: column Fax of Customers has type " + std::string(c.name) +
                             ", which this program cannot decode yet: written as its bytes in hexadecimal\n";
    const size_t first = rows.err.find(note);
    EXPECT_NE(first, std::string::npos) << rows.err;
    EXPECT_EQ(rows.err.find(note, first + 1), std::string::npos) << "once: " << rows.err;
    // Each Fax text of the intact file, as the hexadecimal of its UTF-16
    // bytes.
    auto fields = [](const std::string& line) {
      std::vector<std::string> out;
      size_t start = 0;
      for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        out.push_back(line.substr(start, tab - start));
      }
      out.push_back(line.substr(start));
      return out;
    };
    std::istringstream intactLines(intactOut), rowLines(rows.out);
    std::string a, b;
    int faxes = 0;
    while (std::getline(intactLines, a) && std::getline(rowLines, b)) {
      const std::vector<std::string> was = fields(a), now = fields(b);
      ASSERT_EQ(was.size(), now.size());
      for (size_t i = 0; i < was.size(); ++i) {
        if (i + 1 != kFax || was[i] == "Fax") {
          EXPECT_EQ(now[i], was[i]);
          continue;
        }
        std::string hex = "0x";
        for (unsigned char ch : was[i]) {
          static const char* digits = "0123456789ABCDEF";
          for (uint8_t byte : {uint8_t(ch), uint8_t(0)}) {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
          }
        }
        // A zero-length value is the empty text whatever the type.
        const bool kept = was[i] == "<NULL>" || was[i].empty();
        EXPECT_EQ(now[i], kept ? was[i] : hex);
        if (!kept) ++faxes;
      }
    }
    EXPECT_GT(faxes, 20);
    EXPECT_FALSE(std::getline(intactLines, a) || std::getline(rowLines, b));
  }
}

// A file whose object list is gone: `tables` says so and fails.
TEST(DamagedCatalogFixturesTest, NoUserTableFailsTheTablesCommand) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  KELVARO_REQUIRE_CLI();
  DamagedCopy copy(source, "no-list");
  // Every object-list page (34/1) loses its page type and object id: two
  // fields each, so no page chain takes them back either.
  std::vector<int32_t> pages;
  ForEachRecord(copy, 34, [&](int32_t page, uint16_t, const std::string& bytes) {
    if (bytes[6] == 1 && bytes[7] == 0 && (pages.empty() || pages.back() != page)) pages.push_back(page);
    return false;
  });
  ASSERT_FALSE(pages.empty());
  for (int32_t page : pages) {
    copy.Write(page, 1, 0x00);
    copy.Write(page, 24, 0x00);
  }
  const testing::CliRun tables = RunCli("tables " + Quote(copy.path()), false);
  EXPECT_EQ(tables.status, 1);
  EXPECT_NE(tables.err.find("found no user table"), std::string::npos) << tables.err;
}

}  // namespace
}  // namespace kelvaro
