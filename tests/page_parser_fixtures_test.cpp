// The page parser on the catalog pages of real database files.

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

using testing::CollectingSink;
using testing::MountedFixture;

// Parses the pages of `objectId` (and `indexId`, when not negative).
int ParseObjectPages(MountedFixture& db, int32_t objectId, int indexId, const ColumnDescriptors& columns,
                     RowSink& sink) {
  // The filter lambda keeps every page directory entry when `indexId` is negative, and otherwise
  // only entries whose `indexId` matches. The tests go on only when the result is positive.
  return db.ParsePages(objectId, columns, sink,
                       [indexId](const PageDirectoryEntry& e) { return indexId < 0 || e.indexId == indexId; });
}

// Linear search by exact name that returns the position of the first match, or -1 when no
// descriptor has that name. Callers cast the result straight to `size_t`, so they rely on the name
// being present.
int IndexOf(const ColumnDescriptors& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return int(i);
  }
  return -1;
}

// A descriptor made from a 2000 column row (the row's texts as parsed).
ColumnDescriptor DescriptorFromRow(const ColumnDescriptors& schema, const RowValues& row) {
  // Looks up the named schema column in this row and parses its text as a catalog integer. The
  // lambda captures `schema` and `row` by reference, so it is only valid during this call.
  auto number = [&](std::string_view name) { return ParseCatalogInt(row[size_t(IndexOf(schema, name))]); };
  ColumnDescriptor d;
  // The name is kept as the parsed text itself, while every other field goes through `number`.
  d.name = row[size_t(IndexOf(schema, "name"))];
  d.id = number("id");
  d.xtype = number("xtype");
  d.xusertype = number("xusertype");
  d.length = number("length");
  d.xscale = number("xscale");
  d.colid = number("colid");
  d.xoffset = number("xoffset");
  d.bitpos = number("bitpos");
  d.colstat = number("colstat");
  d.colorder = number("colorder");
  return d;
}

// Reads every row of object 3 with the built-in 2000 schema. The rows whose `id` is 1 become the
// descriptors for reading object 1. Object 1's rows give the id of the user table Artist, and the
// column rows with that id are then checked against Artist's known layout.
TEST(PageParserFixtures, Catalog2000ColumnRowsDescribeTheObjectRowsAndArtist) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  MountedFixture db(path);
  ASSERT_TRUE(db.mounted());
  ASSERT_EQ(db.shared().SqlVersion, SqlVersion::k2000);

  ColumnDescriptors schema;
  // Fills `schema` with the built-in descriptors of object 3 for the 2000 format. The test stops
  // if none exist.
  ASSERT_TRUE(BuiltInSchemaDescriptors(SqlVersion::k2000, 3, schema));
  CollectingSink columnRows(CollectingSink::Keep::kEveryRow);
  // An `indexId` of -1 takes the pages of every index of object 3.
  ASSERT_GT(ParseObjectPages(db, 3, -1, schema, columnRows), 0);
  ASSERT_GT(columnRows.every.size(), 100u);
  EXPECT_EQ(columnRows.gridRows, 0);  // catalog mode: all to the catalog store
  // Only rows flagged as catalog rows are checked for the object id. Unflagged rows are allowed
  // through this loop unchecked.
  for (const testing::CollectedRow& row : columnRows.every) {
    if (row.catalog) {
      EXPECT_EQ(row.objectId, 3);
    }
  }

  // The object rows (object 1) are described by their own column rows.
  ColumnDescriptors objectColumns;
  for (const RowValues& row : columnRows.EveryValues()) {
    ColumnDescriptor d = DescriptorFromRow(schema, row);
    // The column rows that describe object 1 are those whose `id` is 1. Rows with `colstat` 4 are
    // left out of the descriptors.
    if (d.id == 1 && d.colstat != 4) objectColumns.push_back(d);
  }
  // The lookups below index rows by these three names, so their absence must end the test here
  // rather than index with -1.
  ASSERT_GE(IndexOf(objectColumns, "name"), 0);
  ASSERT_GE(IndexOf(objectColumns, "id"), 0);
  ASSERT_GE(IndexOf(objectColumns, "xtype"), 0);

  CollectingSink objectRows(CollectingSink::Keep::kEveryRow);
  // Object 1 is parsed with descriptors taken from the file itself rather than a built-in schema.
  ASSERT_GT(ParseObjectPages(db, 1, -1, objectColumns, objectRows), 0);
  int32_t artistId = 0;
  for (const RowValues& row : objectRows.EveryValues()) {
    // The `xtype` text is trimmed of control characters before it is compared with "U". If several
    // rows match, the last one's id wins.
    if (row[size_t(IndexOf(objectColumns, "name"))] == "Artist" &&
        TrimControl(row[size_t(IndexOf(objectColumns, "xtype"))]) == "U") {
      artistId = ParseCatalogInt(row[size_t(IndexOf(objectColumns, "id"))]);
    }
  }
  ASSERT_GT(artistId, 0) << "no user table Artist among " << objectRows.every.size() << " object rows";

  // Artist: id bigint (127, 8 bytes) column 1, name varchar(128) column 2.
  bool sawId = false, sawName = false;
  // A second pass over the same column rows, now keeping only those that belong to Artist.
  for (const RowValues& row : columnRows.EveryValues()) {
    ColumnDescriptor d = DescriptorFromRow(schema, row);
    if (d.id != artistId) continue;
    if (d.name == "id") {
      sawId = true;
      EXPECT_EQ(d.xtype, 127);
      EXPECT_EQ(d.length, 8);
      EXPECT_EQ(d.colid, 1);
      // Offset 4 is the first byte after the record header, so `id` is the first fixed column.
      EXPECT_EQ(d.xoffset, 4);
    } else if (d.name == "name") {
      sawName = true;
      EXPECT_EQ(d.xtype, 167);
      EXPECT_EQ(d.length, 128);
      EXPECT_EQ(d.colid, 2);
      // A negative `xoffset` names a variable column by index: -1 is the first variable column.
      EXPECT_EQ(d.xoffset, -1);
    }
  }
  // Without these two checks the test would pass when neither column row was found, since the loop
  // alone asserts nothing then.
  EXPECT_TRUE(sawId);
  EXPECT_TRUE(sawName);
}

