// The table of column types against what SQL Server's types are and against
// what the readers do with each of them: where the record layout finds a
// column, what the shape values count, how many bytes the decoder needs and
// what text it makes, what the table script declares, and which columns are
// said to be written as their bytes.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "export/table_script.h"
#include "record/column_descriptors.h"
#include "record/column_types.h"
#include "record/record.h"
#include "record/value_decoder.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;

// SQL Server's types by their code (sys.types: system_type_id, and
// user_type_id for the CLR types), with where their values lie and the
// first version whose files have them. User type 0: a CLR type of the
// database's own (ids from 257 on).
struct KnownType {
  int32_t code;
  int32_t userType;
  const char* name;
  bool fixed;
  SqlVersion since;
};
const KnownType kKnownTypes[] = {
    {34, 0, "image", false, SqlVersion::k2000},
    {35, 0, "text", false, SqlVersion::k2000},
    {36, 0, "uniqueidentifier", true, SqlVersion::k2000},
    {40, 0, "date", true, SqlVersion::k2008},
    {41, 0, "time", true, SqlVersion::k2008},
    {42, 0, "datetime2", true, SqlVersion::k2008},
    {43, 0, "datetimeoffset", true, SqlVersion::k2008},
    {48, 0, "tinyint", true, SqlVersion::k2000},
    {52, 0, "smallint", true, SqlVersion::k2000},
    {56, 0, "int", true, SqlVersion::k2000},
    {58, 0, "smalldatetime", true, SqlVersion::k2000},
    {59, 0, "real", true, SqlVersion::k2000},
    {60, 0, "money", true, SqlVersion::k2000},
    {61, 0, "datetime", true, SqlVersion::k2000},
    {62, 0, "float", true, SqlVersion::k2000},
    {98, 0, "sql_variant", false, SqlVersion::k2000},
    {99, 0, "ntext", false, SqlVersion::k2000},
    {104, 0, "bit", true, SqlVersion::k2000},
    {106, 0, "decimal", true, SqlVersion::k2000},
    {108, 0, "numeric", true, SqlVersion::k2000},
    {122, 0, "smallmoney", true, SqlVersion::k2000},
    {127, 0, "bigint", true, SqlVersion::k2000},
    {165, 0, "varbinary", false, SqlVersion::k2000},
    {167, 0, "varchar", false, SqlVersion::k2000},
    {173, 0, "binary", true, SqlVersion::k2000},
    {175, 0, "char", true, SqlVersion::k2000},
    {189, 0, "timestamp", true, SqlVersion::k2000},
    {231, 0, "nvarchar", false, SqlVersion::k2000},
    {239, 0, "nchar", true, SqlVersion::k2000},
    {240, 128, "hierarchyid", false, SqlVersion::k2008},
    {240, 129, "geometry", false, SqlVersion::k2008},
    {240, 130, "geography", false, SqlVersion::k2008},
    {240, 0, "CLR user-defined type", false, SqlVersion::k2005},
    {241, 0, "xml", false, SqlVersion::k2005},
};

// A descriptor of the type: named, at xoffset 4 when fixed, variable
// column 1 otherwise; a length and scale such as the server writes.
ColumnDescriptor Probe(int32_t code, int32_t userType, bool fixed) {
  ColumnDescriptor d;
  d.name = "p";
  d.xtype = code;
  d.xusertype = code == kTypeClr ? (userType != 0 ? userType : 257) : code;
  d.colid = d.colorder = 1;
  d.typestat = 1;
  d.xoffset = fixed ? 4 : -1;
  const ColumnType* type = ColumnTypeOf(code, d.xusertype);
  d.length = !fixed ? 8000 : type != nullptr && type->fixedBytes > 0 ? type->fixedBytes : 6;
  switch (code) {
    case kTypeTime: d.length = 5; d.xscale = 7; break;
    case kTypeDateTime2: d.length = 8; d.xscale = 7; break;
    case kTypeDateTimeOffset: d.length = 10; d.xscale = 7; break;
    case kTypeDecimal: case kTypeNumeric: d.length = 9; d.xprec = 18; d.xscale = 2; break;
    default: break;
  }
  return d;
}

