// The catalog store filled from the system tables of real database files:
// the rows arrive through the page parser exactly as the catalog scan hands
// them on, and the lookups must lead from a table's name to the pages that
// hold its rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_lookups.h"
#include "catalog/catalog_store.h"
#include "record/column_descriptors.h"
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
#include "support/fixtures.h"
#include "support/mounted_fixture.h"

namespace kelvaro {
namespace {

// A mounted fixture whose catalog rows go into one CatalogStore.
class StoreLoader : public testing::MountedFixture {
 public:
  explicit StoreLoader(const std::string& path) : MountedFixture(path), sink_(store, shared()) {}

  // Empties the object's array and parses its catalog pages into the store:
  // under 2000 every data page of the object; under 2005/2008 the pages
  // carrying (objectId, indexId), of type flags 4 under 2008.
  int Load(int32_t objectId, int indexId, const ColumnDescriptors& columns) {
    ClearCatalogTable(store, version(), objectId);
    const SqlVersion v = version();
    return ParsePages(objectId, columns, sink_, [&](const PageDirectoryEntry& e) {
      if (v != SqlVersion::k2000 && e.indexId != indexId) return false;
      return !(v == SqlVersion::k2008 && e.typeFlags != 4);
    });
  }

  int LoadBuiltIn(int32_t objectId, int indexId) {
    ColumnDescriptors columns;
    if (!BuiltInSchemaDescriptors(version(), objectId, columns)) return -1;
    return Load(objectId, indexId, columns);
  }

  int LoadDescribed(int32_t objectId, int indexId) {
    ColumnDescriptors columns;
    TableShape shape;
    if (!BuildColumnDescriptors(objectId, version(), store.ColumnRows, columns, shape).ok) return -1;
    if (columns.empty()) return -1;
    return Load(objectId, indexId, columns);
  }

  CatalogStore store;

 private:
  CatalogStoreSink sink_;
};

// The join of column parameter rows with rowset column rows, enough to
// describe objects 34 and 7 (the catalog scan does the same for every column).
void DeriveColumnRows(CatalogStore& store, SqlVersion version) {
  const CatalogIndex index(store, version);
  store.ColumnRows.clear();
  for (const ColParRow& c : store.ColParRows) {
    ColumnDescriptor& d = store.ColumnRows.emplace_back();
    d.name = c.name;
    d.id = c.id;
    d.xtype = c.xtype;
    d.typestat = c.status;
    d.xusertype = c.utype;
    d.length = c.length;
    d.xprec = c.prec;
    d.xscale = c.scale;
    d.colid = c.colid;
    d.colstat = c.status;
    const int64_t rowset = index.FindBaseRowset(c.id);
    if (version == SqlVersion::k2008) {
      if (const RsColRow* rs = index.FindRsCol(rowset, c.colid)) {
        d.xoffset = static_cast<int16_t>(rs->offset & 0xFFFF);
        d.bitpos = rs->bitpos;
        d.colorder = rs->nullbit;
      }
    } else if (const RowsetColumnRow* rc = index.FindRowsetColumn(rowset, c.colid)) {
      if (const HobtColumnRow* h = index.FindHobtColumn(rowset, rc->hobtcolid)) {
        d.xoffset = h->offsetleaf;
        d.bitpos = h->bitposleaf;
        d.colorder = h->nullbitleaf;
      }
    }
  }
}

TEST(CatalogStoreFixtures, Catalog2000ObjectsAndColumns) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  StoreLoader db(path);
  ASSERT_TRUE(db.mounted());
  ASSERT_EQ(db.version(), SqlVersion::k2000);
  ASSERT_GT(db.LoadBuiltIn(3, 0), 0);
  ASSERT_GT(db.store.ColumnRowCount(), 100);
  ASSERT_GT(db.LoadDescribed(1, 0), 0);
  ASSERT_GT(db.store.ObjectRows.size(), 20u);

  const auto sysobjects = FindObjectByName(db.store, SqlVersion::k2000, "sysobjects");
  ASSERT_TRUE(sysobjects.has_value());
  EXPECT_EQ(sysobjects->id, 1);
  EXPECT_EQ(sysobjects->type, "S ");
  const auto syscolumns = FindObjectByName(db.store, SqlVersion::k2000, "syscolumns");
  ASSERT_TRUE(syscolumns.has_value());
  EXPECT_EQ(syscolumns->id, 3);

  const auto artist = FindObjectByName(db.store, SqlVersion::k2000, "Artist");
  ASSERT_TRUE(artist.has_value());
  EXPECT_EQ(artist->type, "U ");
  EXPECT_FALSE(FindObjectByName(db.store, SqlVersion::k2000, "artist").has_value());