// A column parameter row (object 41) of 2005/2008 files: name, type, length
// and column id of a known column.
struct ColumnParameterCase {
  // Fixture path relative to the fixtures directory.
  const char* fixture;
  SqlVersion version;
  const char* column;
  // Expected `xtype`, `length` and `colid` of the named column in object 41.
  int xtype;
  int length;
  int colid;
};

// For each case, mounts the fixture, reads index 1 of object 41 with the built-in schema of that
// version, and checks the rows that carry the named column.
TEST(PageParserFixtures, ColumnParameterRowsOf2005And2008) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  const ColumnParameterCase cases[] = {
      {"pubs-2008/pubs.mdf", SqlVersion::k2008, "au_id", 167, 11, 1},
      {"pubs-2005-a/pubs.mdf", SqlVersion::k2005, "au_id", 167, 11, 1},
      {"catalog-2008/catalog_Data.MDF", SqlVersion::k2008, "tablename", 167, 128, 1},
      {"catalog-2008/catalog_Data.MDF", SqlVersion::k2008, "releasedate", 61, 8, 3},
      {"northwind-2008-a/northwnd.mdf", SqlVersion::k2008, "OrderDate", 61, 8, 4},
  };
  for (const ColumnParameterCase& c : cases) {
    // Each failure is labelled with its fixture and column, since several cases share a fixture.
    SCOPED_TRACE(c.fixture + std::string(" ") + c.column);
    const std::string path = testing::FixturePath(c.fixture);
    // A missing fixture is recorded as a failure, and the loop moves on to the next case instead
    // of ending the test.
    if (path.empty()) {
      ADD_FAILURE() << "fixture " << c.fixture << " not found in " << testing::FixturesDir();
      continue;
    }
    MountedFixture db(path);
    // An ASSERT inside the loop returns from the whole test, so later cases are not run after a
    // mount failure.
    ASSERT_TRUE(db.mounted());
    ASSERT_EQ(db.shared().SqlVersion, c.version);

    ColumnDescriptors schema;
    ASSERT_TRUE(BuiltInSchemaDescriptors(c.version, 41, schema));
    CollectingSink sink(CollectingSink::Keep::kEveryRow);
    // Only the pages of index 1 of object 41 are read.
    ASSERT_GT(ParseObjectPages(db, 41, 1, schema, sink), 0);
    ASSERT_GT(sink.every.size(), 50u);
    const size_t name = size_t(IndexOf(schema, "name"));
    // Views repeat a table's column (same type, other position), so every
    // row of that name has the type and length, and one has the column id.
    int found = 0;
    for (const RowValues& row : sink.EveryValues()) {
      // Rows of other columns are passed over. Several rows may carry the same name.
      if (row[name] != c.column) continue;
      EXPECT_EQ(ParseCatalogInt(row[size_t(IndexOf(schema, "xtype"))]), c.xtype);
      EXPECT_EQ(ParseCatalogInt(row[size_t(IndexOf(schema, "length"))]), c.length);
      // Only the count of rows with the expected column id is kept; the type and length are
      // checked on every row of that name.
      if (ParseCatalogInt(row[size_t(IndexOf(schema, "colid"))]) == c.colid) ++found;
    }
    EXPECT_GE(found, 1);
  }
}

}  // namespace
}  // namespace kelvaro
