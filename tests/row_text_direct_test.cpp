// The csv and tsv rows written straight from the records (RowTextSink as a
// RecordRowWriter) against the rows written from the decoder's texts
// (AppendGridRow), on pages built byte by byte: every byte must be the same.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "record/column_types.h"
#include "record/page_parser.h"
#include "recovery/row_output.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;
using testing::I16Bytes;
using testing::I32Bytes;
using testing::I64Bytes;
using testing::Join;
using testing::PageBuilder;
using testing::RecordSpec;
using testing::TextBytes;
using testing::U8Bytes;
using testing::VariableColumn;

const TextConverter& Converter() {
  static const TextConverter converter(CodePages{"UTF-8", "CP1252"});
  return converter;
}

ColumnDescriptor Column(int32_t xtype, int32_t length, int32_t xoffset, int32_t colorder, int32_t xscale = 0,
                        int32_t bitpos = 0) {
  ColumnDescriptor d;
  d.name = "c" + std::to_string(colorder);
  d.xtype = xtype;
  d.xusertype = xtype;
  d.length = length;
  d.xoffset = xoffset;
  d.colorder = colorder;
  d.colid = colorder;
  d.xscale = xscale;
  d.bitpos = bitpos;
  return d;
}

// Fixed part (after the 4-byte header): offsets 4.. as laid out below.
//   int 4, smallint 8, tinyint 10, bigint 11, bit 19 (pos 0), bit 19 (pos 9:
//   no such bit), real 20, float 24, money 32, smallmoney 40, decimal(9,2)
//   44 (5 bytes), the same bytes as a decimal of scale 40 (a scale no
//   server writes), datetime 49, smalldatetime 57, date 61, time(7) 64 (5 bytes),
//   datetime2(7) 69 (8 bytes), datetimeoffset(7) 77 (10 bytes),
//   uniqueidentifier 87, binary(3) 103, char(6) 106, nchar(3) 112,
//   a column past M (int at 200); after the variable columns, an int and a
//   bigint whose descriptors are too short for their types (a damaged
//   catalog: the decoder's answer, not 4 or 8 bytes read).
// Variable columns 1..7: varchar, nvarchar, varbinary, text pointer
// (complex), sql_variant, xml (not decoded), nvarchar.
ColumnDescriptors WideColumns() {
  return {Column(56, 4, 4, 1),       Column(52, 2, 8, 2),       Column(48, 1, 10, 3),
          Column(127, 8, 11, 4),     Column(104, 1, 19, 5, 0, 0), Column(104, 1, 19, 6, 0, 9),
          Column(59, 4, 20, 7),      Column(62, 8, 24, 8),      Column(60, 8, 32, 9),
          Column(122, 4, 40, 10),    Column(106, 5, 44, 11, 2), Column(106, 5, 44, 12, 40),
          Column(61, 8, 49, 13),     Column(58, 4, 57, 14),     Column(40, 3, 61, 15),
          Column(41, 5, 64, 16, 7),  Column(42, 8, 69, 17, 7),  Column(43, 10, 77, 18, 7),
          Column(36, 16, 87, 19),    Column(173, 3, 103, 20),   Column(175, 6, 106, 21),
          Column(239, 6, 112, 22),   Column(56, 4, 200, 23),    Column(167, 100, -1, 24),
          Column(231, 100, -2, 25),  Column(165, 100, -3, 26),  Column(35, 16, -4, 27),
          Column(98, 100, -5, 28),   Column(241, 100, -6, 29),  Column(231, 8000, -7, 30),
          Column(56, 2, 4, 31),      Column(127, 4, 11, 32)};
}

Bytes Utf16(std::u16string_view text) {
  Bytes out;
  for (char16_t unit : text) {
    out.push_back(uint8_t(unit & 0xFF));
    out.push_back(uint8_t(unit >> 8));
  }
  return out;
}