TEST(ColumnTypes, HoldsSqlServersTypesByCodeAndName) {
  std::set<std::pair<int32_t, int32_t>> listed;
  for (const KnownType& known : kKnownTypes) {
    SCOPED_TRACE(known.name);
    const ColumnType* type = ColumnTypeOf(known.code, known.userType == 0 ? 300 : known.userType);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, known.name);
    EXPECT_EQ(type->userType, known.code == kTypeClr ? known.userType : 0);
    EXPECT_EQ(type->storage == TypeStorage::kFixed, known.fixed);
    EXPECT_EQ(type->since, known.since);
    listed.insert({type->code, type->userType});
  }
  // Nothing else, and no row twice.
  EXPECT_EQ(listed.size(), kColumnTypes.size());
  for (int32_t code = 0; code < 256; ++code) {
    bool known = false;
    for (const KnownType& k : kKnownTypes) known = known || k.code == code;
    EXPECT_EQ(FindColumnType(code) != nullptr, known) << "code " << code;
  }
  // The column's type by name, as the notes say it.
  ColumnDescriptor column = Probe(kTypeClr, 0, false);
  column.xusertype = 300;
  EXPECT_EQ(ColumnTypeName(column), "CLR user-defined type 300");
  column.xusertype = kUserTypeGeography;
  EXPECT_EQ(ColumnTypeName(column), "geography");
  column.xtype = 37;
  EXPECT_EQ(ColumnTypeName(column), "type 37");
}

// A record with an 8-byte fixed part (10 11 .. 17) and one variable column
// (A1 A2 A3), every column not NULL.
struct OneRecord {
  testing::PageBuilder builder;
  uint16_t at = 0;
  OneRecord() {
    testing::RecordSpec r;
    r.fixed = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    r.columnCount = 2;
    r.variables = {testing::VariableColumn{{0xA1, 0xA2, 0xA3}}};
    at = builder.AddRecord(r);
  }
};

TEST(ColumnTypes, RecordsLocateEachTypeWhereItsStorageSays) {
  OneRecord record;
  const PageBuffer& page = record.builder.page();
  const ByteView view{page.data(), page.size()};
  RecordLayout layout;
  ASSERT_EQ(ReadRecordLayout(view, record.at, layout), RecordCheck::kOk);
  auto located = [&](const ColumnDescriptor& d) {
    const ColumnBytes cell = LocateColumn(view, layout, d);
    const ColumnBytes planned = LocatePlannedColumn(view, layout, PlanColumn(d));
    EXPECT_EQ(cell.kind, planned.kind);
    EXPECT_EQ(Bytes(cell.bytes.data, cell.bytes.data + cell.bytes.size),
              Bytes(planned.bytes.data, planned.bytes.data + planned.bytes.size));
    return cell;
  };
  for (const KnownType& known : kKnownTypes) {
    SCOPED_TRACE(known.name);
    ColumnDescriptor d = Probe(known.code, known.userType, known.fixed);
    d.length = 4;
    const ColumnBytes cell = located(d);
    ASSERT_EQ(cell.kind, ColumnBytes::kStored);
    const Bytes expected = known.fixed ? Bytes{0x10, 0x11, 0x12, 0x13} : Bytes{0xA1, 0xA2, 0xA3};
    EXPECT_EQ(Bytes(cell.bytes.data, cell.bytes.data + cell.bytes.size), expected);
  }
  // A code no type has is never taken from the record, wherever its
  // descriptor points.
  for (int32_t code = 0; code < 256; ++code) {
    if (FindColumnType(code) != nullptr) continue;
    for (bool fixed : {true, false}) {
      ColumnDescriptor d = Probe(code, 0, fixed);
      d.length = 4;
      EXPECT_EQ(located(d).kind, ColumnBytes::kEmpty) << "code " << code;
    }
  }
}

