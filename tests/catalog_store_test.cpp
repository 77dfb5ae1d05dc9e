// Catalog store: row conversion per layout, and the lookups that lead from a
// table to its rowsets, allocation units and page-header ids.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_lookups.h"
#include "catalog/catalog_store.h"
#include "record/system_tables.h"

namespace kelvaro {
namespace {

// Descriptors named as given, in order (only the names matter to the store).
ColumnDescriptors Named(const std::vector<std::string>& names) {
  ColumnDescriptors columns;
  for (const std::string& n : names) {
    // Only the name is set; every other field of the descriptor keeps its default.
    ColumnDescriptor& d = columns.emplace_back();
    d.name = n;
  }
  return columns;
}

// Descriptors for a positional row of `count` columns.
ColumnDescriptors Positional(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    // The names run c0, c1, and so on, and match no catalog column name. The store therefore has
    // to place values by position, and the rowsetid case at the end of the file relies on that.
    names.emplace_back("c");
    names.back() += std::to_string(i);
  }
  return Named(names);
}

// Feeds a row under positional names. It returns what StoreCatalogRow returns, which the routing
// test below shows is false for an object that the version has no system table for.
bool Store(CatalogStore& store, SqlVersion version, int32_t objectId, const RowValues& values) {
  return StoreCatalogRow(store, version, objectId, Positional(values.size()), values);
}

// ---------------------------------------------------------------- storing

TEST(StoreCatalogRowTest, ColumnRow2000ByPosition) {
  CatalogStore store;
  // The name is 300 characters long and is stored cut to its first 255.
  const std::string longName(300, 'n');
  // Counting from 0, most positions hold distinct values, so each expectation pins down one
  // position: 8 at position 9 is xoffset, 5 at 10 is bitpos, 4 at 12 is colstat, 3 at 16 is
  // colorder and 1033 at 20 is language.
  const RowValues values = {longName, "2089058478", "56", "1", "56", "4", "10", "0", "3", "8", "5",
                            "0",      "4",          "0",  "0", "0",  "3", "<NULL>", "12", "53256", "1033"};
  // Under 2000, object 3 is the column table, so the row lands in ColumnRows.
  ASSERT_TRUE(Store(store, SqlVersion::k2000, 3, values));
  ASSERT_EQ(store.ColumnRowCount(), 1);
  const ColumnDescriptor& d = store.ColumnRows[0];
  EXPECT_EQ(d.name, std::string(255, 'n'));
  EXPECT_EQ(d.id, 2089058478);
  EXPECT_EQ(d.xtype, 56);
  EXPECT_EQ(d.typestat, 1);
  EXPECT_EQ(d.xusertype, 56);
  EXPECT_EQ(d.length, 4);
  EXPECT_EQ(d.xprec, 10);
  EXPECT_EQ(d.xscale, 0);
  EXPECT_EQ(d.colid, 3);
  EXPECT_EQ(d.xoffset, 8);
  EXPECT_EQ(d.bitpos, 5);
  EXPECT_EQ(d.colstat, 4);
  EXPECT_EQ(d.colorder, 3);
  EXPECT_EQ(d.autoval, "<NULL>");
  EXPECT_EQ(d.offset, 12);
  EXPECT_EQ(d.collationid, 53256);
  EXPECT_EQ(d.language, 1033);  // the row's own language, not bitpos again
}

TEST(StoreCatalogRowTest, MissingAndBadNumbersBecomeMinusTen) {
  CatalogStore store;
  // "<NULL>", empty and unparsable texts; a row cut short after position 5.
  ASSERT_TRUE(Store(store, SqlVersion::k2000, 3, {"c", "<NULL>", "", "abc", " 7 ", "99999999999"}));
  const ColumnDescriptor& d = store.ColumnRows[0];
  // Position 1 is "<NULL>", position 2 is empty and position 3 is "abc", so id, xtype and typestat
  // all get the -10 marker.
  EXPECT_EQ(d.id, -10);
  EXPECT_EQ(d.xtype, -10);
  EXPECT_EQ(d.typestat, -10);
  // The blanks around " 7 " do not stop it parsing as 7.
  EXPECT_EQ(d.xusertype, 7);
  EXPECT_EQ(d.length, -10);  // out of the int32 range
  // Positions past the end of the row read "<NULL>".
  EXPECT_EQ(d.xprec, -10);
  EXPECT_EQ(d.colorder, -10);
  EXPECT_EQ(d.autoval, "<NULL>");
  EXPECT_EQ(d.language, -10);

  // int64 fields follow the same rule; a full 64-bit value survives.
  ASSERT_TRUE(Store(store, SqlVersion::k2005, 5, {"72057594040614912", "1", "<NULL>", "x", "1", "0", "1", ""}));
  const RowsetRow2005& r = store.RowsetRows2005[0];
  // The value is far above the int32 range, and rowsetid keeps it whole.
  EXPECT_EQ(r.rowsetid, 72057594040614912);
  // Positions 1, 4, 5 and 6 hold plain digits, so these three -10 fields can only come from
  // positions 2, 3 and 7, which hold "<NULL>", "x" and an empty text.
  EXPECT_EQ(r.idmajor, -10);
  EXPECT_EQ(r.idminor, -10);
  EXPECT_EQ(r.rcrows, -10);
  // An empty row is still stored as a second entry, and its rowsetid reads -10.
  ASSERT_TRUE(Store(store, SqlVersion::k2005, 5, {}));
  EXPECT_EQ(store.RowsetRows2005[1].rowsetid, -10);
}

TEST(StoreCatalogRowTest, ObjectRow2000ByTrimmedCaseSensitiveName) {
  CatalogStore store;
  // Column names are trimmed before matching, so " name " and "\tuid" match. Matching is
  // case-sensitive, so "ID" is skipped and the later "id" supplies the id.
  const ColumnDescriptors columns =
      Named({" name ", "ID", "xtype", "\tuid", "other", "crdate", "id", "ftcatid", "parent_obj"});
  // Values pair with the descriptors one for one. "zz" under "other" matches no field, and crdate
  // stays text.
  const RowValues values = {std::string(300, 'o'), "5", "U ", "1", "zz", "2024-01-02 03:04:05.000", "1977058079",
                            "<NULL>",              "0"};
  ASSERT_TRUE(StoreCatalogRow(store, SqlVersion::k2000, 1, columns, values));
  ASSERT_EQ(store.ObjectRows.size(), 1u);
  const ObjectRow& o = store.ObjectRows[0];
  EXPECT_EQ(o.name, std::string(255, 'o'));
  EXPECT_EQ(o.id, 1977058079);  // "ID" does not match, "id" does
  EXPECT_EQ(o.xtype, "U ");     // the value text is kept as is
  EXPECT_EQ(o.uid, 1);
  EXPECT_EQ(o.crdate, "2024-01-02 03:04:05.000");
  // ftcatid sits under "<NULL>" and so reads -10.
  EXPECT_EQ(o.ftcatid, -10);
  EXPECT_EQ(o.parent_obj, 0);
  EXPECT_EQ(o.status, 0);  // no such column: stays zero

  // No column named "name": empty name. Values beyond the descriptors and
  // descriptors beyond the values are ignored.
  ASSERT_TRUE(StoreCatalogRow(store, SqlVersion::k2000, 1, Named({"id", "xtype"}), {"7", "S ", "extra"}));
  // The "name" descriptor has no value, so the name stays empty.
  ASSERT_TRUE(StoreCatalogRow(store, SqlVersion::k2000, 1, Named({"id", "name"}), {"8"}));
  ASSERT_EQ(store.ObjectRows.size(), 3u);
  EXPECT_EQ(store.ObjectRows[1].name, "");
  EXPECT_EQ(store.ObjectRows[1].id, 7);
  EXPECT_EQ(store.ObjectRows[2].id, 8);
  EXPECT_EQ(store.ObjectRows[2].name, "");
}

TEST(StoreCatalogRowTest, SchemaObjectRowByName) {
  for (SqlVersion version : {SqlVersion::k2005, SqlVersion::k2008}) {
    SCOPED_TRACE(SqlVersionText(version));
    CatalogStore store;
    // Object 34 is stored by column name under both layouts. The trailing "Name" differs in case
    // from "name", so its value "ignored" never reaches the name.
    const ColumnDescriptors columns = Named({"id", "name", "nsid", "nsclass", "status", "type", "pid", "pclass",
                                             "intprop", "created", "modified", "Name"});
    ASSERT_TRUE(StoreCatalogRow(store, version, 34, columns,
                                {"2073058421", "authors", "1", "0", "<NULL>", "U ", "0", "1", "9",
                                 "2008-07-10 10:00:00.000", "2008-07-11 11:00:00.000", "ignored"}));
    ASSERT_EQ(store.SchObjCount(), 1);
    const SchObjRow& s = store.SchObjRows[0];
    EXPECT_EQ(s.id, 2073058421);
    EXPECT_EQ(s.name, "authors");
    EXPECT_EQ(s.nsid, 1);
    // The status column holds "<NULL>".
    EXPECT_EQ(s.status, -10);
    EXPECT_EQ(s.type, "U ");
    EXPECT_EQ(s.intprop, 9);
    EXPECT_EQ(s.created, "2008-07-10 10:00:00.000");
    EXPECT_EQ(s.modified, "2008-07-11 11:00:00.000");
  }
}

TEST(StoreCatalogRowTest, RawArraysByPosition) {
  CatalogStore store;
  // Under 2005, object 41 is stored by position. Position 3 is the name, and the 300-character
  // last value is idtval, which is kept to 255 characters.
  ASSERT_TRUE(Store(store, SqlVersion::k2005, 41, {"5", "0", "2", "au_lname", "167", "167", "40", "0", "0", "53256",
                                           "0", "40", "0", "0", "0", std::string(300, 'i')}));
  const ColParRow& c = store.ColParRows[0];
  EXPECT_EQ(c.id, 5);
  EXPECT_EQ(c.colid, 2);
  EXPECT_EQ(c.name, "au_lname");
  EXPECT_EQ(c.utype, 167);
  EXPECT_EQ(c.length, 40);
  EXPECT_EQ(c.collationid, 53256);
  EXPECT_EQ(c.maxinrow, 40);
  EXPECT_EQ(c.idtval.size(), 255u);

  // Under 2005, object 13 puts hobtid at position 0 and hobtcolumnid at 1. offsetleaf 8 comes from
  // position 9 and nullbitleaf 2 from position 13.
  ASSERT_TRUE(Store(store, SqlVersion::k2005, 13, {"281474978938880", "2", "0", "0", "56", "4", "10", "0", "0", "8",
                                           "0", "0", "0", "2", "0"}));
  const HobtColumnRow& h = store.HobtColumnRows[0];
  EXPECT_EQ(h.hobtid, 281474978938880);
  EXPECT_EQ(h.hobtcolumnid, 2);
  EXPECT_EQ(h.offsetleaf, 8);
  EXPECT_EQ(h.nullbitleaf, 2);

  // rcmodified shows that negative text other than a marker parses as itself.
  ASSERT_TRUE(Store(store, SqlVersion::k2005, 4, {"72057594038321152", "3", "2", "0", "-5", "4"}));
  const RowsetColumnRow& rc = store.RowsetColumnRows[0];
  EXPECT_EQ(rc.rowsetid, 72057594038321152);
  EXPECT_EQ(rc.rowsetcolid, 3);
  EXPECT_EQ(rc.hobtcolid, 2);
  EXPECT_EQ(rc.rcmodified, -5);
  EXPECT_EQ(rc.maxinrowlen, 4);

  // Object 7 under 2005 with a row shorter than its 11 positions.
  ASSERT_TRUE(Store(store, SqlVersion::k2005, 7, {"72057594040614912", "1", "72057594038321152"}));
  const AllocUnitRow& a = store.AllocUnitRows2005[0];
  EXPECT_EQ(a.auid, 72057594040614912);
  EXPECT_EQ(a.type, 1);
  EXPECT_EQ(a.ownerid, 72057594038321152);
  // Numeric fields past the row's end read -10, and text fields such as pgfirst read "<NULL>".
  EXPECT_EQ(a.status, -10);
  EXPECT_EQ(a.pgfirst, "<NULL>");
  EXPECT_EQ(a.pcreserved, -10);

  ASSERT_TRUE(Store(store, SqlVersion::k2008, 3, {"72057594038321152", "1", "1", "0", "56", "0", "1", "4", "0",
                                          "262148", "1", "0", "<NULL>", "0"}));
  const RsColRow& rs = store.RsColRows[0];
  EXPECT_EQ(rs.rsid, 72057594038321152);
  EXPECT_EQ(rs.rscolid, 1);
  EXPECT_EQ(rs.hbcolid, 1);
  // offset keeps all 32 bits here. The column join in the fixture test keeps only offset & 0xFFFF,
  // which for 262148 (0x40004) is 4.
  EXPECT_EQ(rs.offset, 262148);
  EXPECT_EQ(rs.nullbit, 1);
  EXPECT_EQ(rs.colguid, "<NULL>");

  ASSERT_TRUE(Store(store, SqlVersion::k2008, 5, {"72057594038321152", "1", "5", "1", "1", "0", "1", "23", "0", "0",
                                          "3", "12", "0", "12", "0", "0x1234", "<NULL>", "0"}));
  const RowsetRow2008& r8 = store.RowsetRows2008[0];
  EXPECT_EQ(r8.idmajor, 5);
  EXPECT_EQ(r8.idminor, 1);
  EXPECT_EQ(r8.rcrows, 23);
  EXPECT_EQ(r8.maxleaf, 12);
  // minleaf and minint are text fields and keep the value text as given.
  EXPECT_EQ(r8.minleaf, "12");
  EXPECT_EQ(r8.minint, "0");
  // rsguid is numeric, and its position holds no plain decimal text, so it reads -10.
  EXPECT_EQ(r8.rsguid, -10);

  // The letters a, b and c sit at positions 5 to 7. The text field pgfirstiam takes "c", while
  // pcreserved and dbfragid still parse from positions 10 and 11.
  ASSERT_TRUE(Store(store, SqlVersion::k2008, 7, {"1", "2", "3", "4", "5", "a", "b", "c", "9", "10", "11", "12"}));
  EXPECT_EQ(store.AllocUnitRows2008[0].pgfirstiam, "c");
  EXPECT_EQ(store.AllocUnitRows2008[0].pcreserved, 11);
  EXPECT_EQ(store.AllocUnitRows2008[0].dbfragid, 12);
}

TEST(StoreCatalogRowTest, RoutesEachObjectOfEachLayout) {
  struct Case {
    SqlVersion version;
    int32_t objectId;
    bool stored;
  };
  // Each version accepts only its own system tables. Among these cases, 2000 takes objects 1 and
  // 3; 2005 takes 41, 13, 5, 4, 7 and 34; 2008 takes 41, 3, 5, 7 and 34; an unknown version takes
  // none.
  const Case cases[] = {
      {SqlVersion::k2000, 3, true},   {SqlVersion::k2000, 1, true},   {SqlVersion::k2000, 5, false},  {SqlVersion::k2000, 41, false},
      {SqlVersion::k2005, 41, true},  {SqlVersion::k2005, 13, true},  {SqlVersion::k2005, 5, true},   {SqlVersion::k2005, 4, true},
      {SqlVersion::k2005, 7, true},   {SqlVersion::k2005, 34, true},  {SqlVersion::k2005, 3, false},  {SqlVersion::k2005, 1, false},
      {SqlVersion::k2008, 41, true},  {SqlVersion::k2008, 3, true},   {SqlVersion::k2008, 5, true},   {SqlVersion::k2008, 7, true},
      {SqlVersion::k2008, 34, true},  {SqlVersion::k2008, 13, false}, {SqlVersion::k2008, 4, false},  {SqlVersion::kUnknown, 3, false},
      {SqlVersion::kUnknown, 41, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SqlVersionText(c.version)) + " object " + std::to_string(c.objectId));
    CatalogStore store;
    // FindSystemTable and StoreCatalogRow must agree on which objects a version knows.
    EXPECT_EQ(FindSystemTable(c.version, c.objectId) != nullptr, c.stored);
    EXPECT_EQ(Store(store, c.version, c.objectId, {"1", "2", "3"}), c.stored);
    // Summing every array proves the row went to exactly one of them.
    const std::size_t total = store.ColumnRows.size() + store.ObjectRows.size() + store.ColParRows.size() +
                              store.HobtColumnRows.size() + store.RowsetRows2005.size() +
                              store.RowsetColumnRows.size() + store.AllocUnitRows2005.size() +
                              store.RsColRows.size() + store.RowsetRows2008.size() +
                              store.AllocUnitRows2008.size() + store.SchObjRows.size();
    EXPECT_EQ(total, c.stored ? 1u : 0u);
    // The scan's count of that table is the array the row went to.
    EXPECT_EQ(CatalogTableSize(store, c.version, c.objectId), c.stored ? 1 : 0);
    // Clearing the same object's table empties exactly that array.
    ClearCatalogTable(store, c.version, c.objectId);
    EXPECT_EQ(store.ColumnRows.size() + store.ObjectRows.size() + store.ColParRows.size() +
                  store.HobtColumnRows.size() + store.RowsetRows2005.size() + store.RowsetColumnRows.size() +
                  store.AllocUnitRows2005.size() + store.RsColRows.size() + store.RowsetRows2008.size() +
                  store.AllocUnitRows2008.size() + store.SchObjRows.size(),
              0u);
  }
}

