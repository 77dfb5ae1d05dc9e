#include "record/system_schemas.h"

#include <utility>

namespace kelvaro {
namespace {

// Type codes used by the catalog tables.
constexpr int32_t kTinyint = 48;
constexpr int32_t kSmallint = 52;
constexpr int32_t kInt = 56;
constexpr int32_t kBigint = 127;
constexpr int32_t kVarbinary = 165;
constexpr int32_t kNvarchar = 231;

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

int32_t PrecisionOf(int32_t xtype) {
  switch (xtype) {
    case kInt: return 10;
    case kTinyint: return 3;
    case kSmallint: return 5;
    case kBigint: return 19;
    default: return 0;
  }
}

}  // namespace

std::span<const SchemaColumn> BuiltInSchemaColumns(std::string_view sqlVersion, int32_t objectId) {
  if (sqlVersion == kSql2000) {
    if (objectId == 3) return kColumns2000;
  } else if (sqlVersion == kSql2005) {
    switch (objectId) {
      case 41: return kColPars;
      case 13: return kHobtColumns2005;
      case 5: return std::span<const SchemaColumn>(kRowsets2008).first(kRowsets2005Count);
      case 4: return kRowsetColumns2005;
      default: break;
    }
  } else if (sqlVersion == kSql2008) {
    switch (objectId) {
      case 41: return kColPars;
      case 3: return kRowsetColumns2008;
      case 5: return kRowsets2008;
      default: break;
    }
  }
  return {};
}

bool HasBuiltInSchema(std::string_view sqlVersion, int32_t objectId) {
  return !BuiltInSchemaColumns(sqlVersion, objectId).empty();
}

bool BuiltInSchemaDescriptors(std::string_view sqlVersion, int32_t objectId,
                              ColumnDescriptors& out) {
  const auto columns = BuiltInSchemaColumns(sqlVersion, objectId);
  if (columns.empty()) return false;
  const bool columnRows2000 = sqlVersion == kSql2000 && objectId == 3;
  out.clear();
  out.reserve(columns.size());
  int32_t row = 0;
  for (const SchemaColumn& c : columns) {
    ++row;
    ColumnDescriptor d;
    d.name = std::string(c.name);
    d.id = objectId;
    d.xtype = c.xtype;
    const bool variable = c.xoffset < 0;
    d.typestat = variable && !(columnRows2000 && row == 1) ? 2 : 1;
    d.xusertype = c.xtype == kNvarchar ? 256 : c.xtype;
    d.length = c.length;
    d.xprec = PrecisionOf(c.xtype);
    d.xscale = 0;
    d.colid = row;
    d.xoffset = c.xoffset;
    d.colorder = row;
    d.autoval = "NULL";
    out.push_back(std::move(d));
  }
  return true;
}

}  // namespace kelvaro
