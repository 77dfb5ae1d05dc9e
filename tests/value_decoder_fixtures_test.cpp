// The value decoder on the rows of real files, read as the published data
// scripts wrote them: a 2000 user table described by the file's own catalog
// (bigint, varchar, datetime) and Northwind's order lines (int, money,
// smallint, real).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "record/system_schemas.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/mount.h"
#include "record/page_parser.h"
#include "support/collecting_sink.h"
#include "support/fixtures.h"
#include "support/mounted_fixture.h"

namespace kelvaro {
namespace {

// A mounted file whose data pages can be parsed by the object id in their
// headers (2000 files, and tables of 2005 files upgraded from 2000).
class Mounted : public testing::MountedFixture {
 public:
  using MountedFixture::MountedFixture;

  // The object ids in the headers of data pages, each once.
  std::vector<int32_t> DataObjectIds() const {
    std::vector<int32_t> ids;
    for (const PageDirectoryEntry& e : directory()) {
      if (e.pageType != 1) continue;
      bool seen = false;
      for (int32_t id : ids) seen = seen || id == e.objectId;
      if (!seen) ids.push_back(e.objectId);
    }
    return ids;
  }

  std::vector<RowValues> Rows(int32_t objectId, const ColumnDescriptors& columns) {
    testing::CollectingSink sink(testing::CollectingSink::Keep::kEveryRow);
    ParsePages(objectId, columns, sink);
    return sink.EveryValues();
  }
};

size_t IndexOf(const ColumnDescriptors& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// The descriptors of object `id` from the file's column rows (object 3).
ColumnDescriptors ColumnsOf(Mounted& db, int32_t id) {
  ColumnDescriptors schema;
  EXPECT_TRUE(BuiltInSchemaDescriptors(SqlVersion::k2000, 3, schema));
  ColumnDescriptors out;
  for (const RowValues& row : db.Rows(3, schema)) {
    auto number = [&](std::string_view name) { return ParseCatalogInt(row[IndexOf(schema, name)]); };
    if (number("id") != id || number("colstat") == 4) continue;
    ColumnDescriptor d;
    d.name = row[IndexOf(schema, "name")];
    d.id = id;
    d.xtype = number("xtype");
    d.xusertype = number("xusertype");
    d.length = number("length");
    d.xprec = number("xprec");
    d.xscale = number("xscale");
    d.colid = number("colid");
    d.xoffset = number("xoffset");
    d.bitpos = number("bitpos");
    d.colorder = number("colorder");
    out.push_back(d);
  }
  return out;
}

TEST(ValueDecoderFixtures, RecordingRowsOfCatalog2000ReadAsTheirScript) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  Mounted db(path);
  ASSERT_TRUE(db.mounted());

  const ColumnDescriptors objectColumns = ColumnsOf(db, 1);
  int32_t recordingId = 0;
  for (const RowValues& row : db.Rows(1, objectColumns)) {
    if (row[IndexOf(objectColumns, "name")] == "Recording" &&
        TrimControl(row[IndexOf(objectColumns, "xtype")]) == "U") {
      recordingId = ParseCatalogInt(row[IndexOf(objectColumns, "id")]);
    }
  }
  ASSERT_GT(recordingId, 0);

  const ColumnDescriptors columns = ColumnsOf(db, recordingId);
  ASSERT_EQ(columns.size(), 5u);
  const std::vector<RowValues> rows = db.Rows(recordingId, columns);

  // dbo.Recording.data.sql: (4, 'The Rising', '2002-07-30 00:00:00', 4, 4),
  // (100001, 'Example Recording Title', '2003-08-06 00:00:00', 100001, 100001).
  struct Expected {
    const char* id;
    const char* title;
    const char* releasedate;
  };
  const Expected expected[] = {
      {"4", "The Rising", "2002-07-30 00:00:00.000"},
      {"100001", "Example Recording Title", "2003-08-06 00:00:00.000"},
  };
  for (const Expected& e : expected) {
    bool found = false;
    for (const RowValues& row : rows) {
      if (row[IndexOf(columns, "id")] != e.id) continue;
      found = true;
      EXPECT_EQ(row[IndexOf(columns, "title")], e.title);
      EXPECT_EQ(row[IndexOf(columns, "releasedate")], e.releasedate);
      EXPECT_EQ(row[IndexOf(columns, "labelid")], e.id);
      EXPECT_EQ(row[IndexOf(columns, "artistid")], e.id);
    }
    EXPECT_TRUE(found) << "no Recording row " << e.id << " among " << rows.size();
  }
}

ColumnDescriptor Fixed(const char* name, int32_t xtype, int32_t length, int32_t xoffset, int32_t colorder) {
  ColumnDescriptor d;
  d.name = name;
  d.xtype = xtype;
  d.length = length;
  d.xoffset = xoffset;
  d.colorder = colorder;
  return d;
}

TEST(ValueDecoderFixtures, NorthwindOrderLinesOf2005ReadAsTheirScript) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2005/NORTHWND.MDF");
  Mounted db(path);
  ASSERT_TRUE(db.mounted());
  ASSERT_EQ(db.version(), SqlVersion::k2005);

  // CREATE TABLE "Order Details" (OrderID int, ProductID int, UnitPrice
  // money, Quantity smallint, Discount real), all NOT NULL.
  const ColumnDescriptors columns = {
      Fixed("OrderID", 56, 4, 4, 1),   Fixed("ProductID", 56, 4, 8, 2),  Fixed("UnitPrice", 60, 8, 12, 3),
      Fixed("Quantity", 52, 2, 20, 4), Fixed("Discount", 59, 4, 22, 5),
  };
  // The table is the object whose pages hold the script's first order line
  // (the object list of a 2005 file needs the catalog join, not tested here).
  const RowValues first = {"10248", "11", "14", "12", "0"};
  std::vector<RowValues> rows;
  for (int32_t objectId : db.DataObjectIds()) {
    std::vector<RowValues> candidate = db.Rows(objectId, columns);
    for (const RowValues& row : candidate) {
      if (row == first) rows = candidate;
    }
  }
  ASSERT_FALSE(rows.empty()) << "no object holds the order line 10248/11";
  EXPECT_EQ(rows.size(), 2155u);

  // instnwnd.sql: INSERT "Order Details" VALUES(10248,11,14,12,0), …
  const RowValues expected[] = {
      {"10248", "42", "9.8", "10", "0"},
      {"10250", "51", "42.4", "35", "0.150000005960464"},  // real 0.15, widened
      {"10250", "65", "16.8", "15", "0.150000005960464"},
  };
  for (const RowValues& e : expected) {
    bool found = false;
    for (const RowValues& row : rows) found = found || row == e;
    EXPECT_TRUE(found) << "no order line " << e[0] << "/" << e[1] << " " << e[2] << " " << e[3] << " " << e[4];
  }
}

}  // namespace
}  // namespace kelvaro
