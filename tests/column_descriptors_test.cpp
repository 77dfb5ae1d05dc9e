/*
 * Checks how the column descriptors of a table are produced and sized. One half covers the
 * built-in schemas of the system catalog objects for each SQL version: their columns, spot-checked
 * fields and shapes, and which version and object pairs have one. The other half feeds hand-made
 * recovered column rows to BuildColumnDescriptors and ComputeTableShape, covering the per-version
 * filter on colstat, the per-version type sets, how bit columns are packed, clamping and
 * saturation of the shape values, and the refusals of 2008 next to the reading from 2012 on. Every
 * build writes into an output list and shape passed by reference, and several tests pre-fill both
 * to see whether a call replaces or keeps them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "record/column_descriptors.h"
#include "record/system_schemas.h"

namespace kelvaro {
namespace {

// ---------------------------------------------------------------------------
// Built-in schemas

struct SpotCheck {
  // 1-based position in the schema: used as the index out[row - 1] and also expected as both
  // colorder and colid of that column.
  int row;  // 1-based
  const char* name;
  // A negative xoffset marks a variable column, counted -1, -2, ... in column order; a
  // non-negative one is the byte offset of a fixed column.
  int32_t xtype, length, xoffset;
};

// One built-in schema: its version and object id, how many columns it has, and its expected shape
// in the aggregate order FixedDataLength, MinFixedLength, VariableColumnCount (the order fixed by
// the {11, 12, 13} check further down).
struct SchemaCase {
  SqlVersion version;
  int32_t object;
  size_t columns;
  TableShape shape;
  std::vector<SpotCheck> spots;
};

// Spot checks pick the columns where a slip would silently misread: the
// first and last fixed columns, the first variable column, and the columns
// that lie out of offset order.
const std::vector<SchemaCase>& SchemaCases() {
  // Built once on first call and shared by both schema tests. Example: 2000 object 3 ends its
  // fixed part with language at 42, 4 bytes long, so 42 + 4 - 4 gives FixedDataLength 42, with two
  // variable columns.
  static const std::vector<SchemaCase> cases = {
      {SqlVersion::k2000, 3, 21, {42, 42, 2},
       {{1, "name", 231, 256, -1}, {2, "id", 56, 4, 4}, {17, "colorder", 52, 2, 34},
        {18, "autoval", 165, 8000, -2}, {19, "offset", 52, 2, 36},
        {21, "language", 56, 4, 42}}},
      {SqlVersion::k2005, 41, 16, {41, 41, 2},
       {{1, "id", 56, 4, 4}, {3, "colid", 56, 4, 10}, {4, "name", 231, 256, -1},
        {5, "xtype", 48, 1, 14}, {11, "status", 56, 4, 27}, {15, "chk", 56, 4, 41},
        {16, "idtval", 165, 64, -2}}},
      {SqlVersion::k2008, 41, 16, {41, 41, 2},
       {{4, "name", 231, 256, -1}, {11, "status", 56, 4, 27}, {15, "chk", 56, 4, 41}}},
      {SqlVersion::k2005, 13, 15, {37, 37, 0},
       {{1, "hobtid", 127, 8, 4}, {2, "hobtcolumnid", 56, 4, 12},
        {10, "offsetleaf", 52, 2, 31}, {12, "bitposleaf", 48, 1, 35},
        {14, "nullbitleaf", 52, 2, 37}, {15, "nullbitint", 52, 2, 39}}},
      {SqlVersion::k2005, 5, 8, {35, 35, 0},
       {{1, "rowsetid", 127, 8, 4}, {3, "idmajor", 56, 4, 13}, {7, "fgidfs", 52, 2, 29},
        {8, "rcrows", 127, 8, 31}}},
      {SqlVersion::k2008, 5, 18, {53, 53, 2},
       {{3, "idmajor", 56, 4, 13}, {8, "rcrows", 127, 8, 31}, {15, "minint", 52, 2, 51},
        {16, "rsguid", 165, 16, -1}, {17, "lockres", 165, 8, -2},
        {18, "dbfragid", 56, 4, 53}}},
      {SqlVersion::k2005, 4, 6, {30, 30, 0},
       {{1, "rowsetid", 127, 8, 4}, {2, "rowsetcolid", 56, 4, 12},
        {3, "hobtcolid", 56, 4, 16}, {6, "maxinrowlen", 52, 2, 32}}},
      {SqlVersion::k2008, 3, 14, {54, 54, 1},
       {{1, "rsid", 127, 8, 4}, {2, "rscolid", 56, 4, 12}, {10, "offset", 56, 4, 44},
        {11, "nullbit", 56, 4, 48}, {12, "bitpos", 52, 2, 52},
        {13, "colguid", 165, 16, -1}, {14, "dbfragid", 56, 4, 54}}},
  };
  return cases;
}

TEST(BuiltInSchemas, ColumnsAndShapesAreThoseOfTheOnDiskTables) {
  for (const SchemaCase& c : SchemaCases()) {
    SCOPED_TRACE(std::string(SqlVersionText(c.version)) + " object " + std::to_string(c.object));
    ColumnDescriptors out;
    // Starts at -1 in every field, so each expected value must have been written by the build, not
    // left over.
    TableShape shape{-1, -1, -1};
    // Column rows for the same id must be ignored for a built-in object.
    ColumnDescriptor stray;
    stray.id = c.object;
    stray.name = "stray";
    // The stray row carries the object's own id; the exact column count checked next shows it did
    // not join the built-in list.
    const DescriptorBuild b = BuildColumnDescriptors(c.object, c.version, {stray}, out, shape);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(out.size(), c.columns);
    EXPECT_EQ(shape.FixedDataLength, c.shape.FixedDataLength);
    EXPECT_EQ(shape.MinFixedLength, c.shape.MinFixedLength);
    EXPECT_EQ(shape.VariableColumnCount, c.shape.VariableColumnCount);
    for (const SpotCheck& s : c.spots) {
      const ColumnDescriptor& d = out[s.row - 1];
      SCOPED_TRACE(s.name);
      EXPECT_EQ(d.name, s.name);
      EXPECT_EQ(d.xtype, s.xtype);
      EXPECT_EQ(d.length, s.length);
      EXPECT_EQ(d.xoffset, s.xoffset);
      // Built-in descriptors number colorder and colid by position, so both equal the 1-based row.
      EXPECT_EQ(d.colorder, s.row);
      EXPECT_EQ(d.colid, s.row);
    }
  }
}

// The fixed columns of every schema must tile the record from offset 4 with
// no gap or overlap, and the variable columns must be numbered -1, -2, ... in
// column order; a mistyped offset or length breaks one of the two.
TEST(BuiltInSchemas, FixedColumnsTileTheRecordAndVariableColumnsCountDown) {
  for (const SchemaCase& c : SchemaCases()) {
    SCOPED_TRACE(std::string(SqlVersionText(c.version)) + " object " + std::to_string(c.object));
    // The raw schema list, before it is expanded into descriptors, so the offsets and lengths are
    // checked as typed.
    auto columns = BuiltInSchemaColumns(c.version, c.object);
    ASSERT_EQ(columns.size(), c.columns);
    std::vector<SchemaColumn> fixed;
    // Expected next variable offset, starting at -1 and stepping down once per variable column
    // met.
    int32_t nextVariable = -1;
    for (const SchemaColumn& col : columns) {
      if (col.xoffset < 0) {
        EXPECT_EQ(col.xoffset, nextVariable--) << col.name;
        // Built-in variable columns are only of xtype 165 or 231.
        EXPECT_TRUE(col.xtype == 165 || col.xtype == 231) << col.name;
      } else {
        fixed.push_back(col);
      }
    }
    // Sorted by offset because some schemas list fixed columns out of offset order, such as 2005
    // object 41 where id at 4 comes before colid at 10 but xtype sits at 14.
    std::sort(fixed.begin(), fixed.end(),
              [](const SchemaColumn& a, const SchemaColumn& b) { return a.xoffset < b.xoffset; });
    // The first fixed column must start at 4; each later one must start where the previous ended.
    int32_t end = 4;
    for (const SchemaColumn& col : fixed) {
      EXPECT_EQ(col.xoffset, end) << col.name;
      // Width for the fixed xtypes these schemas use: 48 takes 1 byte, 52 takes 2, 56 takes 4, and
      // any other 8.
      const int32_t natural = col.xtype == 48 ? 1 : col.xtype == 52 ? 2 : col.xtype == 56 ? 4 : 8;
      EXPECT_EQ(col.length, natural) << col.name;
      end = col.xoffset + col.length;
    }
    // The tiled span less the starting 4 is the shape's fixed length; for 2008 object 3, dbfragid
    // at 54 with 4 bytes gives 58 - 4 = 54.
    EXPECT_EQ(end - 4, c.shape.FixedDataLength);
  }
}

TEST(BuiltInSchemas, ExpandedFieldsFollowTheSharedRules) {
  ColumnDescriptors cols;
  ASSERT_TRUE(BuiltInSchemaDescriptors(SqlVersion::k2000, 3, cols));
  // name: nvarchar, yet typestat 1 in this one table.
  EXPECT_EQ(cols[0].typestat, 1);
  EXPECT_EQ(cols[0].xusertype, 256);
  EXPECT_EQ(cols[0].xprec, 0);
  EXPECT_EQ(cols[17].typestat, 2);  // autoval, varbinary
  EXPECT_EQ(cols[17].xusertype, 165);

  ColumnDescriptors colpars;
  ASSERT_TRUE(BuiltInSchemaDescriptors(SqlVersion::k2008, 41, colpars));
  EXPECT_EQ(colpars[3].name, "name");
  EXPECT_EQ(colpars[3].typestat, 2);  // not special in the column parameter rows
  EXPECT_EQ(colpars[3].xusertype, 256);

  // Reuses cols: the check that every entry has id 5 holds only if the call replaces the 2000 list
  // instead of appending to it.
  ASSERT_TRUE(BuiltInSchemaDescriptors(SqlVersion::k2008, 5, cols));
  for (const ColumnDescriptor& d : cols) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(d.id, 5);
    EXPECT_EQ(d.autoval, "NULL");
    EXPECT_EQ(d.xscale, 0);
    EXPECT_EQ(d.bitpos, 0);
    EXPECT_EQ(d.colstat, 0);
    // Expected precision by xtype: 10 for 56, 3 for 48, 5 for 52, 19 for 127, and 0 for the rest.
    const int32_t want = d.xtype == 56 ? 10 : d.xtype == 48 ? 3 : d.xtype == 52 ? 5
                         : d.xtype == 127 ? 19 : 0;
    EXPECT_EQ(d.xprec, want);
    // Variable columns get typestat 2, fixed ones 1.
    EXPECT_EQ(d.typestat, d.xoffset < 0 ? 2 : 1);
    EXPECT_EQ(d.xusertype, d.xtype);
  }
}

// Only the listed pairs have a schema; the same object id can have one in one version and not
// another, as object 3 does in 2000 and 2008 but not 2005.
TEST(BuiltInSchemas, WhichObjectsHaveOne) {
  struct Case { SqlVersion version; int32_t object; bool has; };
  const Case cases[] = {
      {SqlVersion::k2000, 3, true},  {SqlVersion::k2000, 1, false},  {SqlVersion::k2000, 41, false},
      {SqlVersion::k2005, 41, true}, {SqlVersion::k2005, 13, true},  {SqlVersion::k2005, 5, true},
      {SqlVersion::k2005, 4, true},  {SqlVersion::k2005, 3, false},  {SqlVersion::k2005, 34, false},
      {SqlVersion::k2005, 7, false}, {SqlVersion::k2008, 41, true},  {SqlVersion::k2008, 3, true},
      {SqlVersion::k2008, 5, true},  {SqlVersion::k2008, 13, false}, {SqlVersion::k2008, 4, false},
      {SqlVersion::k2008, 34, false}, {SqlVersion::kUnknown, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasBuiltInSchema(c.version, c.object), c.has) << SqlVersionText(c.version) << " " << c.object;
  }
}

// ---------------------------------------------------------------------------
// Descriptors from the recovered column rows

ColumnDescriptor Row(int32_t id, const char* name, int32_t xtype, int32_t length,
                     int32_t xoffset, int32_t typestat = 1, int32_t colstat = 0,
                     int32_t xusertype = -1) {
  // Builds one recovered column row; typestat defaults to 1, and a negative xusertype falls back
  // to xtype.
  ColumnDescriptor d;
  d.id = id;
  d.name = name;
  d.xtype = xtype;
  d.length = length;
  d.xoffset = xoffset;
  d.typestat = typestat;
  d.colstat = colstat;
  d.xusertype = xusertype < 0 ? xtype : xusertype;
  return d;
}

std::vector<std::string> Names(const ColumnDescriptors& cols) {
  std::vector<std::string> names;
  for (const auto& d : cols) names.push_back(d.name);
  return names;
}

// The colstat filter differs by version: 2000 drops 4 but keeps 0 and 150, 2005 keeps 4 and 143
// but drops 144 and 150, and 2008 keeps 4 and drops 144.
TEST(BuildColumnDescriptors, CopiesTheObjectsRowsInStoreOrderThroughTheVersionFilter) {
  struct Case { SqlVersion version; int32_t colstat; bool kept; };
  const Case cases[] = {
      {SqlVersion::k2000, 0, true},   {SqlVersion::k2000, 4, false},  {SqlVersion::k2000, 150, true},
      {SqlVersion::k2005, 4, true},   {SqlVersion::k2005, 143, true}, {SqlVersion::k2005, 144, false},
      {SqlVersion::k2005, 150, false}, {SqlVersion::k2008, 4, true},  {SqlVersion::k2008, 144, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SqlVersionText(c.version)) + " colstat " + std::to_string(c.colstat));
    // Deliberately out of colid order and interleaved with another object.
    const std::vector<ColumnDescriptor> rows = {
        Row(77, "c", 56, 4, 8), Row(78, "other", 56, 4, 4),
        Row(77, "probe", 56, 4, 12, 1, c.colstat), Row(77, "a", 56, 4, 4),
    };
    // The pre-filled "old" entry must be gone afterwards, so a successful build replaces the list.
    ColumnDescriptors out = {Row(1, "old", 56, 4, 4)};
    TableShape shape;
    ASSERT_TRUE(BuildColumnDescriptors(77, c.version, rows, out, shape).ok);
    // Store order of the object's rows: "a" has the lowest offset yet comes last, and the row of
    // object 78 is skipped.
    const std::vector<std::string> want =
        c.kept ? std::vector<std::string>{"c", "probe", "a"} : std::vector<std::string>{"c", "a"};
    EXPECT_EQ(Names(out), want);
  }
}

// A missing object or an unknown version is no error: the list is emptied and the shape set to
// zero.
TEST(BuildColumnDescriptors, AnObjectWithoutRowsOrAnUnknownVersionGivesAnEmptyList) {
  const std::vector<ColumnDescriptor> rows = {Row(77, "a", 56, 4, 4)};
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2008}) {
    ColumnDescriptors out = {Row(1, "old", 56, 4, 4)};
    // The 9s show that the shape is overwritten with zeros, not left alone.
    TableShape shape{9, 9, 9};
    EXPECT_TRUE(BuildColumnDescriptors(12345, version, rows, out, shape).ok);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(shape.FixedDataLength, 0);
    EXPECT_EQ(shape.VariableColumnCount, 0);
  }
  ColumnDescriptors out;
  TableShape shape{9, 9, 9};
  EXPECT_TRUE(BuildColumnDescriptors(77, SqlVersion::kUnknown, rows, out, shape).ok);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(shape.MinFixedLength, 0);
}

// ---------------------------------------------------------------------------
// Shape values

// One int at 4, three bit columns sharing the byte at 8 (the first two
// counted in the minimum, the third not) and one varchar.
std::vector<ColumnDescriptor> IntBitsVarchar() {
  // Fixed part: the int takes bytes 4 to 7, and the three bits all sit in the single byte at 8.
  return {Row(9, "i", 56, 4, 4, 1), Row(9, "b1", 104, 1, 8, 1), Row(9, "b2", 104, 1, 8, 1),
          Row(9, "b3", 104, 1, 8, 0), Row(9, "v", 167, 50, -1, 2)};
}

TEST(TableShape, BitColumnsTogetherCountAsOneByte) {
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008}) {
    SCOPED_TRACE(SqlVersionText(version));
    // The three bits count as one byte, so FixedDataLength is 4 + 1 = 5.
    const TableShape s = ComputeTableShape(version, IntBitsVarchar());
    EXPECT_EQ(s.FixedDataLength, 5);
    EXPECT_EQ(s.MinFixedLength, 4);  // 4 + 1 + 1 - 1 - 1
    EXPECT_EQ(s.VariableColumnCount, 1);
  }
}

// Whether a type counts as fixed, variable or neither depends on the version: date (40) is fixed
// only in 2008, xml (241) is variable from 2005, and 240 is variable only in 2008.
TEST(TableShape, TypeSetsDifferByVersion) {
  struct Case { SqlVersion version; int32_t xtype; int32_t fixed; int32_t variable; };
  // Each table: an int at 4 plus one column of the probed type, 3 bytes at 8
  // when it is fixed-length.
  const Case cases[] = {
      {SqlVersion::k2000, 241, 4, 0}, {SqlVersion::k2005, 241, 4, 1}, {SqlVersion::k2008, 241, 4, 1},  // xml
      {SqlVersion::k2000, 40, 4, 0},  {SqlVersion::k2005, 40, 4, 0},  {SqlVersion::k2008, 40, 7, 0},   // date
      {SqlVersion::k2008, 41, 7, 0},  {SqlVersion::k2008, 43, 7, 0},
      {SqlVersion::k2000, 98, 4, 1},  {SqlVersion::k2005, 98, 4, 1},                           // sql_variant
      {SqlVersion::k2005, 240, 4, 0}, {SqlVersion::k2008, 240, 4, 1},
      {SqlVersion::k2000, 167, 4, 1}, {SqlVersion::k2008, 34, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SqlVersionText(c.version)) + " xtype " + std::to_string(c.xtype));
    // An expected fixed length of 7 means the probed 3-byte column sits at 8 after the int: 4 + 4
    // + 3 - 4 = 7.
    const bool fixed = c.fixed > 4;
    const std::vector<ColumnDescriptor> rows = {
        Row(9, "i", 56, 4, 4), Row(9, "p", c.xtype, 3, fixed ? 8 : -1, 1, 0, 128)};
    ColumnDescriptors out;
    TableShape shape;
    ASSERT_TRUE(BuildColumnDescriptors(9, c.version, rows, out, shape).ok);
    EXPECT_EQ(shape.FixedDataLength, c.fixed);
    EXPECT_EQ(shape.MinFixedLength, c.fixed);
    EXPECT_EQ(shape.VariableColumnCount, c.variable);
  }
}

TEST(TableShape, FixedDataLength2000IsTheEndOfTheLastFixedColumn) {
  // A dropped column leaves a gap: the record still carries its bytes.
  const ColumnDescriptors cols = {Row(9, "a", 56, 4, 4), Row(9, "late", 127, 8, 16),
                                  Row(9, "v", 231, 20, -1)};
  // With the gap from 8 to 16 kept, 2000 ends at 16 + 8 = 24, giving 20; 2005 sums the lengths
  // instead, 4 + 8 = 12.
  EXPECT_EQ(ComputeTableShape(SqlVersion::k2000, cols).FixedDataLength, 20);
  EXPECT_EQ(ComputeTableShape(SqlVersion::k2005, cols).FixedDataLength, 12);
  // An empty column list gives a fixed length of zero.
  EXPECT_EQ(ComputeTableShape(SqlVersion::k2000, {}).FixedDataLength, 0);
}

TEST(TableShape, NineOrMoreBitColumnsTakeASecondByte) {
  // An int and nine bit columns: the record's fixed part is 4 + 2 bytes.
  ColumnDescriptors cols = {Row(9, "i", 56, 4, 4)};
  // Eight bits share the byte at 8; the ninth needs a second byte at 9, so the fixed part is 4 + 2
  // = 6.
  for (int k = 0; k < 9; ++k) cols.push_back(Row(9, "b", 104, 1, k < 8 ? 8 : 9, 1));
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008}) {
    SCOPED_TRACE(SqlVersionText(version));
    const TableShape s = ComputeTableShape(version, cols);
    EXPECT_EQ(s.FixedDataLength, 6);
    // The minimum must never exceed the full fixed length.
    EXPECT_LE(s.MinFixedLength, s.FixedDataLength);
  }
  cols.resize(9);  // eight bits: one byte again
  EXPECT_EQ(ComputeTableShape(SqlVersion::k2005, cols).FixedDataLength, 5);
  for (int k = 0; k < 9; ++k) cols.push_back(Row(9, "b", 104, 1, 10, 1));  // 17 bits
  // 17 bits fill two whole bytes and start a third: 4 + 3 = 7.
  EXPECT_EQ(ComputeTableShape(SqlVersion::k2008, cols).FixedDataLength, 4 + 3);
}

TEST(TableShape, MinFixedLengthNeverGoesNegativeAndGarbageDoesNotOverflow) {
  // Bits not counted in the minimum are still subtracted after the first.
  const ColumnDescriptors bits = {Row(9, "b1", 104, 1, 4, 0), Row(9, "b2", 104, 1, 4, 0),
                                  Row(9, "b3", 104, 1, 4, 0)};
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2005}) {
    // Three uncounted bits would take the minimum below zero; the expected value is clamped at 0.
    EXPECT_EQ(ComputeTableShape(version, bits).MinFixedLength, 0) << SqlVersionText(version);
  }
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Lengths and offsets at the int32 maximum; the expected fixed length is exactly kMax, so the
  // sum must stop at the maximum instead of wrapping.
  const ColumnDescriptors garbage = {Row(9, "a", 56, kMax, kMax), Row(9, "b", 56, kMax, 4),
                                     Row(9, "c", 104, kMax, 4), Row(9, "d", 104, kMax, 4)};
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2005}) {
    const TableShape s = ComputeTableShape(version, garbage);
    EXPECT_EQ(s.FixedDataLength, kMax) << SqlVersionText(version);
  }
}

// ---------------------------------------------------------------------------
// SqlVersion::k2008 refusals

TEST(BuildColumnDescriptors, Sql2008RefusesSqlVariantAndUnknownUserTypes) {
  struct Case {
    std::vector<ColumnDescriptor> rows;
    bool ok;
    std::string_view refusal;
  };
  // Type 98 is refused outright; type 240 is refused unless its xusertype is 128.
  const Case cases[] = {
      {{Row(9, "i", 56, 4, 4), Row(9, "v", 98, 8016, -1)}, false, kRefusalSqlVariant},
      {{Row(9, "u", 240, 892, -1, 2, 0, 129)}, false, kRefusalType240},
      // The first offending column decides.
      {{Row(9, "u", 240, 892, -1, 2, 0, 129), Row(9, "v", 98, 8016, -2)}, false,
       kRefusalType240},
      {{Row(9, "v", 98, 8016, -1), Row(9, "u", 240, 892, -2, 2, 0, 129)}, false,
       kRefusalSqlVariant},
      // The one supported user-defined type passes.
      {{Row(9, "h", 240, 892, -1, 2, 0, 128)}, true, ""},
      // A filtered-out column is never looked at.
      {{Row(9, "i", 56, 4, 4), Row(9, "v", 98, 8016, -1, 2, 150)}, true, ""},
  };
  for (const Case& c : cases) {
    ColumnDescriptors out = {Row(1, "previous", 56, 4, 4)};
    // Three distinct values, so a refused build is seen to keep each field separately.
    TableShape shape{11, 12, 13};
    const DescriptorBuild b = BuildColumnDescriptors(9, SqlVersion::k2008, c.rows, out, shape);
    EXPECT_EQ(b.ok, c.ok);
    EXPECT_EQ(b.refusal, c.refusal);
    // A refused build leaves the list and the shape as they were before the call.
    if (!c.ok) {
      // A refused build leaves the descriptors in force alone.
      EXPECT_EQ(Names(out), std::vector<std::string>{"previous"});
      EXPECT_EQ(shape.FixedDataLength, 11);
      EXPECT_EQ(shape.MinFixedLength, 12);
      EXPECT_EQ(shape.VariableColumnCount, 13);
    }
  }
  EXPECT_EQ(kRefusalSqlVariant, "this version not support for sql_variant type");
  EXPECT_EQ(kRefusalType240, "this version not support for data type :240");
}

// Same rows as refused in 2008, both accepted by 2000 and 2005 with an empty refusal.
TEST(BuildColumnDescriptors, OnlySql2008Refuses) {
  const std::vector<ColumnDescriptor> rows = {Row(9, "v", 98, 8016, -1),
                                              Row(9, "u", 240, 892, -2, 2, 0, 129)};
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2005}) {
    ColumnDescriptors out;
    TableShape shape;
    const DescriptorBuild b = BuildColumnDescriptors(9, version, rows, out, shape);
    EXPECT_TRUE(b.ok) << SqlVersionText(version);
    EXPECT_TRUE(b.refusal.empty());
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(shape.VariableColumnCount, 1) << SqlVersionText(version);  // 98 counts, 240 does not
  }
}

// From 2012 on the columns 2008 refused are read, and the types not decoded
// yet are said per column.
TEST(BuildColumnDescriptors, From2012OnSqlVariantAndClrTypesAreRead) {
  // Type 240 with xusertype 130 is named geography in the notes, while 300 is an arbitrary CLR
  // type; sql_variant gets no note, so only the two 240 columns are reported.
  const std::vector<ColumnDescriptor> rows = {Row(9, "v", 98, 8016, -1), Row(9, "Shape", 240, -1, -2, 2, 0, 130),
                                              Row(9, "own", 240, 100, -3, 2, 0, 300)};
  for (SqlVersion version : {SqlVersion::k2012, SqlVersion::k2014, SqlVersion::k2016, SqlVersion::k2017,
                             SqlVersion::k2019, SqlVersion::k2022, SqlVersion::k2025}) {
    SCOPED_TRACE(SqlVersionText(version));
    ColumnDescriptors out;
    TableShape shape;
    const DescriptorBuild b = BuildColumnDescriptors(9, version, rows, out, shape);
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.refusal.empty());
    ASSERT_EQ(out.size(), 3u);
    // From 2012 every one of the three counts as variable, unlike 2000 and 2005, where 240 was not
    // counted.
    EXPECT_EQ(shape.VariableColumnCount, 3);
    EXPECT_EQ(UndecodedColumnNotes("Places", out),
              (std::vector<std::string>{
                  "column Shape of Places has type geography, which this program cannot decode yet: written as its "
                  "bytes in hexadecimal",
                  "column own of Places has type CLR user-defined type 300, which this program cannot decode yet: "
                  "written as its bytes in hexadecimal"}));
  }
}

}  // namespace
}  // namespace kelvaro