TEST(ColumnTypes, ShapeValuesCountTheTypesOfTheLayout) {
  const SqlVersion versions[] = {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008, SqlVersion::k2012,
                                 SqlVersion::k2016, SqlVersion::k2019, SqlVersion::k2022, SqlVersion::k2025};
  for (const KnownType& known : kKnownTypes) {
    for (SqlVersion version : versions) {
      SCOPED_TRACE(std::string(known.name) + " under " + SqlVersionText(version));
      ColumnDescriptor d = Probe(known.code, known.userType, known.fixed);
      d.length = 3;
      const TableShape shape = ComputeTableShape(version, {d});
      const bool has = SqlVersionAtLeast(version, known.since);
      EXPECT_EQ(shape.FixedDataLength, known.fixed && has ? 3 : 0);
      // The 2008 layout's shape leaves sql_variant out (a table with one is
      // refused there).
      const bool counted = !known.fixed && has && !(version == SqlVersion::k2008 && known.code == kTypeSqlVariant);
      EXPECT_EQ(shape.VariableColumnCount, counted ? 1 : 0);
    }
  }
}

// 16 bytes of which each type reads its first ones.
const Bytes kSample = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                       0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};

std::string Decode(const ColumnDescriptor& d, const Bytes& bytes, int32_t complex = 0) {
  static const TextConverter utf8(CodePages{"UTF-8", "CP1252"});
  std::string out = "previous";
  DecodeColumnValue(d, d.length > 0 && d.xoffset > 0 ? 0 : int32_t(bytes.size()), complex,
                    ByteView{bytes.empty() ? nullptr : bytes.data(), bytes.size()}, utf8, out);
  return out;
}