TEST(StoreCatalogRowTest, SinkStoresCatalogRowsAndPassesGridRowsOn) {
  // Counts the grid rows passed on to it and discards catalog rows.
  struct GridCounter : RowSink {
    int rows = 0;
    void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
    void AppendGridRow(const ColumnDescriptors&, const RowValues&) override { ++rows; }
  } grid;
  CatalogStore store;
  SharedValues shared;
  shared.SqlVersion = SqlVersion::k2000;
  // The sink reads the version from shared on every call and passes grid rows on to grid.
  CatalogStoreSink sink(store, shared, &grid);
  // Rows with their keys (id and colid of a column row).
  const ColumnDescriptors keyed = Named({"id", "colid"});
  // Under 2000, object 3 is a column row and is stored.
  sink.StoreCatalogRow(3, keyed, {"5", "1"});
  sink.StoreCatalogRow(41, keyed, {"5", "1"});  // no 2000 system table
  shared.SqlVersion = SqlVersion::k2005;        // read at each call
  // Under 2005, object 41 is known, so the same row becomes a column parameter row.
  sink.StoreCatalogRow(41, keyed, {"5", "1"});
  // A row without its key is refused for the page parser to report.
  EXPECT_THROW(sink.StoreCatalogRow(41, keyed, {"<NULL>", "1"}), CatalogRowRefused);
  // A grid row is handed on to GridCounter.
  sink.AppendGridRow(Positional(1), {"a"});
  EXPECT_EQ(store.ColumnRowCount(), 1);
  EXPECT_EQ(store.ColParCount(), 1);
  // Only the 2000 object-41 row counts as ignored. The refused row is neither ignored nor stored,
  // so ColParCount stays 1.
  EXPECT_EQ(sink.IgnoredCatalogRows(), 1);
  EXPECT_EQ(grid.rows, 1);

  // A sink built without a next sink counts the grid rows it cannot pass on as dropped.
  CatalogStoreSink alone(store, shared);
  alone.AppendGridRow(Positional(1), {"a"});
  EXPECT_EQ(alone.DroppedGridRows(), 1);
}

