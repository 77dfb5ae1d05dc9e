#include "record/column_descriptors.h"

#include <algorithm>
#include <limits>

#include "record/system_schemas.h"

namespace kelvaro {
namespace {

constexpr int32_t kBit = 104;
constexpr int32_t kSqlVariant = 98;
constexpr int32_t kUserDefined = 240;
constexpr int32_t kSupportedUserType = 128;

using Version = SqlVersion;

// Type codes whose columns count as fixed-length in the shape values.
bool IsShapeFixed(Version v, int32_t xtype) {
  switch (xtype) {
    case 36: case 48: case 52: case 56: case 58: case 59: case 60: case 61: case 62:
    case 104: case 106: case 108: case 122: case 127: case 173: case 175: case 189: case 239:
      return true;
    case 40: case 41: case 42: case 43:
      return HasRsColRows(v);
    default:
      return false;
  }
}

// Type codes whose columns count as variable-length in the shape values.
bool IsShapeVariable(Version v, int32_t xtype) {
  switch (xtype) {
    case 34: case 35: case 99: case 165: case 167: case 231:
      return true;
    case 98:
      // 2008 refuses a table with sql_variant before the shape is computed.
      return v != Version::k2008;
    case 241:
      return HasRowsets(v);
    case 240:
      return HasRsColRows(v);
    default:
      return false;
  }
}

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool PassesColumnFilter(SqlVersion sqlVersion, const ColumnDescriptor& row) {
  switch (sqlVersion) {
    case Version::k2000: return row.colstat != 4;
    case Version::kUnknown: return false;
    default: return row.colstat < 144;
  }
  return false;
}

TableShape ComputeTableShape(SqlVersion sqlVersion, const ColumnDescriptors& columns) {
  const Version v = sqlVersion;
  TableShape shape;
  if (v == Version::kUnknown) return shape;

  // 64-bit sums: the inputs come from catalog rows of an untrusted file.
  int64_t largestEnd = 4;      // 2000: end of the last fixed column
  int64_t fixedSum = 0;        // 2005/2008: all fixed columns, bits packed
  int64_t minSum = 0;          // fixed columns with typestat bit 0
  int64_t bitCount = 0;
  int32_t variableCount = 0;
  for (const ColumnDescriptor& d : columns) {
    if (IsShapeVariable(v, d.xtype)) ++variableCount;
    if (!IsShapeFixed(v, d.xtype)) continue;
    largestEnd = std::max<int64_t>(largestEnd, int64_t{d.xoffset} + d.length);
    if (d.typestat & 1) minSum += d.length;
    if (d.xtype == kBit && bitCount++ > 0) {
      // Bit columns share bytes: every one after the first is taken back out,
      // whether or not the minimum counted it.
      minSum -= d.length;
      continue;
    }
    fixedSum += d.length;
  }
  // Eight bit columns share one byte; each further group of eight takes
  // another byte of the record.
  if (bitCount > 8) fixedSum += (bitCount - 1) / 8;

  shape.FixedDataLength = Saturate(v == Version::k2000 ? largestEnd - 4 : fixedSum);
  shape.MinFixedLength = Saturate(std::max<int64_t>(minSum, 0));
  shape.VariableColumnCount = variableCount;
  return shape;
}

DescriptorBuild BuildColumnDescriptors(int32_t objectId, SqlVersion sqlVersion,
                                       const std::vector<ColumnDescriptor>& columnRows,
                                       ColumnDescriptors& out, TableShape& shape) {
  ColumnDescriptors built;
  bool knownLayout = false;
  if (!BuiltInSchemaDescriptors(sqlVersion, objectId, built)) {
    for (const ColumnDescriptor& row : columnRows) {
      if (row.id == objectId && PassesColumnFilter(sqlVersion, row)) built.push_back(row);
    }
    // One damaged column row of the object list would lose every object:
    // the layout every intact file has stands in for rows that disagree.
    const auto layout = KnownLayoutColumns(sqlVersion, objectId);
    if (!layout.empty() && !MatchesLayout(built, layout)) {
      KnownLayoutDescriptors(sqlVersion, objectId, built);
      knownLayout = true;
    }
  }

  // 2008's reader refused these types; from 2012 on they are written as
  // their bytes (and reported per column by the table read).
  if (sqlVersion == Version::k2008) {
    for (const ColumnDescriptor& d : built) {
      if (d.xtype == kSqlVariant) return {false, std::string(kRefusalSqlVariant)};
      if (d.xtype == kUserDefined && d.xusertype != kSupportedUserType) {
        return {false, std::string(kRefusalType240)};
      }
    }
  }

  shape = ComputeTableShape(sqlVersion, built);
  out = std::move(built);
  DescriptorBuild result;
  result.knownLayout = knownLayout;
  return result;
}

}  // namespace kelvaro