  // Artist's columns as the data command will describe them.
  ColumnDescriptors columns;
  TableShape shape;
  ASSERT_TRUE(BuildColumnDescriptors(artist->id, SqlVersion::k2000, db.store.ColumnRows, columns, shape).ok);
  ASSERT_GE(columns.size(), 2u);
  EXPECT_EQ(columns[0].name, "id");
  EXPECT_EQ(columns[0].xtype, 127);
  EXPECT_EQ(columns[0].xoffset, 4);
  EXPECT_EQ(columns[1].name, "name");
  EXPECT_EQ(columns[1].xtype, 167);
  EXPECT_EQ(columns[1].length, 128);
  EXPECT_EQ(columns[1].xoffset, -1);
}

// Loads the 2005/2008 catalog in the scan's order: the built-in tables,
// the column rows derived from them, then the tables they describe.
void LoadCatalog(StoreLoader& db) {
  if (db.version() == SqlVersion::k2005) {
    ASSERT_GT(db.LoadBuiltIn(41, 1), 0);
    ASSERT_GT(db.LoadBuiltIn(13, 0), 0);
    ASSERT_GT(db.LoadBuiltIn(5, 0), 0);
    ASSERT_GT(db.LoadBuiltIn(4, 0), 0);
  } else {
    ASSERT_GT(db.LoadBuiltIn(41, 1), 0);
    ASSERT_GT(db.LoadBuiltIn(3, 0), 0);
    ASSERT_GT(db.LoadBuiltIn(5, 0), 0);
  }
  DeriveColumnRows(db.store, db.version());
  ASSERT_GT(db.LoadDescribed(34, 1), 0);
  ASSERT_GT(db.LoadDescribed(7, 0), 0);
}

TEST(CatalogStoreFixtures, PubsFromTableNameToDataPages) {
  struct Case {
    const char* fixture;
    SqlVersion version;
  };
  for (const Case& c : {Case{"pubs-2008/pubs.mdf", SqlVersion::k2008}, Case{"pubs-2005-a/pubs.mdf", SqlVersion::k2005}}) {
    SCOPED_TRACE(c.fixture);
    const std::string path = testing::FixturePath(c.fixture);
    if (path.empty()) GTEST_SKIP() << "fixture " << c.fixture << " not found in " << testing::FixturesDir();
    StoreLoader db(path);
    ASSERT_TRUE(db.mounted());
    ASSERT_EQ(db.version(), c.version);
    LoadCatalog(db);
    if (HasFatalFailure()) return;
    const CatalogStore& store = db.store;
    ASSERT_GT(store.SchObjCount(), 20);
    ASSERT_GT(c.version == SqlVersion::k2005 ? store.AllocUnitCount2005() : store.AllocUnitCount2008(), 20);

    // The rowset row count of each table's base rowset is its number of rows.
    const std::map<std::string, int64_t> rowCounts = {
        {"authors", 23}, {"publishers", 8}, {"titles", 18}, {"employee", 43}, {"sales", 21}};
    const CatalogIndex index(store, c.version);
    for (const auto& [name, rows] : rowCounts) {
      SCOPED_TRACE(name);
      const auto table = FindObjectByName(store, c.version, name);
      ASSERT_TRUE(table.has_value());
      EXPECT_EQ(TrimControl(table->type), "U");
      const int64_t rowset = FindBaseRowset(store, c.version, table->id);
      ASSERT_NE(rowset, 0);
      int64_t rcrows = -1;
      for (const RowsetRow2005& r : store.RowsetRows2005) {
        if (r.rowsetid == rowset) rcrows = r.rcrows;
      }
      for (const RowsetRow2008& r : store.RowsetRows2008) {
        if (r.rowsetid == rowset) rcrows = r.rcrows;
      }
      EXPECT_EQ(rcrows, rows);

      CatalogStore partitions = store;
      partitions.PartitionList.clear();
      ListObjectRowsets(partitions, c.version, table->id);
      ASSERT_FALSE(partitions.PartitionList.empty());
      EXPECT_EQ(partitions.PartitionList.front(), rowset);  // heap or clustered index first

      const int64_t unit = FindAllocUnit(store, c.version, rowset);
      ASSERT_NE(unit, 0);
      EXPECT_EQ(index.FindBaseRowset(table->id), rowset);
      EXPECT_EQ(index.FindAllocUnit(rowset), unit);

      // The data pages of that allocation unit carry its object part in their
      // headers (files upgraded from 2000 keep index id 0 on older pages).
      const AllocUnitParts parts = SplitAllocUnitId(unit);
      int pages = 0;
      for (const PageDirectoryEntry& e : db.directory()) {
        if (e.pageType == 1 && e.objectId == parts.objectPart) ++pages;
      }
      EXPECT_GT(pages, 0) << "allocation unit " << unit;
    }
  }
}

}  // namespace
}  // namespace kelvaro