// ---------------------------------------------------------------- lookups

void AddRowset2005(CatalogStore& store, int64_t rowsetId, int32_t objectId, int32_t indexId) {
  // idmajor holds the object id and idminor the index id, the two fields the lookups below key on.
  RowsetRow2005& r = store.RowsetRows2005.emplace_back();
  r.rowsetid = rowsetId;
  r.idmajor = objectId;
  r.idminor = indexId;
}

void AddRowset2008(CatalogStore& store, int64_t rowsetId, int32_t objectId, int32_t indexId) {
  RowsetRow2008& r = store.RowsetRows2008.emplace_back();
  r.rowsetid = rowsetId;
  r.idmajor = objectId;
  r.idminor = indexId;
}

void AddUnit(std::vector<AllocUnitRow>& units, int64_t auid, int32_t type, int64_t owner) {
  // ownerid is the rowset that FindAllocUnit is asked about, and type is what it ranks.
  AllocUnitRow& a = units.emplace_back();
  a.auid = auid;
  a.type = type;
  a.ownerid = owner;
}

void AddObject(CatalogStore& store, const std::string& name, int32_t id, const std::string& xtype) {
  ObjectRow& o = store.ObjectRows.emplace_back();
  o.name = name;
  o.id = id;
  o.xtype = xtype;
}

