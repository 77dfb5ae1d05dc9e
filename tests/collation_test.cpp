// The code page of a column's collation, and 8-bit text read in it: the
// collation ids real files hold, the sort ids of the SQL collations, records
// built here with columns of several collations read through the page parser
// (texts and the csv writer alike), the override of KELVARO_DATA_CODEPAGE
// and the notes for the collations without a known code page.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/output_buffer.h"
#include "record/collation.h"
#include "record/column_types.h"
#include "record/page_parser.h"
#include "recovery/row_output.h"
#include "support/collecting_sink.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;

// A SQL collation's id: its sort id in the high byte over the
// Latin1_General family with case-insensitive, accent-sensitive flags.
constexpr int32_t SqlCollation(uint8_t sortId) { return int32_t((uint32_t(sortId) << 24) | 0xD008u); }

TEST(CollationCodePage, IdsOfRealFilesAndTheSortIdsOfSqlCollations) {
  struct Case {
    int32_t id;
    int codePage;
    const char* what;
  };
  const Case cases[] = {
      {872468488, 1252, "SQL_Latin1_General_CP1_CI_AS (sort id 52): every 2000 fixture"},
      {53256, 1252, "Latin1_General_CI_AS (pubs-2008)"},
      {61448, 1252, "Latin1_General_CI_AI (northwind-2008-a)"},
      {65544, 1252, "Latin1_General_BIN (system nchar columns)"},
      {SqlCollation(51), 1252, "SQL_Latin1_General_CP1_CS_AS"},
      {SqlCollation(185), 1252, "SQL_SwedishStd_Pref_CP1_CI_AS"},
      {SqlCollation(213), 1252, "SQL_EBCDIC278_CP1_CS_AS"},
      {SqlCollation(32), 437, "SQL_Latin1_General_CP437_CI_AS"},
      {SqlCollation(42), 850, "SQL_Latin1_General_CP850_CI_AS"},
      {SqlCollation(60), 850, "SQL_Scandinavian_CP850_CI_AS"},
      {SqlCollation(82), 1250, "SQL_Latin1_General_CP1250_CI_AS"},
      {SqlCollation(88), 1250, "SQL_Polish_CP1250_CI_AS"},
      {SqlCollation(106), 1251, "SQL_Latin1_General_CP1251_CI_AS"},
      {SqlCollation(114), 1253, "SQL_Latin1_General_CP1253_CI_AS"},
      {SqlCollation(130), 1254, "SQL_Latin1_General_CP1254_CI_AS (negative as int32)"},
      {SqlCollation(138), 1255, "SQL_Latin1_General_CP1255_CI_AS"},
      {SqlCollation(146), 1256, "SQL_Latin1_General_CP1256_CI_AS"},
      {SqlCollation(154), 1257, "SQL_Latin1_General_CP1257_CI_AS"},
      // Not known: read in the default data code page.
      {0, 0, "no collation (non-text columns)"},
      {-10, 0, "the catalog's mark of a NULL (2000's non-text columns)"},
      {53280, 0, "Windows family 32 (cinema-2022)"},
      {53251, 0, "Windows family 3"},
      {SqlCollation(71), 0, "a sort id outside the table"},
      {SqlCollation(104) | 0x00100000, 0, "bits 20-23 set"},
      {0x00F0D008, 0, "Latin1_General family with bits 20-23 set"},
  };
  for (const Case& k : cases) EXPECT_EQ(CollationCodePage(k.id), k.codePage) << k.what;
  const CollationFields fields = SplitCollationId(872468488);
  EXPECT_EQ(fields.sortId, 52);
  EXPECT_EQ(fields.flags, 0x0D);
  EXPECT_EQ(fields.family, 8);
}

ColumnDescriptor TextColumn(std::string name, int32_t xtype, int32_t length, int32_t xoffset, int32_t colorder,
                            int32_t collationid) {
  ColumnDescriptor d;
  d.name = std::move(name);
  d.xtype = d.xusertype = xtype;
  d.length = length;
  d.xoffset = xoffset;
  d.colorder = d.colid = colorder;
  d.collationid = collationid;
  return d;
}

// char(6) in cp1251, then varchar columns in cp1250, cp437, cp1252 (SQL and
// Windows collation), a collation without a known code page, and a varchar
// without a collation id.
ColumnDescriptors MixedColumns() {
  return {TextColumn("ru", kTypeChar, 6, 4, 1, SqlCollation(106)),
          TextColumn("pl", kTypeVarChar, 50, -1, 2, SqlCollation(82)),
          TextColumn("oem", kTypeVarChar, 50, -2, 3, SqlCollation(32)),
          TextColumn("latin", kTypeVarChar, 50, -3, 4, 872468488),
          TextColumn("windows", kTypeVarChar, 50, -4, 5, 53256),
          TextColumn("unknown", kTypeVarChar, 50, -5, 6, 53280),
          TextColumn("none", kTypeVarChar, 50, -6, 7, 0)};
}

// The same bytes, E9, in every variable column but the first three.
PageBuffer MixedPage() {
  testing::RecordSpec record;
  record.fixed = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2};            // Привет in cp1251
  record.columnCount = 7;
  record.variables = {{{0xA3, 0xF3, 0x64, 0x9F}},                 // Łódź in cp1250
                      {{0x4D, 0x81, 0x6E, 0x63, 0x68, 0x65, 0x6E}},  // München in cp437
                      {{0x63, 0x61, 0x66, 0xE9}},
                      {{0x63, 0x61, 0x66, 0xE9}},
                      {{0x63, 0x61, 0x66, 0xE9}},
                      {{0x63, 0x61, 0x66, 0xE9}}};
  testing::PageBuilder builder;
  builder.AddRecord(record);
  return builder.page();
}