std::string HexOf(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool OnlyOf(const std::string& text, const char* allowed) {
  if (text.empty()) return false;
  for (char c : text) {
    if (std::string_view(allowed).find(c) == std::string_view::npos) return false;
  }
  return true;
}

TEST(ColumnTypes, TheDecoderNeedsTheFixedBytesOfEachType) {
  for (const ColumnType& type : kColumnTypes) {
    if (type.fixedBytes == 0) continue;
    SCOPED_TRACE(std::string(type.name));
    ASSERT_EQ(type.storage, TypeStorage::kFixed);
    const ColumnDescriptor d = Probe(type.code, type.userType, true);
    const Bytes whole(kSample.begin(), kSample.begin() + type.fixedBytes);
    const Bytes short_(kSample.begin(), kSample.begin() + type.fixedBytes - 1);
    EXPECT_NE(Decode(d, whole), kAbsentValueText);
    EXPECT_EQ(Decode(d, short_), kAbsentValueText);
  }
}

TEST(ColumnTypes, TheDecoderWritesTheTextOfEachType) {
  for (const ColumnType& type : kColumnTypes) {
    SCOPED_TRACE(std::string(type.name));
    const bool fixed = type.storage == TypeStorage::kFixed;
    const ColumnDescriptor d = Probe(type.code, type.userType, fixed);
    // Text types: "abc   " in 8 bits, "abc" in UTF-16 (6 bytes either way).
    const Bytes value =
        type.text == ValueText::kText    ? Bytes{'a', 'b', 'c', ' ', ' ', ' '}
        : type.text == ValueText::kUtf16 ? Bytes{'a', 0, 'b', 0, 'c', 0}
        : fixed                          ? Bytes(kSample.begin(), kSample.begin() + d.length)
                                         : Bytes{0xDF, 0xFF, 0x01, 0xB0};
    const std::string text = Decode(d, value);
    switch (type.text) {
      case ValueText::kInteger: EXPECT_TRUE(OnlyOf(text, "-0123456789")) << text; break;
      case ValueText::kBit: EXPECT_TRUE(text == "0" || text == "1") << text; break;
      case ValueText::kFloat: EXPECT_TRUE(OnlyOf(text, "-0123456789.E")) << text; break;
      case ValueText::kMoney:
      case ValueText::kDecimal: EXPECT_TRUE(OnlyOf(text, "-0123456789.")) << text; break;
      case ValueText::kDateTime: EXPECT_TRUE(OnlyOf(text, "0123456789-:. +")) << text; break;
      case ValueText::kText: EXPECT_EQ(text, "abc   "); break;
      case ValueText::kUtf16: EXPECT_EQ(text, "abc"); break;
      case ValueText::kHex:
      case ValueText::kUndecoded: EXPECT_EQ(text, "0x" + HexOf(value)); break;
    }
    if (fixed) continue;
    // A pointer to a value kept off the row, where the type keeps values
    // there; the bytes as they are where it never does.
    const Bytes pointer(kSample.begin(), kSample.end());
    const std::string off = Decode(d, pointer, 1);
    if (type.large != LargeValue::kNone) {
      EXPECT_EQ(off, std::string(LobMarker) + HexOf(pointer));
    } else {
      EXPECT_EQ(off, "0x" + HexOf(pointer));
    }
  }
  // A code no type has gives the empty text.
  for (int32_t code = 0; code < 256; ++code) {
    if (FindColumnType(code) != nullptr) continue;
    for (bool fixed : {true, false}) {
      EXPECT_EQ(Decode(Probe(code, 0, fixed), kSample), "") << "code " << code;
    }
  }
}

TEST(ColumnTypes, TheTableScriptDeclaresTheTypeByItsName) {
  for (const ColumnType& type : kColumnTypes) {
    SCOPED_TRACE(std::string(type.name));
    ColumnDescriptor d = Probe(type.code, type.userType, type.storage == TypeStorage::kFixed);
    if (type.script == ScriptForm::kSized) d.length = 20;
    const std::string file = ColumnTypeText(d, TableScriptMode::kFile);
    const std::string request = ColumnTypeText(d, TableScriptMode::kRequest);
    switch (type.script) {
      case ScriptForm::kName: EXPECT_EQ(file, type.name); break;
      case ScriptForm::kFraction: EXPECT_EQ(file, std::string(type.name) + "(7)"); break;
      case ScriptForm::kPrecision: EXPECT_EQ(file, std::string(type.name) + "(18,2)"); break;
      case ScriptForm::kSized:
        EXPECT_EQ(file, std::string(type.name) + (type.utf16Length ? "(10)" : "(20)"));
        break;
      case ScriptForm::kRowVersion: EXPECT_EQ(file, type.name); EXPECT_EQ(request, "binary(8)"); break;
      case ScriptForm::kBytes: EXPECT_EQ(file, "varbinary(max)"); break;
    }
    if (type.script != ScriptForm::kRowVersion) {
      EXPECT_EQ(request, file);
    }
    // A length of -1 is (max) where the type has one, in the type itself or
    // in the type it widens to.
    if (type.maxLength && type.script == ScriptForm::kSized) {
      d.length = -1;
      EXPECT_EQ(ColumnTypeText(d, TableScriptMode::kFile), std::string(type.name) + "(max)");
    }
  }
}

TEST(ColumnTypes, UndecodedTypesAreNotedOncePerColumn) {
  ColumnDescriptors columns;
  for (const auto& [name, code, userType] : std::vector<std::tuple<const char*, int32_t, int32_t>>{
           {"Id", kTypeInt, 0}, {"Shape", kTypeClr, kUserTypeGeography}, {"Doc", kTypeXml, 0},
           {"Node", kTypeClr, kUserTypeHierarchyId}, {"Plan", kTypeClr, kUserTypeGeometry},
           {"Own", kTypeClr, 300}, {"Any", kTypeSqlVariant, 0}, {"Odd", 37, 0}}) {
    ColumnDescriptor d = Probe(code, userType, false);
    d.name = name;
    columns.push_back(d);
  }
  const std::string tail = ", which this program cannot decode yet: written as its bytes in hexadecimal";
  EXPECT_EQ(UndecodedColumnNotes("Places", columns),
            (std::vector<std::string>{"column Shape of Places has type geography" + tail,
                                      "column Doc of Places has type xml" + tail,
                                      "column Plan of Places has type geometry" + tail,
                                      "column Own of Places has type CLR user-defined type 300" + tail}));
  EXPECT_TRUE(UndecodedColumnNotes("Places", {columns[0], columns[3], columns[6]}).empty());
}

}  // namespace
}  // namespace kelvaro