void AddSchObj(CatalogStore& store, int32_t id, const std::string& name, const std::string& type) {
  SchObjRow& o = store.SchObjRows.emplace_back();
  o.id = id;
  o.name = name;
  o.type = type;
}

void AddRsCol(CatalogStore& store, int64_t rsid, int32_t rscolid, int32_t offset) {
  RsColRow& r = store.RsColRows.emplace_back();
  r.rsid = rsid;
  r.rscolid = rscolid;
  r.offset = offset;
}

TEST(FindBaseRowsetTest, LowestIndexIdBelowThousandFirstOnTie) {
  CatalogStore store;
  // Object 7 has index ids 2, 0, 1 and 0. The lowest is 0, which first appears with rowset 500, so
  // 500 beats the later 503.
  AddRowset2005(store, 502, 7, 2);
  AddRowset2005(store, 999, 8, 0);  // another object
  AddRowset2005(store, 500, 7, 0);
  AddRowset2005(store, 501, 7, 1);
  AddRowset2005(store, 503, 7, 0);  // tie with 500: the first stays
  // Object 9 has only index ids of 1000 and above, which never qualify, so it yields 0 just like
  // the absent object 42.
  AddRowset2005(store, 600, 9, 1000);
  AddRowset2005(store, 601, 9, 1001);
  EXPECT_EQ(FindBaseRowset(store, SqlVersion::k2005, 7), 500);
  EXPECT_EQ(FindBaseRowset(store, SqlVersion::k2005, 9), 0);
  EXPECT_EQ(FindBaseRowset(store, SqlVersion::k2005, 42), 0);
  // Each layout walks its own array.
  EXPECT_EQ(FindBaseRowset(store, SqlVersion::k2008, 7), 0);
  EXPECT_EQ(FindBaseRowset(store, SqlVersion::k2000, 7), 0);
  // Index id 1 qualifies when nothing lower exists.
  AddRowset2008(store, 800, 7, 1);
  EXPECT_EQ(FindBaseRowset(store, SqlVersion::k2008, 7), 800);
}

