#include "record/column_descriptors.h"

#include <algorithm>
#include <limits>

#include "record/system_schemas.h"

namespace kelvaro {
namespace {

using Version = SqlVersion;

// Columns that count as fixed-length in the shape values: of a fixed type
// the layout has (date, time, datetime2 and datetimeoffset from 2008 on).
bool IsShapeFixed(Version v, const ColumnDescriptor& d) {
  const ColumnType* type = ColumnTypeOf(d);
  return type != nullptr && type->storage == TypeStorage::kFixed && TypeInLayout(*type, v);
}

// Columns that count as variable-length in the shape values: of a variable
// type the layout has (xml from 2005 on, the CLR types as their rows say).
bool IsShapeVariable(Version v, const ColumnDescriptor& d) {
  const ColumnType* type = ColumnTypeOf(d);
  if (type == nullptr || type->storage != TypeStorage::kVariable || !TypeInLayout(*type, v)) return false;
  // 2008 refuses a table with sql_variant before the shape is computed; its
  // shape never counted one.
  return !(v == Version::k2008 && type->code == kTypeSqlVariant);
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
    if (IsShapeVariable(v, d)) ++variableCount;
    if (!IsShapeFixed(v, d)) continue;
    largestEnd = std::max<int64_t>(largestEnd, int64_t{d.xoffset} + d.length);
    if (d.typestat & 1) minSum += d.length;
    if (d.xtype == kTypeBit && bitCount++ > 0) {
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
                                       ColumnDescriptors& out, TableShape& shape, bool typesAsBytes) {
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
  // their bytes (and the undecoded ones reported per column by the front
  // ends, UndecodedColumnNotes).
  if (sqlVersion == Version::k2008 && !typesAsBytes) {
    for (const ColumnDescriptor& d : built) {
      const ColumnType* type = ColumnTypeOf(d);
      if (type != nullptr && !type->refusal2008.empty()) return {false, std::string(type->refusal2008)};
    }
  }

  shape = ComputeTableShape(sqlVersion, built);
  out = std::move(built);
  DescriptorBuild result;
  result.knownLayout = knownLayout;
  return result;
}

}  // namespace kelvaro