// Texts that must be quoted, escaped or told apart.
const std::vector<std::string> kEightBitTexts = {
    "plain", "", "a,b", "say \"hi\"", "two\r\nlines", "tab\there", "back\\slash", "<NULL>",
    "caf\xE9", "undefined \x81 byte", std::string("ends with zero\0after", 20), "x"};
const std::vector<std::u16string> kUtf16Texts = {
    u"plain", u"", u"Rua do Pa\u00E7o, 67", u"\"quoted\"", u"line\nbreak", u"tab\t", u"<NULL>",
    u"\U0001F600 pair", std::u16string(u"lone \xD800 high"), std::u16string(u"cut\0here", 8),
    u"sixteen units ok", u"exactly8", u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9 accents", u"a"};

struct Built {
  std::vector<PageBuffer> pages;
  std::vector<uint16_t> slots;
};

// Pages of WideColumns rows, drawn from a seeded generator: values repeat
// (so kept texts are used) and differ (so kept texts are replaced), NULLs
// and texts of every kind come and go, and the last page ends with a record
// right before the slot array, its last text ending 2 bytes before the page
// end.
Built BuildPages(int rows) {
  std::mt19937 random(20261213);
  auto pick = [&](int n) { return int(random() % uint32_t(n)); };
  Built built;
  PageBuilder builder;
  auto finish = [&] {
    built.pages.push_back(builder.page());
    built.slots.push_back(builder.slotCount());
    builder = PageBuilder();
  };
  const float reals[] = {0.0f, 0.05f, 0.1f, 0.15f, 1e-10f, 123456.789f, -3.5f};
  for (int row = 0; row < rows; ++row) {
    RecordSpec r;
    r.statusA = 0x30;
    r.columnCount = 30;
    // The product wraps as unsigned: any 64-bit pattern is a money value.
    const int64_t money =
        pick(3) == 0 ? int64_t(uint64_t(random()) * uint64_t(random())) : int64_t(pick(5)) * 25000;
    const uint32_t day = uint32_t(36000 + pick(40));
    const uint32_t ticks = pick(4) == 0 ? uint32_t(random()) : uint32_t(pick(300) * 300 + pick(300));
    Bytes fixed = Join({I32Bytes(int32_t(random())), I16Bytes(int16_t(pick(70000) - 35000)), U8Bytes(uint8_t(pick(256))),
                        I64Bytes(int64_t(random()) << pick(33)), U8Bytes(uint8_t(pick(4)))});
    uint32_t realBits;
    const float real = pick(5) == 0 ? float(random()) / 7.0f : reals[pick(7)];
    std::memcpy(&realBits, &real, 4);
    uint64_t floatBits;
    const double dbl = pick(2) == 0 ? double(random()) / 3.0 : double(pick(4)) / 8.0;
    std::memcpy(&floatBits, &dbl, 8);
    fixed = Join({fixed, I32Bytes(int32_t(realBits)), I64Bytes(int64_t(floatBits)), I64Bytes(money),
                  I32Bytes(int32_t(money % 2000000000)), U8Bytes(uint8_t(pick(2))), I32Bytes(int32_t(pick(100000)) * 3),
                  I32Bytes(int32_t(ticks)), I32Bytes(int32_t(day)), I16Bytes(int16_t(pick(1440))),
                  I16Bytes(int16_t(day % 40000)), Bytes{uint8_t(day), uint8_t(day >> 8), 0x0B}});
    // time(7) 5 bytes, datetime2(7) 8 bytes, datetimeoffset(7) 10 bytes
    const uint64_t units = uint64_t(random()) % 864000000000ull;
    Bytes time5(5), dt2(8), dto(10);
    for (int i = 0; i < 5; ++i) time5[size_t(i)] = dt2[size_t(i)] = dto[size_t(i)] = uint8_t(units >> (8 * i));
    for (int i = 0; i < 3; ++i) dt2[size_t(5 + i)] = dto[size_t(5 + i)] = uint8_t((700000 + day) >> (8 * i));
    const int16_t offset = int16_t(pick(1681) - 840);
    dto[8] = uint8_t(offset);
    dto[9] = uint8_t(uint16_t(offset) >> 8);
    Bytes guid(16), bin(3);
    for (auto& b : guid) b = uint8_t(random());
    for (auto& b : bin) b = uint8_t(random());
    Bytes chars = TextBytes("ab,\"\xE9" + std::string(1, char(pick(2) ? 'z' : 0)));
    Bytes nchars = Utf16(pick(2) ? u"x,y" : u"\u00E9\n\u0000");
    r.fixed = Join({fixed, time5, dt2, dto, guid, bin, chars, nchars});
    // NULLs in every other record or so: a few columns at random, never the
    // last (kept for its text).
    Bytes bitmap(4, 0);
    const int nulls = pick(2) == 0 ? 3 : 0;
    for (int k = 0; k < nulls; ++k) {
      const int column = pick(29);
      bitmap[size_t(column / 8)] |= uint8_t(1 << (column % 8));
    }
    r.nullBitmap = bitmap;
    const std::string& eight = kEightBitTexts[size_t(pick(int(kEightBitTexts.size())))];
    const std::u16string& wide = kUtf16Texts[size_t(pick(int(kUtf16Texts.size())))];
    Bytes pointer(16);
    for (auto& b : pointer) b = uint8_t(random());
    r.variables = {VariableColumn{TextBytes(eight)},
                   VariableColumn{Utf16(wide)},
                   VariableColumn{Bytes{uint8_t(pick(256)), 0x2C, 0x0A}},
                   VariableColumn{pointer, true},
                   VariableColumn{Bytes{0x38, 0x01, 0x2A, 0, 0, 0}},
                   VariableColumn{Utf16(u"<a/>")},
                   VariableColumn{Utf16(kUtf16Texts[size_t(pick(int(kUtf16Texts.size())))])}};
    const Bytes encoded = testing::EncodeRecord(r);
    if (builder.freeOffset() + encoded.size() + 2 * (builder.slotCount() + 1) > kPageSize - 8) finish();
    builder.AddRecord(r);
  }
  finish();

  // A page whose only record ends right before its one slot entry, with a
  // long text that needs more room than a row is given at first.
  RecordSpec last;
  last.statusA = 0x30;
  last.columnCount = 30;
  last.fixed = Bytes(125, 0);
  last.nullBitmap = Bytes(4, 0);
  std::u16string longText;
  for (int i = 0; i < 1500; ++i) longText += (i % 7 == 0) ? u"\"," : u"ab";
  longText += u"end";
  last.variables = {VariableColumn{TextBytes("x")}, VariableColumn{Utf16(u"y")}, VariableColumn{Bytes{1}},
                    VariableColumn{Bytes(16, 7), true},   VariableColumn{Bytes{1}},
                    VariableColumn{Utf16(u"z")},          VariableColumn{Utf16(longText)}};
  const Bytes encoded = testing::EncodeRecord(last);
  PageBuilder tail;
  const size_t pad = kPageSize - 2 - 96 - encoded.size();
  tail.AddLooseBytes(Bytes(pad, 0x41));
  const uint16_t at = tail.AddRawRecord(encoded);
  EXPECT_EQ(size_t(at) + encoded.size(), kPageSize - 2);
  built.pages.push_back(tail.page());
  built.slots.push_back(tail.slotCount());
  return built;
}

// Hands rows on as texts only: the receiver's own form of AppendGridRow.
class TextsOnly final : public RowSink {
 public:
  explicit TextsOnly(RowTextSink& sink) : sink_(sink) {}
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    sink_.AppendGridRow(columns, values);
  }

 private:
  RowTextSink& sink_;
};