TEST(ListObjectRowsetsTest, SelectionSortByIndexId) {
  CatalogStore store;
  AddRowset2008(store, 13, 5, 3);
  AddRowset2008(store, 11, 5, 1);
  AddRowset2008(store, 99, 6, 0);
  AddRowset2008(store, 12, 5, 2);
  // Only object 5's rowsets are appended, in idminor order 1, 2, 3.
  ListObjectRowsets(store, SqlVersion::k2008, 5);
  EXPECT_EQ(store.PartitionList, (std::vector<int64_t>{11, 12, 13}));

  // Equal index ids (partitions of one index): the selection sort is not
  // stable, and its order is the order the partitions are numbered in.
  CatalogStore parts;
  AddRowset2005(parts, 101, 5, 1);
  AddRowset2005(parts, 102, 5, 1);
  AddRowset2005(parts, 100, 5, 0);
  AddRowset2005(parts, 103, 5, 1);
  parts.PartitionList = {7};  // what was there stays in front, unsorted
  // Keys run 1, 1, 0, 1 for rowsets 101, 102, 100, 103. The first pass swaps 100 into front and
  // 101 into its old slot, giving 100, 102, 101, 103. The later passes find no strictly smaller
  // key and swap nothing.
  ListObjectRowsets(parts, SqlVersion::k2005, 5);
  EXPECT_EQ(parts.PartitionList, (std::vector<int64_t>{7, 100, 102, 101, 103}));

  // 2000 has no rowset arrays, so nothing is appended and the list keeps its 5 entries.
  ListObjectRowsets(parts, SqlVersion::k2000, 5);
  EXPECT_EQ(parts.PartitionList.size(), 5u);
}

