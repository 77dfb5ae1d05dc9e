#include "record/system_tables.h"

#include <array>
#include <cstddef>

namespace kelvaro {
namespace {

using namespace schema_type;

// The built-in schemas (docs/formats/system-tables.md shows each as a byte
// layout), then the lists that name them.

// 2000, object 3: one row per column of every object.
constexpr SchemaColumn kColumns2000[] = {
    {"name", kNvarchar, 256, -1},      {"id", kInt, 4, 4},
    {"xtype", kTinyint, 1, 8},         {"typestat", kTinyint, 1, 9},
    {"xusertype", kSmallint, 2, 10},   {"length", kSmallint, 2, 12},
    {"xprec", kTinyint, 1, 14},        {"xscale", kTinyint, 1, 15},
    {"colid", kSmallint, 2, 16},       {"xoffset", kSmallint, 2, 18},
    {"bitpos", kTinyint, 1, 20},       {"reserved", kTinyint, 1, 21},
    {"colstat", kSmallint, 2, 22},     {"cdefault", kInt, 4, 24},
    {"domain", kInt, 4, 28},           {"number", kSmallint, 2, 32},
    {"colorder", kSmallint, 2, 34},    {"autoval", kVarbinary, 8000, -2},
    {"offset", kSmallint, 2, 36},      {"collationid", kInt, 4, 38},
    {"language", kInt, 4, 42},
};

// 2005 and 2008, object 41: one column parameter row per column of every object.
constexpr SchemaColumn kColPars[] = {
    {"id", kInt, 4, 4},               {"number", kSmallint, 2, 8},
    {"colid", kInt, 4, 10},           {"name", kNvarchar, 256, -1},
    {"xtype", kTinyint, 1, 14},       {"utype", kInt, 4, 15},
    {"length", kSmallint, 2, 19},     {"prec", kTinyint, 1, 21},
    {"scale", kTinyint, 1, 22},       {"collationid", kInt, 4, 23},
    {"status", kInt, 4, 27},          {"maxinrow", kSmallint, 2, 31},
    {"xmlns", kInt, 4, 33},           {"dflt", kInt, 4, 37},
    {"chk", kInt, 4, 41},             {"idtval", kVarbinary, 64, -2},
};

// 2005, object 13: one row per column of every heap or b-tree.
constexpr SchemaColumn kHobtColumns2005[] = {
    {"hobtid", kBigint, 8, 4},          {"hobtcolumnid", kInt, 4, 12},
    {"status", kInt, 4, 16},            {"ordkey", kSmallint, 2, 20},
    {"xtype", kTinyint, 1, 22},         {"length", kSmallint, 2, 23},
    {"prec", kTinyint, 1, 25},          {"scale", kTinyint, 1, 26},
    {"collationid", kInt, 4, 27},       {"offsetleaf", kSmallint, 2, 31},
    {"offsetint", kSmallint, 2, 33},    {"bitposleaf", kTinyint, 1, 35},
    {"bitposint", kTinyint, 1, 36},     {"nullbitleaf", kSmallint, 2, 37},
    {"nullbitint", kSmallint, 2, 39},
};

// 2008, object 5: one row per rowset. The 2005 table is its first 8 rows.
constexpr SchemaColumn kRowsets2008[] = {
    {"rowsetid", kBigint, 8, 4},      {"ownertype", kTinyint, 1, 12},
    {"idmajor", kInt, 4, 13},         {"idminor", kInt, 4, 17},
    {"numpart", kInt, 4, 21},         {"status", kInt, 4, 25},
    {"fgidfs", kSmallint, 2, 29},     {"rcrows", kBigint, 8, 31},
    {"cmprlevel", kTinyint, 1, 39},   {"fillfact", kTinyint, 1, 40},
    {"maxnullbit", kSmallint, 2, 41}, {"maxleaf", kInt, 4, 43},
    {"maxint", kSmallint, 2, 47},     {"minleaf", kSmallint, 2, 49},
    {"minint", kSmallint, 2, 51},     {"rsguid", kVarbinary, 16, -1},
    {"lockres", kVarbinary, 8, -2},   {"dbfragid", kInt, 4, 53},
};
constexpr size_t kRowsets2005Count = 8;
constexpr std::span<const SchemaColumn> kRowsets2005 = std::span<const SchemaColumn>(kRowsets2008).first(kRowsets2005Count);

// 2005, object 4: one row per column of every rowset.
constexpr SchemaColumn kRowsetColumns2005[] = {
    {"rowsetid", kBigint, 8, 4},   {"rowsetcolid", kInt, 4, 12},
    {"hobtcolid", kInt, 4, 16},    {"status", kInt, 4, 20},
    {"rcmodified", kBigint, 8, 24}, {"maxinrowlen", kSmallint, 2, 32},
};

// 2008, object 3: one row per column of every rowset.
constexpr SchemaColumn kRowsetColumns2008[] = {
    {"rsid", kBigint, 8, 4},          {"rscolid", kInt, 4, 12},
    {"hbcolid", kInt, 4, 16},         {"rcmodified", kBigint, 8, 20},
    {"ti", kInt, 4, 28},              {"cid", kInt, 4, 32},
    {"ordkey", kSmallint, 2, 36},     {"maxinrowlen", kSmallint, 2, 38},
    {"status", kInt, 4, 40},          {"offset", kInt, 4, 44},
    {"nullbit", kInt, 4, 48},         {"bitpos", kSmallint, 2, 52},
    {"colguid", kVarbinary, 16, -1},  {"dbfragid", kInt, 4, 54},
};

// 2012 to 2019, object 3: the 2008 rows without dbfragid (13 columns, a
// fixed part 4 bytes shorter).
constexpr size_t kRowsetColumns2012Count = 13;
constexpr std::span<const SchemaColumn> kRowsetColumns2012 =
    std::span<const SchemaColumn>(kRowsetColumns2008).first(kRowsetColumns2012Count);

// 2022 and later, object 3: the 2012 rows and ordlock where dbfragid was.
constexpr SchemaColumn kRowsetColumns2022[] = {
    {"rsid", kBigint, 8, 4},          {"rscolid", kInt, 4, 12},
    {"hbcolid", kInt, 4, 16},         {"rcmodified", kBigint, 8, 20},
    {"ti", kInt, 4, 28},              {"cid", kInt, 4, 32},
    {"ordkey", kSmallint, 2, 36},     {"maxinrowlen", kSmallint, 2, 38},
    {"status", kInt, 4, 40},          {"offset", kInt, 4, 44},
    {"nullbit", kInt, 4, 48},         {"bitpos", kSmallint, 2, 52},
    {"colguid", kVarbinary, 16, -1},  {"ordlock", kInt, 4, 54},
};

// 2012 and later, object 5: the 2008 rows with scope_id where dbfragid was.
constexpr SchemaColumn kRowsets2012[] = {
    {"rowsetid", kBigint, 8, 4},      {"ownertype", kTinyint, 1, 12},
    {"idmajor", kInt, 4, 13},         {"idminor", kInt, 4, 17},
    {"numpart", kInt, 4, 21},         {"status", kInt, 4, 25},
    {"fgidfs", kSmallint, 2, 29},     {"rcrows", kBigint, 8, 31},
    {"cmprlevel", kTinyint, 1, 39},   {"fillfact", kTinyint, 1, 40},
    {"maxnullbit", kSmallint, 2, 41}, {"maxleaf", kInt, 4, 43},
    {"maxint", kSmallint, 2, 47},     {"minleaf", kSmallint, 2, 49},
    {"minint", kSmallint, 2, 51},     {"rsguid", kVarbinary, 16, -1},
    {"lockres", kVarbinary, 8, -2},   {"scope_id", kInt, 4, 53},
};

// The layouts of the tables that the column rows describe, as every intact
// file of the version has them (a fixture test compares them with each
// file's own column rows).

// 2000, object 2: one row per index of every table (index id 0 the heap, 1
// the clustered index), with the table's row count in rowcnt.
constexpr SchemaColumn kIndexes2000[] = {
    {"id", kInt, 4, 4},              {"status", kInt, 4, 8},
    {"first", kBinary, 6, 12},       {"indid", kSmallint, 2, 18},
    {"root", kBinary, 6, 20},        {"minlen", kSmallint, 2, 26},
    {"keycnt", kSmallint, 2, 28},    {"groupid", kSmallint, 2, 30},
    {"dpages", kInt, 4, 32},         {"reserved", kInt, 4, 36},
    {"used", kInt, 4, 40},           {"rowcnt", kBigint, 8, 44},
    {"rowmodctr", kInt, 4, 52},      {"reserved3", kTinyint, 1, 56},
    {"reserved4", kTinyint, 1, 57},  {"xmaxlen", kSmallint, 2, 58},
    {"maxirow", kSmallint, 2, 60},   {"OrigFillFactor", kTinyint, 1, 62},
    {"StatVersion", kTinyint, 1, 63}, {"reserved2", kInt, 4, 64},
    {"FirstIAM", kBinary, 6, 68},    {"impid", kSmallint, 2, 74},
    {"lockflags", kSmallint, 2, 76}, {"pgmodctr", kInt, 4, 78},
    {"keys", kVarbinary, 1088, -1},  {"name", kNvarchar, 256, -2},
    {"statblob", kTypeImage, 16, -3},
};

// 2000, object 1: one row per object.
constexpr SchemaColumn kObjects2000[] = {
    {"name", kNvarchar, 256, -1},     {"id", kInt, 4, 4},
    {"xtype", kChar, 2, 8},           {"uid", kSmallint, 2, 12},
    {"info", kSmallint, 2, 14},       {"status", kInt, 4, 16},
    {"base_schema_ver", kInt, 4, 20}, {"replinfo", kInt, 4, 24},
    {"parent_obj", kInt, 4, 28},      {"crdate", kDatetime, 8, 32},
    {"ftcatid", kSmallint, 2, 40},
};

// 2005 and 2008, object 34: one row per schema object.
constexpr SchemaColumn kSchemaObjects[] = {
    {"id", kInt, 4, 4},          {"name", kNvarchar, 256, -1},
    {"nsid", kInt, 4, 8},        {"nsclass", kTinyint, 1, 12},
    {"status", kInt, 4, 13},     {"type", kChar, 2, 17},
    {"pid", kInt, 4, 19},        {"pclass", kTinyint, 1, 23},
    {"intprop", kInt, 4, 24},    {"created", kDatetime, 8, 28},
    {"modified", kDatetime, 8, 36},
};

// 2008, object 7: one row per allocation unit. The 2005 table is its first
// 11 rows.
constexpr SchemaColumn kAllocUnits2008[] = {
    {"auid", kBigint, 8, 4},         {"type", kTinyint, 1, 12},
    {"ownerid", kBigint, 8, 13},     {"status", kInt, 4, 21},
    {"fgid", kSmallint, 2, 25},      {"pgfirst", kBinary, 6, 27},
    {"pgroot", kBinary, 6, 33},      {"pgfirstiam", kBinary, 6, 39},
    {"pcused", kBigint, 8, 45},      {"pcdata", kBigint, 8, 53},
    {"pcreserved", kBigint, 8, 61},  {"dbfragid", kInt, 4, 69},
};
// 2005, and 2012 and later (dbfragid gone again): the first 11 rows.
constexpr size_t kAllocUnits2005Count = 11;
constexpr std::span<const SchemaColumn> kAllocUnits2005 =
    std::span<const SchemaColumn>(kAllocUnits2008).first(kAllocUnits2005Count);

// 2012 and later, object 34: the 2005 rows and status2.
constexpr SchemaColumn kSchemaObjects2012[] = {
    {"id", kInt, 4, 4},          {"name", kNvarchar, 256, -1},
    {"nsid", kInt, 4, 8},        {"nsclass", kTinyint, 1, 12},
    {"status", kInt, 4, 13},     {"type", kChar, 2, 17},
    {"pid", kInt, 4, 19},        {"pclass", kTinyint, 1, 23},
    {"intprop", kInt, 4, 24},    {"created", kDatetime, 8, 28},
    {"modified", kDatetime, 8, 36}, {"status2", kInt, 4, 44},
};

using Rows = SystemTableRows;
using After = AfterSystemTable;
constexpr SystemTablePages kByObject = SystemTablePages::kByObjectId;
constexpr SystemTablePages kByUnit = SystemTablePages::kByAllocationUnit;

// The column rows come first: they describe the object rows.
constexpr SystemTable kTables2000[] = {
    {3, kColumns2000, Rows::kColumnRows, kByObject, 0, After::kSortColumnRows},
    {1, {}, Rows::kObjectRows, kByObject, 0, After::kNothing, kObjects2000},
    {2, {}, Rows::kIndexRows2000, kByObject, 0, After::kNothing, kIndexes2000},
};

// The raw column arrays first; once they are converted to column rows, those
// describe the schema objects (34) and the allocation units (7).
constexpr SystemTable kTables2005[] = {
    {41, kColPars, Rows::kColParRows, kByUnit, 1, After::kNothing},
    {13, kHobtColumns2005, Rows::kHobtColumnRows, kByUnit, 0, After::kNothing},
    {5, kRowsets2005, Rows::kRowsetRows2005, kByUnit, 0, After::kNothing},
    {4, kRowsetColumns2005, Rows::kRowsetColumnRows, kByUnit, 0, After::kConvertColumnRows},
    {34, {}, Rows::kSchObjRows, kByUnit, 1, After::kNothing, kSchemaObjects},
    {7, {}, Rows::kAllocUnitRows2005, kByUnit, 0, After::kBuildObjectRows, kAllocUnits2005},
};

// 2008 and later: the same tables in the same arrays; only their layouts
// differ from version to version.
constexpr std::array<SystemTable, 5> TablesFrom2008On(std::span<const SchemaColumn> rowsetColumns,
                                                      std::span<const SchemaColumn> rowsets,
                                                      std::span<const SchemaColumn> schemaObjects,
                                                      std::span<const SchemaColumn> allocUnits) {
  return {{
      {41, kColPars, Rows::kColParRows, kByUnit, 1, After::kNothing},
      {3, rowsetColumns, Rows::kRsColRows, kByUnit, 0, After::kNothing},
      {5, rowsets, Rows::kRowsetRows2008, kByUnit, 0, After::kConvertColumnRows},
      {34, {}, Rows::kSchObjRows, kByUnit, 1, After::kNothing, schemaObjects},
      {7, {}, Rows::kAllocUnitRows2008, kByUnit, 0, After::kBuildObjectRows, allocUnits},
  }};
}

constexpr auto kTables2008 = TablesFrom2008On(kRowsetColumns2008, kRowsets2008, kSchemaObjects, kAllocUnits2008);
// 2012 on: object 3 without dbfragid (with ordlock from 2022), object 5 with
// scope_id, object 34 with status2, object 7 without dbfragid.
constexpr auto kTables2012 =
    TablesFrom2008On(kRowsetColumns2012, kRowsets2012, kSchemaObjects2012, kAllocUnits2005);
constexpr auto kTables2022 =
    TablesFrom2008On(kRowsetColumns2022, kRowsets2012, kSchemaObjects2012, kAllocUnits2005);

}  // namespace

std::span<const SystemTable> SystemTables(SqlVersion version) {
  switch (version) {
    case SqlVersion::k2000: return kTables2000;
    case SqlVersion::k2005: return kTables2005;
    case SqlVersion::k2008: return kTables2008;
    case SqlVersion::k2012:
    case SqlVersion::k2014:
    case SqlVersion::k2016:
    case SqlVersion::k2017:
    case SqlVersion::k2019: return kTables2012;
    case SqlVersion::k2022:
    case SqlVersion::k2025: return kTables2022;
    case SqlVersion::kUnknown: break;
  }
  return {};
}

const SystemTable* FindSystemTable(SqlVersion version, int32_t objectId) {
  for (const SystemTable& table : SystemTables(version)) {
    if (table.objectId == objectId) return &table;
  }
  return nullptr;
}

}  // namespace kelvaro