void Parse(const Built& built, const ColumnDescriptors& columns, RowSink& sink) {
  RowValues values;
  for (size_t i = 0; i < built.pages.size(); ++i) {
    const PageParseStats stats = ParsePageBuffer(ByteView{built.pages[i].data(), built.pages[i].size()},
                                                 built.slots[i], columns, Converter(), RowRoute::kGrid, 5, sink,
                                                 values, nullptr, int32_t(i));
    EXPECT_EQ(stats.rows, built.slots[i]);
  }
}

// The columns without the one past M, so that records without NULLs have
// every fixed column inside them (the writer then takes those columns
// without a check each).
ColumnDescriptors WideColumnsInsideM() {
  ColumnDescriptors columns = WideColumns();
  columns.erase(columns.begin() + 22);
  return columns;
}

TEST(DirectRowText, GivesTheBytesOfTheTextsForEveryTypeAndForm) {
  const Built built = BuildPages(1500);
  for (const ColumnDescriptors& columns : {WideColumns(), WideColumnsInsideM()})
  for (RowFormat format : {RowFormat::kCsv, RowFormat::kTsv}) {
    SCOPED_TRACE(format == RowFormat::kCsv ? "csv" : "tsv");
    SCOPED_TRACE(columns.size());
    OutputBuffer expected(OutputBuffer::kInMemory);
    RowTextSink texts(format, expected);
    TextsOnly textsOnly(texts);
    ASSERT_EQ(textsOnly.DirectRowWriter(Converter()), nullptr);
    Parse(built, columns, textsOnly);

    OutputBuffer direct(OutputBuffer::kInMemory, 256);
    RowTextSink sink(format, direct);
    ASSERT_NE(sink.DirectRowWriter(Converter()), nullptr);
    Parse(built, columns, sink);
    EXPECT_EQ(sink.rowsWritten(), texts.rowsWritten());
    ASSERT_EQ(direct.pending().size(), expected.pending().size());
    // The first line that differs, when one does.
    const std::string_view a = direct.pending();
    const std::string_view b = expected.pending();
    size_t line = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) {
        const size_t start = b.rfind('\n', i) == std::string_view::npos ? 0 : b.rfind('\n', i) + 1;
        ADD_FAILURE() << "line " << line << " differs:\n"
                      << b.substr(start, b.find('\n', i) - start) << "\n"
                      << a.substr(start, a.find('\n', i) - start);
        break;
      }
      if (a[i] == '\n') ++line;
    }
    // The texts that show the rules were met on the way.
    if (format == RowFormat::kCsv) {
      EXPECT_NE(b.find("\"say \"\"hi\"\"\""), std::string_view::npos);
      EXPECT_NE(b.find("\"Rua do Paço, 67\""), std::string_view::npos);
      EXPECT_NE(b.find(",\"\","), std::string_view::npos);
    } else {
      EXPECT_NE(b.find("two\\r\\nlines"), std::string_view::npos);
      EXPECT_NE(b.find("\t<NULL>\t"), std::string_view::npos);
    }
  }
}