// The ordering of many rowsets must be the very permutation of the plain
// selection sort, ties included (long lists take a faster path).
TEST(ListObjectRowsetsTest, LongListsKeepTheSelectionSortOrder) {
  // The fixed seed keeps the runs repeatable. The sizes cover the empty, single and 63 to 65 cases
  // up to 1000.
  std::mt19937 random(7);
  for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 200u, 1000u}) {
    for (int range : {1, 3, 1000}) {
      std::vector<int64_t> ids(n);
      std::vector<int32_t> keys(n);
      for (std::size_t i = 0; i < n; ++i) {
        ids[i] = static_cast<int64_t>(i);
        // Keys run from -10 up to range. With range 1 only 12 values exist, so ties are frequent.
        keys[i] = std::uniform_int_distribution<int32_t>(-10, range)(random);
      }
      std::vector<int64_t> expectedIds = ids;
      std::vector<int32_t> expectedKeys = keys;
      // This is the plain selection sort: the first strictly smallest remaining key is swapped
      // into place, which fixes the order of ties.
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = i;
        for (std::size_t k = i + 1; k < n; ++k) {
          if (expectedKeys[k] < expectedKeys[j]) j = k;
        }
        std::swap(expectedIds[i], expectedIds[j]);
        std::swap(expectedKeys[i], expectedKeys[j]);
      }
      // ids and keys must move through the same swaps.
      SelectionSortByKey(ids, keys);
      EXPECT_EQ(ids, expectedIds) << n << " rowsets, keys up to " << range;
      EXPECT_EQ(keys, expectedKeys);
    }
  }
}

TEST(FindAllocUnitTest, LowestTypeFromOneToTenFirstInArray) {
  CatalogStore store;
  std::vector<AllocUnitRow>& units = store.AllocUnitRows2005;
  AddUnit(units, 900, 3, 70);         // only a row-overflow unit
  AddUnit(units, 910, 2, 71);         // type 2 first in the array ...
  AddUnit(units, 911, 1, 71);         // ... the type-1 unit wins
  AddUnit(units, 912, 1, 71);         // first of equal type stays
  AddUnit(units, 920, 0, 72);         // types outside 1..10 never qualify
  AddUnit(units, 921, 11, 72);
  AddUnit(units, 922, -10, 72);
  AddUnit(units, 930, 10, 73);
  // Type 3 is in range, so owner 70's only unit wins.
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2005, 70), 900);
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2005, 71), 911);
  // Every type of owner 72 falls outside 1 to 10.
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2005, 72), 0);
  // Type 10 is the inclusive upper bound.
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2005, 73), 930);
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2005, 74), 0);
  // Each layout reads its own allocation unit array.
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2008, 71), 0);
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2000, 71), 0);
  AddUnit(store.AllocUnitRows2008, 950, 1, 71);
  EXPECT_EQ(FindAllocUnit(store, SqlVersion::k2008, 71), 950);
}

TEST(SplitAllocUnitIdTest, HeaderParts) {
  struct Case {
    int64_t id;
    int32_t objectPart;
    int16_t indexPart;
  };
  // objectPart is bits 16 to 47 of the id and indexPart is bits 48 to 63, each read as signed. For
  // 0x0100000000290000 that gives 0x29 = 41 and 0x0100 = 256, and for -10 both parts are all ones,
  // -1.
  const Case cases[] = {
      {72057594040614912, 41, 256},                               // 0x0100000000290000
      {0, 0, 0},
      {0x0000000000FFFFFF, 0xFF, 0},                              // low 16 bits dropped
      {static_cast<int64_t>(0xFFFF800000000000ull), INT32_MIN, -1},  // both parts signed
      {static_cast<int64_t>(0x8000FFFFFFFF0000ull), -1, INT16_MIN},
      {-10, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const AllocUnitParts parts = SplitAllocUnitId(c.id);
    EXPECT_EQ(parts.objectPart, c.objectPart);
    EXPECT_EQ(parts.indexPart, c.indexPart);
  }
}

TEST(FindObjectByNameTest, ExactNameLastEqualWins) {
  CatalogStore store;
  // The rows differ only in case or a trailing blank. Names must match exactly, and among equal
  // names the last row wins, so id 3 beats id 1.
  AddObject(store, "authors", 1, "U ");
  AddObject(store, "Authors", 2, "V ");
  AddObject(store, "authors", 3, "S ");
  AddObject(store, "authors ", 4, "P ");
  AddSchObj(store, 10, "titles", "U ");
  AddSchObj(store, 11, "titles", "IT");

  auto found = FindObjectByName(store, SqlVersion::k2000, "authors");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, 3);
  EXPECT_EQ(found->type, "S ");
  found = FindObjectByName(store, SqlVersion::k2000, "Authors");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, 2);
  EXPECT_FALSE(FindObjectByName(store, SqlVersion::k2000, "AUTHORS").has_value());
  EXPECT_FALSE(FindObjectByName(store, SqlVersion::k2000, "titles").has_value());  // 2000 reads ObjectRows only

  // 2005 and 2008 read SchObjRows only, and id 11 is the later of the two "titles" rows.
  for (SqlVersion version : {SqlVersion::k2005, SqlVersion::k2008}) {
    found = FindObjectByName(store, version, "titles");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 11);
    EXPECT_EQ(found->type, "IT");
    EXPECT_FALSE(FindObjectByName(store, version, "authors").has_value());
  }
  // An unknown version searches no array.
  EXPECT_FALSE(FindObjectByName(store, SqlVersion::kUnknown, "authors").has_value());
}

