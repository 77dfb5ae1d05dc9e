/*
 * Turns the per-version system-table entries into column descriptors. The Columns lookups find an
 * entry through FindSystemTable and return its built-in schema or its known layout, and the
 * Descriptors functions pass those rows through ExpandSchema. When there is no entry, or the entry
 * has no such list, the span is empty, and the Descriptors functions return false before `out` is
 * cleared. MatchesLayout checks descriptors read from a file against a known layout.
 */
#include "record/system_schemas.h"

#include <utility>

#include "record/system_tables.h"

namespace kelvaro {
namespace {

using namespace schema_type;

// Gives the xprec value for the types that have one; every other type code gets 0.
int32_t PrecisionOf(int32_t xtype) {
  switch (xtype) {
    case kInt: return 10;
    case kTinyint: return 3;
    case kSmallint: return 5;
    case kBigint: return 19;
    case kDatetime: return 23;
    default: return 0;
  }
}

// Expands `columns` into descriptors of `objectId` (see the header's rules).
void ExpandSchema(std::span<const SchemaColumn> columns, int32_t objectId, bool columnRows2000,
                  ColumnDescriptors& out) {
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
    // A negative xoffset marks a variable-length column and gets 2. The first row of the 2000
    // column rows, name (xoffset -1), still gets 1 when columnRows2000 is set.
    d.typestat = variable && !(columnRows2000 && row == 1) ? 2 : 1;
    d.xusertype = c.xtype == kNvarchar ? 256 : c.xtype;
    d.length = c.length;
    d.xprec = PrecisionOf(c.xtype);
    d.xscale = c.xtype == kDatetime ? 3 : 0;
    d.colid = row;
    d.xoffset = c.xoffset;
    d.colorder = row;
    d.autoval = "NULL";
    out.push_back(std::move(d));
  }
}

}  // namespace

std::span<const SchemaColumn> BuiltInSchemaColumns(SqlVersion sqlVersion, int32_t objectId) {
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  // An entry that the column rows describe has an empty schema, so it yields an empty span just as
  // a missing entry does.
  return table != nullptr ? table->schema : std::span<const SchemaColumn>{};
}

bool HasBuiltInSchema(SqlVersion sqlVersion, int32_t objectId) {
  return !BuiltInSchemaColumns(sqlVersion, objectId).empty();
}

bool BuiltInSchemaDescriptors(SqlVersion sqlVersion, int32_t objectId,
                              ColumnDescriptors& out) {
  const auto columns = BuiltInSchemaColumns(sqlVersion, objectId);
  if (columns.empty()) return false;
  // Only the 2000 column rows (object 3) get the typestat exception for their first column.
  ExpandSchema(columns, objectId, sqlVersion == SqlVersion::k2000 && objectId == 3, out);
  return true;
}

std::span<const SchemaColumn> KnownLayoutColumns(SqlVersion sqlVersion, int32_t objectId) {
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  return table != nullptr ? table->knownLayout : std::span<const SchemaColumn>{};
}

bool KnownLayoutDescriptors(SqlVersion sqlVersion, int32_t objectId, ColumnDescriptors& out) {
  const auto columns = KnownLayoutColumns(sqlVersion, objectId);
  if (columns.empty()) return false;
  ExpandSchema(columns, objectId, false, out);
  return true;
}

bool MatchesLayout(const ColumnDescriptors& columns, std::span<const SchemaColumn> layout) {
  if (columns.size() != layout.size()) return false;
  for (size_t i = 0; i < layout.size(); ++i) {
    const ColumnDescriptor& d = columns[i];
    const SchemaColumn& c = layout[i];
    if (d.name != c.name || d.xtype != c.xtype || d.length != c.length || d.xoffset != c.xoffset ||
        d.colorder != static_cast<int32_t>(i + 1) || d.bitpos != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace kelvaro