// One column of each type of the table of column types, and of a code no
// type has, in records of random bytes, NULLs and (for the variable types)
// values kept off the row: the writer's own ways for some of the types give
// the bytes of the decoder's texts for every type.
TEST(DirectRowText, EveryColumnTypeGivesTheBytesOfItsTexts) {
  std::mt19937 random(20261214);
  auto pick = [&](int n) { return int(random() % uint32_t(n)); };
  std::vector<ColumnDescriptor> probes;
  for (const ColumnType& type : kColumnTypes) {
    const bool fixed = type.storage == TypeStorage::kFixed;
    ColumnDescriptor d = Column(type.code, fixed ? 8 : 8000, fixed ? 4 : -1, 1);
    d.xusertype = type.code != kTypeClr ? type.code : type.userType != 0 ? type.userType : 300;
    if (type.fixedBytes > 0) d.length = type.fixedBytes;
    if (type.code == kTypeTime || type.code == kTypeDateTime2 || type.code == kTypeDateTimeOffset) d.xscale = 7;
    if (type.code == kTypeTime) d.length = 5;
    if (type.code == kTypeDateTimeOffset) d.length = 10;
    if (type.code == kTypeDecimal || type.code == kTypeNumeric) d.xscale = 4;
    if (type.code == kTypeBit) d.bitpos = 5;
    d.name = std::string(type.name);
    probes.push_back(d);
  }
  probes.push_back(Column(37, 4, 4, 1));
  for (const ColumnDescriptor& probe : probes) {
    SCOPED_TRACE(probe.name + " (" + std::to_string(probe.xtype) + ")");
    const bool fixed = probe.xoffset > 0;
    // And the same type past the end of every record (a column added
    // later): "<NULL>".
    ColumnDescriptor late = probe;
    late.colorder = late.colid = 2;
    late.name += " late";
    late.xoffset = fixed ? 4 + probe.length : -2;
    const ColumnDescriptors columns = {probe, late};
    Built built;
    PageBuilder builder;
    for (int row = 0; row < 300; ++row) {
      RecordSpec r;
      r.columnCount = 2;
      r.nullBitmap = {uint8_t(pick(6) == 0 ? 1 : 0)};
      if (fixed) {
        r.fixed = Bytes(size_t(probe.length));
        for (auto& b : r.fixed) b = uint8_t(pick(4) == 0 ? ',' : random());
      } else {
        Bytes bytes(size_t(pick(40)));
        for (auto& b : bytes) b = uint8_t(pick(4) == 0 ? '"' : random());
        r.variables = {VariableColumn{bytes, pick(5) == 0}};
      }
      const Bytes encoded = testing::EncodeRecord(r);
      if (builder.freeOffset() + encoded.size() + 2 * (builder.slotCount() + 1) > kPageSize - 8) {
        built.pages.push_back(builder.page());
        built.slots.push_back(builder.slotCount());
        builder = PageBuilder();
      }
      builder.AddRecord(r);
    }
    built.pages.push_back(builder.page());
    built.slots.push_back(builder.slotCount());
    for (RowFormat format : {RowFormat::kCsv, RowFormat::kTsv}) {
      OutputBuffer expected(OutputBuffer::kInMemory);
      RowTextSink texts(format, expected);
      TextsOnly textsOnly(texts);
      Parse(built, columns, textsOnly);
      OutputBuffer direct(OutputBuffer::kInMemory);
      RowTextSink sink(format, direct);
      Parse(built, columns, sink);
      EXPECT_EQ(sink.rowsWritten(), 300);
      EXPECT_EQ(direct.pending(), expected.pending()) << (format == RowFormat::kCsv ? "csv" : "tsv");
    }
  }
}