TEST(ColumnJoinTest, FirstMatchOnBothKeys) {
  CatalogStore store;
  // Rowset 1, column 3 appears twice, and the first match, with hobtcolid 30, is returned.
  store.RowsetColumnRows.push_back({.rowsetid = 1, .rowsetcolid = 2, .hobtcolid = 20});
  store.RowsetColumnRows.push_back({.rowsetid = 1, .rowsetcolid = 3, .hobtcolid = 30});
  store.RowsetColumnRows.push_back({.rowsetid = 1, .rowsetcolid = 3, .hobtcolid = 31});
  // Key (1, 30) is repeated, and the first row, with offsetleaf 4, wins.
  store.HobtColumnRows.push_back({.hobtid = 1, .hobtcolumnid = 30, .offsetleaf = 4});
  store.HobtColumnRows.push_back({.hobtid = 1, .hobtcolumnid = 30, .offsetleaf = 8});
  // Key (2, 1) is repeated, and offset 9 comes first.
  AddRsCol(store, 2, 1, 9);
  AddRsCol(store, 2, 1, 10);

  ASSERT_NE(FindRowsetColumn(store, 1, 3), nullptr);
  EXPECT_EQ(FindRowsetColumn(store, 1, 3)->hobtcolid, 30);
  EXPECT_EQ(FindRowsetColumn(store, 2, 3), nullptr);
  ASSERT_NE(FindHobtColumn(store, 1, 30), nullptr);
  EXPECT_EQ(FindHobtColumn(store, 1, 30)->offsetleaf, 4);
  EXPECT_EQ(FindHobtColumn(store, 1, 31), nullptr);
  ASSERT_NE(FindRsCol(store, 2, 1), nullptr);
  EXPECT_EQ(FindRsCol(store, 2, 1)->offset, 9);
  // The keys are ordered, so (1, 2) does not find the (2, 1) row.
  EXPECT_EQ(FindRsCol(store, 1, 2), nullptr);
}

// The index must agree with the linear walks on every key, including ties,
// keys out of range and -10 markers; a random catalog with many collisions.
TEST(CatalogIndexTest, AgreesWithLinearLookups) {
  std::mt19937 random(20261213);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (SqlVersion version : {SqlVersion::k2005, SqlVersion::k2008, SqlVersion::k2000}) {
    SCOPED_TRACE(SqlVersionText(version));
    CatalogStore store;
    // 600 rows per array over narrow ranges make many keys repeat, which exercises both the
    // first-wins and the last-wins rules.
    for (int i = 0; i < 600; ++i) {
      const int64_t rowset = pick(0, 150);
      const int32_t object = pick(-10, 40);
      // About one index id in six is 998 to 1001, straddling the bound of 1000 that FindBaseRowset
      // applies.
      const int32_t index = pick(0, 5) == 0 ? pick(998, 1001) : pick(-10, 4);
      AddRowset2005(store, rowset, object, index);
      AddRowset2008(store, rowset, object, index);
      // Types -1 to 12 straddle the qualifying range of 1 to 10.
      AddUnit(store.AllocUnitRows2005, pick(1, 100000), pick(-1, 12), pick(-10, 150));
      AddUnit(store.AllocUnitRows2008, pick(1, 100000), pick(-1, 12), pick(-10, 150));
      store.RowsetColumnRows.push_back({.rowsetid = pick(0, 20), .rowsetcolid = pick(0, 10), .hobtcolid = i});
      store.HobtColumnRows.push_back({.hobtid = pick(0, 20), .hobtcolumnid = pick(0, 10), .offsetleaf = i});
      const int64_t rsid = pick(0, 20);
      AddRsCol(store, rsid, pick(0, 10), i);
      // Names are one of four letters in two cases plus a digit, so they collide often and some
      // differ only in case.
      const std::string name = std::string(1, "abAB"[pick(0, 3)]) + std::to_string(pick(0, 9));
      AddObject(store, name, i, "U ");
      AddSchObj(store, i, name, "S ");
    }
    const CatalogIndex index(store, version);
    // Objects -12 to 42 reach past the generated range of -10 to 40.
    for (int32_t object = -12; object <= 42; ++object) {
      EXPECT_EQ(index.FindBaseRowset(object), FindBaseRowset(store, version, object)) << object;
      std::vector<int64_t> fast;
      std::vector<int64_t> slow;
      index.AppendObjectRowsets(object, fast);
      AppendObjectRowsets(store, version, object, slow);
      EXPECT_EQ(fast, slow) << object;
    }
    for (int64_t rowset = -12; rowset <= 152; ++rowset) {
      EXPECT_EQ(index.FindAllocUnit(rowset), FindAllocUnit(store, version, rowset)) << rowset;
    }
    // The empty name and "a1 " check that there is no trimming or partial match.
    for (const char* name : {"a1", "A1", "b9", "B0", "c1", "", "a1 "}) {
      const auto fast = index.FindObjectByName(name);
      const auto slow = FindObjectByName(store, version, name);
      ASSERT_EQ(fast.has_value(), slow.has_value()) << name;
      if (fast) {
        EXPECT_EQ(fast->id, slow->id) << name;
        EXPECT_EQ(fast->type, slow->type) << name;
      }
    }
    for (int64_t a = -1; a <= 21; ++a) {
      for (int32_t b = -1; b <= 11; ++b) {
        // Pointers are compared, so the index must return the very row in the store, not an equal
        // copy.
        EXPECT_EQ(index.FindRowsetColumn(a, b), FindRowsetColumn(store, a, b));
        EXPECT_EQ(index.FindHobtColumn(a, b), FindHobtColumn(store, a, b));
        EXPECT_EQ(index.FindRsCol(a, b), FindRsCol(store, a, b));
      }
    }
  }
}

