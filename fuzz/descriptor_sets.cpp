/*
 * Builds the column-descriptor sets the fuzz targets use, and maps a page back to one of them.
 * AllDescriptorSets walks five versions. For each, every system table with a schema gets a set
 * named from the version text and the object id, filled by BuiltInSchemaDescriptors. Three user
 * tables, whose descriptors LayOut computes, are then appended. Because every system set comes
 * before the user sets, FirstUserSet finds the boundary by counting, and SetForPage finds a system
 * set by its name prefix and object id.
 */
#include "descriptor_sets.h"

#include "common/sql_version.h"
#include "record/record.h"
#include "record/system_schemas.h"
#include "record/system_tables.h"
#include "storage/version.h"

namespace kelvaro::fuzz {
namespace {

// One user-table column: name, type code, stored length, precision, scale.
struct UserColumn {
  // Brace lists give name, type code and length; the later fields default to 0 when left out.
  const char* name;
  int32_t xtype;
  int32_t length;
  int32_t xprec = 0;
  int32_t xscale = 0;
  int32_t xusertype = 0;  // 0: the type code
};

bool IsVariable(int32_t xtype) { return TypeClassOf(xtype) == TypeClass::kVariable; }

// Lays the columns out as the server does: fixed-length columns in order
// from offset 4, bit columns packed eight to a byte, variable-length columns
// numbered -1, -2, ...
ColumnDescriptors LayOut(int32_t objectId, const std::vector<UserColumn>& list) {
  ColumnDescriptors out;
  // Fixed columns are placed from offset 4: lengths 4 and 8 get xoffsets 4 and 8, and the next
  // column starts at 16. Variable columns take no bytes here.
  int32_t offset = 4;
  int32_t variable = 0;
  // `bits` counts bit columns over the whole list, so a bit column that follows some fixed columns
  // still joins the open bit byte until eight share it. The ninth bit column opens a new byte at
  // the current offset.
  int32_t bits = 0;
  int32_t bitByte = 0;
  int32_t order = 0;
  for (const UserColumn& c : list) {
    ColumnDescriptor d;
    d.name = c.name;
    d.id = objectId;
    d.xtype = c.xtype;
    d.xusertype = c.xusertype != 0 ? c.xusertype : c.xtype;
    d.length = c.length;
    d.xprec = c.xprec;
    d.xscale = c.xscale;
    // Both are the 1-based position of the column in the list.
    d.colid = d.colorder = ++order;
    d.autoval = "NULL";
    if (IsVariable(c.xtype)) {
      d.typestat = 2;
      // The first variable column gets -1, the second -2, and so on.
      d.xoffset = -(++variable);
    } else if (c.xtype == kTypeBit) {
      d.typestat = 1;
      if (bits % 8 == 0) {
        bitByte = offset;
        offset += 1;
      }
      d.xoffset = bitByte;
      d.bitpos = bits % 8;
      ++bits;
    } else {
      d.typestat = 1;
      d.xoffset = offset;
      offset += c.length;
    }
    out.push_back(std::move(d));
  }
  return out;
}

ColumnDescriptors Customers() {
  // This object id must equal the one given to the Customers set in AllDescriptorSets, so each
  // column's id matches its set.
  return LayOut(2073058421, {{"CustomerID", 239, 10},  {"CompanyName", 231, 80}, {"ContactName", 231, 60},
                             {"ContactTitle", 231, 60}, {"Address", 231, 120},    {"City", 231, 30},
                             {"Region", 231, 30},       {"PostalCode", 231, 20},  {"Country", 231, 30},
                             {"Phone", 231, 48},        {"Fax", 231, 48}});
}

ColumnDescriptors Orders() {
  return LayOut(21575115, {{"OrderID", 56, 4, 10},       {"CustomerID", 239, 10},     {"EmployeeID", 56, 4, 10},
                           {"OrderDate", 61, 8, 23, 3},  {"RequiredDate", 61, 8, 23, 3},
                           {"ShippedDate", 61, 8, 23, 3}, {"ShipVia", 56, 4, 10},     {"Freight", 60, 8, 19, 4},
                           {"ShipName", 231, 80},        {"ShipAddress", 231, 120},   {"ShipCity", 231, 30},
                           {"ShipRegion", 231, 30},      {"ShipPostalCode", 231, 20}, {"ShipCountry", 231, 30}});
}

// A column of every type of the table of column types, fixed ones first.
ColumnDescriptors EveryType() {
  return LayOut(1977058079,
                {{"tiny", 48, 1, 3},          {"small", 52, 2, 5},           {"int", 56, 4, 10},
                 {"big", 127, 8, 19},         {"flag1", 104, 1},             {"flag2", 104, 1},
                 {"real", 59, 4, 24},         {"float", 62, 8, 53},          {"money", 60, 8, 19, 4},
                 {"smallmoney", 122, 4, 10, 4}, {"dec", 106, 9, 18, 4},      {"num", 108, 17, 38, 10},
                 {"sdt", 58, 4, 16},          {"dt", 61, 8, 23, 3},          {"d", 40, 3, 10},
                 {"t", 41, 5, 16, 7},         {"dt2", 42, 8, 27, 7},         {"dto", 43, 10, 34, 7},
                 {"guid", 36, 16},            {"bin", 173, 6},               {"ts", 189, 8},
                 {"ch", 175, 7},              {"nch", 239, 8},               {"vb", 165, 50},
                 {"vc", 167, 50},             {"nvc", 231, 100},             {"txt", 35, 16},
                 {"ntxt", 99, 16},            {"img", 34, 16},               {"variant", 98, 8016},
                 {"hier", 240, 892, 0, 0, 128}, {"udt", 240, 100, 0, 0, 257},
                 {"geom", 240, -1, 0, 0, 129},   {"geog", 240, -1, 0, 0, 130},
                 {"doc", 241, -1}});
}

}  // namespace

std::vector<DescriptorSet> AllDescriptorSets() {
  std::vector<DescriptorSet> sets;
  for (SqlVersion version : {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008, SqlVersion::k2012,
                             SqlVersion::k2022}) {
    for (const SystemTable& table : SystemTables(version)) {
      if (table.schema.empty()) continue;
      DescriptorSet set;
      set.name = std::string(SqlVersionText(version)) + " object " + std::to_string(table.objectId);
      set.objectId = table.objectId;
      set.systemTable = true;
      BuiltInSchemaDescriptors(version, table.objectId, set.columns);
      sets.push_back(std::move(set));
    }
  }
  // Fields in order: name, object id, systemTable, columns. The ids repeat the ones passed to
  // LayOut.
  sets.push_back({"Customers", 2073058421, false, Customers()});
  sets.push_back({"Orders", 21575115, false, Orders()});
  sets.push_back({"every type", 1977058079, false, EveryType()});
  return sets;
}

// Counts the leading system sets. Returns sets.size() when every set is a system set, and 0 for an
// empty list.
size_t FirstUserSet(const std::vector<DescriptorSet>& sets) {
  size_t k = 0;
  while (k < sets.size() && sets[k].systemTable) ++k;
  return k;
}

size_t SetForPage(const std::vector<DescriptorSet>& sets, uint16_t versionWord, int32_t objectId,
                  size_t fallback) {
  // The layouts of 2012 to 2019, and of 2022 on, are one set each.
  SqlVersion version = SqlVersionForWord(versionWord);
  // A version that passes both tests must become 2022, so that test comes first; a version below
  // both keeps its own text.
  if (SqlVersionAtLeast(version, SqlVersion::k2022)) {
    version = SqlVersion::k2022;
  } else if (SqlVersionAtLeast(version, SqlVersion::k2012)) {
    version = SqlVersion::k2012;
  }
  const std::string prefix = std::string(SqlVersionText(version)) + " object ";
  for (size_t k = 0; k < sets.size(); ++k) {
    // rfind at position 0 is a prefix test. The prefix ends in " object " and the id is compared
    // separately, so the first system set of that version and object wins.
    if (sets[k].systemTable && sets[k].objectId == objectId && sets[k].name.rfind(prefix, 0) == 0) return k;
  }
  // `fallback` is returned as given, with no check against the list's size.
  return fallback;
}

}  // namespace kelvaro::fuzz