// Written to a file through a small block: rows that do not fit the room
// left are moved, never cut, when the block is written out under them.
TEST(DirectRowText, SmallBlocksOnAFileKeepEveryRowWhole) {
  const Built built = BuildPages(300);
  const ColumnDescriptors columns = WideColumns();
  OutputBuffer memory(OutputBuffer::kInMemory);
  RowTextSink inMemory(RowFormat::kCsv, memory);
  Parse(built, columns, inMemory);

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kelvaro-direct-" + std::to_string(::getpid()) + ".csv");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    OutputBuffer file(fd, 100);
    RowTextSink sink(RowFormat::kCsv, file);
    Parse(built, columns, sink);
    EXPECT_TRUE(file.Flush());
  }
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  EXPECT_EQ(written, memory.pending());
}

// A converter that needs iconv (a system code page other than UTF-8) keeps
// the rows on the texts road.
TEST(DirectRowText, OnlyWithConvertersThatNeedNoIconv) {
  OutputBuffer output(OutputBuffer::kInMemory);
  RowTextSink sink(RowFormat::kCsv, output);
  const TextConverter latin(CodePages{"ISO-8859-1", "CP1252"});
  const TextConverter doubleByte(CodePages{"UTF-8", "CP936"});
  EXPECT_EQ(sink.DirectRowWriter(latin), nullptr);
  EXPECT_EQ(sink.DirectRowWriter(doubleByte), nullptr);
  EXPECT_NE(sink.DirectRowWriter(Converter()), nullptr);
}

}  // namespace
}  // namespace kelvaro