TEST(CatalogIndexTest, SeesRowsAddedOrRemovedAfterItWasBuilt) {
  CatalogStore store;
  AddRowset2005(store, 500, 7, 1);
  AddUnit(store.AllocUnitRows2005, 900, 2, 500);
  // The index is built over one rowset and one unit, and then the store changes under it.
  const CatalogIndex index(store, SqlVersion::k2005);
  EXPECT_EQ(index.FindBaseRowset(7), 500);
  EXPECT_EQ(index.FindAllocUnit(500), 900);

  // Added after construction, index id 0 becomes the base rowset, and the type-1 unit replaces the
  // type-2 one in the results.
  AddRowset2005(store, 501, 7, 0);
  AddUnit(store.AllocUnitRows2005, 901, 1, 500);
  EXPECT_EQ(index.FindBaseRowset(7), 501);
  EXPECT_EQ(index.FindAllocUnit(500), 901);
  std::vector<int64_t> partitions;
  index.AppendObjectRowsets(7, partitions);
  // Rowset 501, with index 0, sorts before 500, with index 1.
  EXPECT_EQ(partitions, (std::vector<int64_t>{501, 500}));

  store.RowsetRows2005.clear();
  EXPECT_EQ(index.FindBaseRowset(7), 0);

  AddSchObj(store, 1, "t", "U ");
  // Built with one "t" row. A second "t" added afterwards still wins as the last equal name.
  const CatalogIndex names(store, SqlVersion::k2005);
  AddSchObj(store, 2, "t", "U ");
  ASSERT_TRUE(names.FindObjectByName("t").has_value());
  EXPECT_EQ(names.FindObjectByName("t")->id, 2);
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

// A catalog row read from a page without one of its keys is refused, naming
// the key; the other values of a row do not matter.
TEST(StoreCheckedCatalogRowTest, RowsWithoutTheirKeyAreRefused) {
  const ColumnDescriptors schObj = Named({"id", "name", "nsid", "type"});
  const ColumnDescriptors objects = Named({"name", "id", "xtype"});
  // A key counts as missing when it is "<NULL>", absent from a short row or not parsable, as "5x"
  // is. "-10" written as text is a valid id, and a "<NULL>" in a non-key column such as nsid is
  // not checked. An object with no system table has nothing to check.
  const struct {
    SqlVersion version;
    int32_t objectId;
    const ColumnDescriptors& columns;
    RowValues values;
    std::string_view missing;
  } cases[] = {
      {SqlVersion::k2008, 34, schObj, {"5", "Orders", "<NULL>", "U "}, ""},
      {SqlVersion::k2008, 34, schObj, {"<NULL>", "Orders", "1", "U "}, "id"},
      {SqlVersion::k2008, 34, schObj, {"5x", "Orders", "1", "U "}, "id"},
      {SqlVersion::k2008, 34, schObj, {"-10", "Orders", "1", "U "}, ""},
      {SqlVersion::k2008, 34, schObj, {"5", "<NULL>", "1", "U "}, "name"},
      {SqlVersion::k2008, 34, schObj, {"5", "Orders", "1"}, "type"},
      {SqlVersion::k2000, 1, objects, {"Orders", "5", ""}, "xtype"},
      {SqlVersion::k2005, 5, Positional(3), {"1", "2", "3"}, "rowsetid"},  // no column of that name
      {SqlVersion::k2008, 99, schObj, {"<NULL>"}, ""},                      // no system table
  };
  for (const auto& c : cases) {
    // The result names the missing key, or is empty when no key is missing.
    EXPECT_EQ(MissingCatalogKey(c.version, c.objectId, c.columns, c.values), c.missing);
    CatalogStore store;
    if (c.missing.empty()) {
      EXPECT_NO_THROW(StoreCheckedCatalogRow(store, c.version, c.objectId, c.columns, c.values));
    } else {
      EXPECT_THROW(StoreCheckedCatalogRow(store, c.version, c.objectId, c.columns, c.values), CatalogRowRefused);
      // A refused row must leave the arrays it could have reached empty.
      EXPECT_TRUE(store.SchObjRows.empty() && store.ObjectRows.empty() && store.RowsetRows2005.empty());
    }
  }
}

}  // namespace
}  // namespace kelvaro