RowValues ParseMixed(const TextConverter& text) {
  const PageBuffer page = MixedPage();
  testing::CollectingSink sink;
  RowValues values;
  ParsePageBuffer(ByteView{page.data(), page.size()}, 1, MixedColumns(), text, RowRoute::kGrid, 5, sink, values,
                  nullptr, 0);
  EXPECT_EQ(sink.rows.size(), 1u);
  return sink.rows.empty() ? RowValues{} : sink.rows[0];
}

TEST(CollationRecords, EachColumnReadsInItsOwnCodePage) {
  const TextConverter utf8(CodePages{"UTF-8", "CP1252"});
  const RowValues expected = {"Привет", "Łódź", "München", "café", "café", "café", "café"};
  EXPECT_EQ(ParseMixed(utf8), expected);

  // The csv writer, which writes the cells straight from the record, agrees.
  OutputBuffer out(OutputBuffer::kInMemory);
  RowTextSink sink(RowFormat::kCsv, out);
  ASSERT_NE(sink.DirectRowWriter(utf8), nullptr);
  const PageBuffer page = MixedPage();
  RowValues values;
  ParsePageBuffer(ByteView{page.data(), page.size()}, 1, MixedColumns(), utf8, RowRoute::kGrid, 5, sink, values,
                  nullptr, 0);
  EXPECT_EQ(std::string(out.pending()), "Привет,Łódź,München,café,café,café,café\n");

  // A single-byte system code page: Cyrillic text in a Cyrillic system is
  // copied, the Polish letters it lacks become "?".
  const TextConverter cyrillic(CodePages{"CP1251", "CP1251"});
  const RowValues inCp1251 = ParseMixed(cyrillic);
  EXPECT_EQ(inCp1251[0], "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(inCp1251[1], "??d?");  // neither Ł, ó nor ź is in cp1251
  // cp1252 text: é is not in cp1251.
  EXPECT_EQ(inCp1251[3], "caf?");
  // The default data code page (here the system's) reads the unknown ones
  // byte for byte.
  EXPECT_EQ(inCp1251[5], "caf\xE9");
  EXPECT_EQ(inCp1251[6], "caf\xE9");
}

TEST(CollationRecords, AForcedDataCodePageReadsEveryColumn) {
  CodePages pages{"UTF-8", "CP1251"};
  pages.dataForced = true;
  const TextConverter forced(pages);
  const RowValues row = ParseMixed(forced);
  EXPECT_EQ(row[0], "Привет");
  EXPECT_EQ(row[1], "Јуdџ");  // cp1250 bytes read as cp1251
  EXPECT_EQ(row[3], "cafй");
  EXPECT_EQ(row[6], "cafй");
  EXPECT_TRUE(UnknownCollationNotes("T", MixedColumns(), forced).empty());
}

TEST(CollationRecords, MultiByteCodePagesThroughTheOverride) {
  // No collation id of this program's tables names cp932 or cp936 yet; the
  // override reads such data, and the csv writer leaves it to the decoder.
  struct Case {
    const char* page;
    Bytes bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"CP932", {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}, "日本語"},
      {"CP936", {0xD6, 0xD0, 0xCE, 0xC4}, "中文"},
      {"CP949", {0xC7, 0xD1, 0xB1, 0xB9}, "한국"},
      {"CP950", {0xA4, 0xA4, 0xA4, 0xE5}, "中文"},
  };
  for (const Case& k : cases) {
    CodePages pages{"UTF-8", k.page};
    pages.dataForced = true;
    const TextConverter text(pages);
    testing::RecordSpec record;
    record.columnCount = 1;
    record.variables = {{k.bytes}};
    testing::PageBuilder builder;
    builder.AddRecord(record);
    const PageBuffer page = builder.page();
    const ColumnDescriptors columns = {TextColumn("t", kTypeVarChar, 50, -1, 1, 872468488)};
    OutputBuffer out(OutputBuffer::kInMemory);
    RowTextSink sink(RowFormat::kCsv, out);
    RowValues values;
    ParsePageBuffer(ByteView{page.data(), page.size()}, 1, columns, text, RowRoute::kGrid, 5, sink, values,
                    nullptr, 0);
    EXPECT_EQ(std::string(out.pending()), std::string(k.expected) + "\n") << k.page;
  }
}

TEST(CollationNotes, TellEachCollationNotReadInItsOwnCodePageOnce) {
  const TextConverter utf8(CodePages{"UTF-8", "CP1252"});
  ColumnDescriptors columns = MixedColumns();
  columns.push_back(TextColumn("unknown2", kTypeText, 16, -7, 8, 53280));
  columns.push_back(TextColumn("wide", kTypeNVarChar, 50, -8, 9, 53280));  // UTF-16: no code page
  columns.push_back(TextColumn("null", kTypeChar, 2, 10, 10, -10));
  const std::vector<std::string> notes = UnknownCollationNotes("Films", columns, utf8);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0],
            "columns unknown, unknown2 of Films have collation id 53280 (0x0000D020), whose code page is not "
            "known: read as CP1252");
  EXPECT_EQ(notes[1], "columns none, null of Films have no collation id: read as CP1252");
}

}  // namespace
}  // namespace kelvaro
