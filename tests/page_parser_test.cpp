// The page and record parser on pages built byte by byte.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "record/value_decoder.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "record/page_parser.h"
#include "record/record.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;
using testing::I16Bytes;
using testing::I32Bytes;
using testing::PageBuilder;
using testing::RecordSpec;
using testing::Utf16Bytes;
using testing::VariableColumn;

// Built once on first use (a function-local static) and shared by every parse in this file.
const TextConverter& Converter() {
  static const TextConverter converter(CodePages{"UTF-8", "CP1252"});
  return converter;
}

// Builds a test descriptor. `xusertype` copies `xtype` and `colid` copies `colorder`. A
// non-negative `xoffset` is a byte offset from the record start, and a negative one is a variable
// column index (-1 is the first). `colorder` N is read from null-bitmap bit N-1.
ColumnDescriptor Column(std::string name, int32_t xtype, int32_t length, int32_t xoffset, int32_t colorder) {
  ColumnDescriptor d;
  d.name = std::move(name);
  d.xtype = xtype;
  d.xusertype = xtype;
  d.length = length;
  d.xoffset = xoffset;
  d.colorder = colorder;
  d.colid = colorder;
  return d;
}

// int id @4, smallint qty @8, nvarchar name (variable 1), varbinary blob
// (variable 2); null-bitmap positions 1 to 4.
ColumnDescriptors OrderColumns() {
  return {Column("id", 56, 4, 4, 1), Column("qty", 52, 2, 8, 2), Column("name", 231, 100, -1, 3),
          Column("blob", 165, 50, -2, 4)};
}

// A well-formed record of OrderColumns.
RecordSpec OrderRecord(int32_t id, int16_t qty, std::string_view name, Bytes blob) {
  RecordSpec r;
  // `statusA` 0x30 sets status bits 4 and 5. Bit 5 must be set for the variable columns to be
  // read, as the bit 5 cases below show.
  r.statusA = 0x30;
  // `id` (4 bytes) is followed by `qty` (2 bytes), starting after the 4-byte header. The fixed
  // part therefore ends at M = 10, which puts `qty` at 8..9.
  r.fixed = testing::Join({I32Bytes(id), I16Bytes(qty)});
  // Four columns need a one-byte null bitmap, computed as (4 + 7) / 8 = 1.
  r.columnCount = 4;
  r.variables = {VariableColumn{Utf16Bytes(name)}, VariableColumn{std::move(blob)}};
  return r;
}

using testing::CollectingSink;

// Parses `page` with ParsePageBuffer into the grid; returns the rows.
std::vector<RowValues> ParseToGrid(PageBuilder& builder, const ColumnDescriptors& columns,
                                   PageParseStats* stats = nullptr) {
  // Each call uses a fresh sink and value buffer, routes rows to the grid, and passes object id
  // 77.
  CollectingSink sink(CollectingSink::Keep::kEveryRow);
  RowValues values;
  const PageBuffer& page = builder.page();
  PageParseStats s = ParsePageBuffer(ByteView{page.data(), page.size()}, builder.slotCount(), columns, Converter(),
                                     RowRoute::kGrid, 77, sink, values);
  if (stats != nullptr) *stats = s;
  return sink.EveryValues();
}

// Each byte is printed from bit 0 upward. For 0x30, bits 4 and 5 give "00001100". Bitmap bytes are
// printed in order, so 0x05 gives "10100000" and 0x80 gives "00000001".
TEST(StatusAndNullBits, AreLeastSignificantBitFirst) {
  EXPECT_EQ(StatusBits(0x30), "00001100");
  EXPECT_EQ(StatusBits(0x32), "01001100");
  EXPECT_EQ(StatusBits(0x01), "10000000");
  const uint8_t bitmap[2] = {0x05, 0x80};
  EXPECT_EQ(NullBits(ByteView{bitmap, 2}), "1010000000000001");
  EXPECT_EQ(NullBits(ByteView{}), "");
}

// Slot n's entry lies at 8190 - 2n. Slot 4095 therefore sits at offset 0, and slot 4096 and above
// would lie before the page start, as would a negative slot. SlotOffset answers 0 for all of
// these.
TEST(SlotOffset, EntriesBeforeThePageStartAreUnusable) {
  PageBuilder b;
  b.SetSlot(0, 96);
  b.SetSlot(4095, 0x1234);  // lies at offset 0: the header byte pair
  const PageBuffer& page = b.page();
  ByteView view{page.data(), page.size()};
  EXPECT_EQ(SlotOffset(view, 0), 96);
  EXPECT_EQ(SlotOffset(view, 4096), 0);
  EXPECT_EQ(SlotOffset(view, 65534), 0);
  EXPECT_EQ(SlotOffset(view, -1), 0);
}

// Cases that differ only in the record and the columns read.
struct RecordCase {
  const char* name;
  RecordSpec record;
  ColumnDescriptors columns;
  // An empty value means the slot must be skipped and counted in `skippedSlots`.
  std::optional<RowValues> expected;  // nullopt: the slot is skipped
};

std::vector<RecordCase> RecordCases() {
  std::vector<RecordCase> cases;
  const ColumnDescriptors order = OrderColumns();
  // Integers come out in decimal, nvarchar as decoded text, and varbinary as "0x" followed by
  // uppercase hex.
  const RowValues plain = {"7", "3", "Ann", "0xABCD"};

  // Takes the record by value, applies the change, and returns the changed copy, so each case
  // starts from its own record.
  auto with = [](RecordSpec r, auto change) {
    change(r);
    return r;
  };

  cases.push_back({"kind 0 (0x30) is parsed", OrderRecord(7, 3, "Ann", {0xAB, 0xCD}), order, plain});
  // The record kind is read from status bits 1 to 3: 0x32 is kind 1, 0x34 is kind 2 and 0x3C is
  // kind 6. Only kinds 0 and 1 are turned into rows.
  cases.push_back({"kind 1 (0x32) is parsed",
                   with(OrderRecord(7, 3, "Ann", {0xAB, 0xCD}), [](RecordSpec& r) { r.statusA = 0x32; }), order,
                   plain});
  cases.push_back({"kind 2 (0x34) is skipped",
                   with(OrderRecord(7, 3, "Ann", {0xAB, 0xCD}), [](RecordSpec& r) { r.statusA = 0x34; }), order,
                   std::nullopt});
  cases.push_back({"kind 6 (0x3C) is skipped",
                   with(OrderRecord(7, 3, "Ann", {0xAB, 0xCD}), [](RecordSpec& r) { r.statusA = 0x3C; }), order,
                   std::nullopt});

  // Null bitmap sizes: the variable columns are found right after it, so a
  // wrong size shows as wrong variable values.
  cases.push_back({"N = 0: no bitmap, every column absent",
                   with(OrderRecord(7, 3, "Ann", {0xAB}), [](RecordSpec& r) { r.columnCount = 0; }), order,
                   RowValues{"<NULL>", "<NULL>", "<NULL>", "<NULL>"}});
  // 0x02 sets bit 1, so colorder 2 (`qty`) is NULL while the other columns keep their values.
  cases.push_back({"N = 8: one bitmap byte, column 2 NULL",
                   with(OrderRecord(7, 3, "Ann", {0xAB}),
                        [](RecordSpec& r) {
                          r.columnCount = 8;
                          r.nullBitmap = {0x02};
                        }),
                   order, RowValues{"7", "<NULL>", "Ann", "0xAB"}});
  // Nine columns need (9 + 7) / 8 = 2 bitmap bytes. A one-byte reading would put V and the end
  // offsets one byte early.
  cases.push_back({"N = 9: two bitmap bytes",
                   with(OrderRecord(7, 3, "Ann", {0xAB}),
                        [](RecordSpec& r) {
                          r.columnCount = 9;
                          r.nullBitmap = {0x00, 0x00};
                        }),
                   order, RowValues{"7", "3", "Ann", "0xAB"}});
  // Bit 7 of the second byte is bit 15 overall, which is read by colorder 16. `name` at colorder 3
  // is untouched by it.
  cases.push_back({"N = 16: two bitmap bytes, bit 16 read",
                   with(OrderRecord(7, 3, "Ann", {0xAB}),
                        [](RecordSpec& r) {
                          r.columnCount = 16;
                          r.nullBitmap = {0x00, 0x80};
                        }),
                   ColumnDescriptors{Column("id", 56, 4, 4, 16), Column("name", 231, 100, -1, 3)},
                   RowValues{"<NULL>", "Ann"}});
  // Seventeen columns need three bytes. Bit 0 of the third byte is bit 16, which is colorder 17.
  cases.push_back({"N = 17: three bitmap bytes, bit 17 read",
                   with(OrderRecord(7, 3, "Ann", {0xAB}),
                        [](RecordSpec& r) {
                          r.columnCount = 17;
                          r.nullBitmap = {0x00, 0x00, 0x01};
                        }),
                   ColumnDescriptors{Column("id", 56, 4, 4, 17), Column("blob", 165, 50, -2, 4)},
                   RowValues{"<NULL>", "0xAB"}});
  // With N = 8 only colorders 1 to 8 have bits. Colorder 12 is NULL even though its bytes lie
  // inside the fixed part.
  cases.push_back({"colorder beyond the bitmap (12 with N = 8) is <NULL>",
                   with(OrderRecord(7, 3, "Ann", {0xAB}), [](RecordSpec& r) { r.columnCount = 8; }),
                   ColumnDescriptors{Column("id", 56, 4, 4, 1), Column("late", 56, 4, 4, 12)},
                   RowValues{"7", "<NULL>"}});

  // Columns added to the table after the row was written.
  cases.push_back({"fixed column ending exactly at M is decoded, one byte further <NULL>",
                   OrderRecord(7, 3, "Ann", {0xAB}),
                   ColumnDescriptors{Column("qty", 52, 2, 8, 2), Column("late", 52, 2, 9, 1)},
                   RowValues{"3", "<NULL>"}});
  // The record has V = 2 variable columns, so index 3 is absent, while index 2 (`blob`) still
  // decodes.
  cases.push_back({"variable index E > V is <NULL>", OrderRecord(7, 3, "Ann", {0xAB}),
                   ColumnDescriptors{Column("third", 165, 10, -3, 1), Column("blob", 165, 50, -2, 4)},
                   RowValues{"<NULL>", "0xAB"}});
  // An empty varbinary gives the empty text, not "0x".
  cases.push_back({"zero-length variable column is the empty text", OrderRecord(7, 3, "Ann", {}), order,
                   RowValues{"7", "3", "Ann", ""}});

  // Bit 5 clear: variable columns NULL, fixed still decoded, V still read.
  cases.push_back({"bit 5 clear: variable columns <NULL>, fixed decoded",
                   with(OrderRecord(7, 3, "Ann", {0xAB}), [](RecordSpec& r) { r.statusA = 0x10; }), order,
                   RowValues{"7", "3", "<NULL>", "<NULL>"}});
  // Bit 5 clear and the two bytes after the bitmap no V a record can have
  // (the last record before the slot array): the record has no variable
  // columns, and is still read.
  cases.push_back({"bit 5 clear and V > 255: no variable columns, the row read",
                   with(OrderRecord(7, 3, "Ann", {0xAB}),
                        [](RecordSpec& r) {
                          // 0x10 clears bit 5 but keeps bit 4. The two bytes after the bitmap now
                          // hold 256, a value no V may take.
                          r.statusA = 0x10;
                          r.variableCount = 256;
                        }),
                   order, RowValues{"7", "3", "<NULL>", "<NULL>"}});
  // 255 end offsets are accepted as V. Only `id` is read, so the bytes the offsets would cover do
  // not matter.
  cases.push_back({"V = 255 is parsed",
                   with(OrderRecord(7, 3, "Ann", {0xAB}), [](RecordSpec& r) { r.variableCount = 255; }),
                   ColumnDescriptors{Column("id", 56, 4, 4, 1)}, RowValues{"7"}});
  // With bit 5 set, a V above 255 skips the whole slot, unlike the bit 5 clear case above.
  cases.push_back({"V > 255 is skipped",
                   with(OrderRecord(7, 3, "Ann", {0xAB}), [](RecordSpec& r) { r.variableCount = 300; }), order,
                   std::nullopt});

  // Not decoded type class: always the empty text (also when it was NULL
  // in the record before, see OtherTypeClass below).
  cases.push_back({"type outside both classes is the empty text", OrderRecord(7, 3, "Ann", {0xAB}),
                   ColumnDescriptors{Column("odd", 200, 4, 4, 1)}, RowValues{""}});

  // Descriptor values that point outside the record.
  cases.push_back({"negative fixed offset is <NULL>", OrderRecord(7, 3, "Ann", {0xAB}),
                   ColumnDescriptors{Column("neg", 56, 4, -4, 1), Column("id", 56, 4, 4, 1)},
                   RowValues{"<NULL>", "7"}});
  // `xtype` 175 with length -1 is a fixed column whose length is negative.
  cases.push_back({"negative fixed length is <NULL>", OrderRecord(7, 3, "Ann", {0xAB}),
                   ColumnDescriptors{Column("neg", 175, -1, 4, 1)}, RowValues{"<NULL>"}});
  // An `xoffset` of 0 is neither a fixed offset past the header nor a variable index, so the
  // column is NULL.
  cases.push_back({"variable index 0 is <NULL>", OrderRecord(7, 3, "Ann", {0xAB}),
                   ColumnDescriptors{Column("zero", 165, 10, 0, 1)}, RowValues{"<NULL>"}});
  return cases;
}

// Each case gets its own page holding one record in slot 0.
TEST(ParsePageBuffer, RecordLayoutCases) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    b.AddRecord(c.record);
    PageParseStats stats;
    std::vector<RowValues> rows = ParseToGrid(b, c.columns, &stats);
    if (!c.expected) {
      EXPECT_TRUE(rows.empty());
      // A skipped slot gives no row and counts once in `skippedSlots`.
      EXPECT_EQ(stats.skippedSlots, 1);
    } else {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0], *c.expected);
    }
  }
}

TEST(ParsePageBuffer, ComplexEndOffsetEndsTheColumnAndReachesTheDecoder) {
  // Header 4 + fixed 4 = M 8; N 2 + 1 bitmap byte; V 2; two end offsets:
  // variable data from 17. "AB" ends at 21, the 27-byte pointer at 48 = 0x30.
  RecordSpec r;
  // One 4-byte fixed column puts M at 8.
  r.fixed = I32Bytes(5);
  r.columnCount = 3;
  Bytes pointer(27);
  for (size_t i = 0; i < pointer.size(); ++i) pointer[i] = uint8_t(i);
  // The `true` marks the second variable column as complex, which the builder records in bit 15 of
  // that column's end offset.
  r.variables = {VariableColumn{Utf16Bytes("AB")}, VariableColumn{pointer, true}};
  PageBuilder b;
  // `AddRecord` returns the record's offset within the page.
  const uint16_t at = b.AddRecord(r);
  // Header 4, fixed 4, N 2, bitmap 1 and V 2 put end offset 1 at record bytes 13..14 and end
  // offset 2 at bytes 15..16. Its low byte holds 48.
  ASSERT_EQ(b.page()[at + 15], 0x30);  // L
  ASSERT_EQ(b.page()[at + 16], 0x80);  // H: bit 7 is the complex flag

  // `lob` is variable column 2, so it reaches the decoder with its complex flag.
  std::vector<RowValues> rows =
      ParseToGrid(b, {Column("id", 56, 4, 4, 1), Column("name", 231, 100, -1, 2), Column("lob", 165, 8000, -2, 3)});
  ASSERT_EQ(rows.size(), 1u);
  std::string hex;
  // Builds the expected uppercase hex of the 27 pointer bytes, without any "0x" prefix.
  for (uint8_t byte : pointer) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  EXPECT_EQ(rows[0][0], "5");
  EXPECT_EQ(rows[0][1], "AB");
  // A complex value is shown as `kLobMarker` followed by the hex of its stored bytes.
  EXPECT_EQ(rows[0][2], std::string(kLobMarker) + hex);
}

TEST(ParsePageBuffer, ManyRecordsKeepSlotOrderAndReuseNothingStale) {
  PageBuilder b;
  for (int i = 0; i < 40; ++i) {
    // The name alternates between two texts and the blob holds i % 5 bytes of 0x11. Row i
    // therefore differs from its neighbours in every column.
    RecordSpec r = OrderRecord(i, int16_t(i * 2), i % 2 ? "odd" : "an even row", Bytes(size_t(i % 5), 0x11));
    // Bit 2 is colorder 3, so `name` is NULL in every third row.
    if (i % 3 == 0) r.nullBitmap = {0x04};  // name NULL
    b.AddRecord(r);
  }
  std::vector<RowValues> rows = ParseToGrid(b, OrderColumns());
  ASSERT_EQ(rows.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i][0], std::to_string(i));
    EXPECT_EQ(rows[i][1], std::to_string(i * 2));
    // A NULL row followed by a text row, and the other way round, shows that no value is carried
    // over between rows.
    EXPECT_EQ(rows[i][2], i % 3 == 0 ? "<NULL>" : (i % 2 ? "odd" : "an even row"));
    // A zero-length blob gives the empty text; otherwise each 0x11 byte adds "11" after "0x".
    EXPECT_EQ(rows[i][3], i % 5 == 0 ? "" : "0x" + std::string(size_t(2 * (i % 5)), '1'));
  }
}

// Tells the columns named to NoteStoredNullText, per row that follows.
class StoredNullSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  // Notes are gathered until the next grid row arrives, and are then attached to that row.
  void NoteStoredNullText(size_t column) override { pending.push_back(column); }
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override {
    rows.push_back(values);
    // Each grid row takes the notes received since the previous row. This relies on a row's notes
    // arriving before that row does.
    noted.push_back(pending);
    pending.clear();
  }
  std::vector<size_t> pending;
  std::vector<RowValues> rows;
  std::vector<std::vector<size_t>> noted;
};

// Both rows show `name` as "<NULL>", but only the one whose stored text reads "<NULL>" is noted,
// as column 2.
TEST(ParsePageBuffer, AStoredTextReadingNullIsToldApartFromANull) {
  PageBuilder b;
  b.AddRecord(OrderRecord(1, 1, "<NULL>", {}));  // the text itself
  RecordSpec nullName = OrderRecord(2, 2, "x", {});
  nullName.nullBitmap = {0x04};  // name is NULL
  b.AddRecord(nullName);
  StoredNullSink sink;
  RowValues values;
  const PageBuffer& page = b.page();
  ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), OrderColumns(), Converter(), RowRoute::kGrid,
                  77, sink, values);
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(sink.rows[0][2], "<NULL>");
  EXPECT_EQ(sink.rows[1][2], "<NULL>");
  EXPECT_EQ(sink.noted[0], (std::vector<size_t>{2}));
  EXPECT_EQ(sink.noted[1], (std::vector<size_t>{}));
}

TEST(ParsePageBuffer, OtherTypeClassNeverShowsAnotherRowsText) {
  // The first record has the column NULL; the second must not inherit that.
  PageBuilder b;
  RecordSpec nullFirst = OrderRecord(1, 1, "a", {});
  // Bit 0 is colorder 1, so the first record's `odd` column is NULL.
  nullFirst.nullBitmap = {0x01};
  b.AddRecord(nullFirst);
  b.AddRecord(OrderRecord(2, 2, "b", {}));
  // 200 is in neither decoded class, so a stored value of this type gives the empty text.
  const ColumnDescriptors columns = {Column("odd", 200, 4, 4, 1), Column("qty", 52, 2, 8, 2)};  // 200: neither class
  CollectingSink sink(CollectingSink::Keep::kEveryRow);
  // The value buffer is handed in holding stale texts; both rows must be built without them.
  RowValues values = {"stale text from an earlier page", "x"};
  const PageBuffer& page = b.page();
  ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), columns, Converter(), RowRoute::kGrid, 9, sink,
                  values);
  ASSERT_EQ(sink.every.size(), 2u);
  // A NULL still shows as "<NULL>" in a column whose type is not decoded.
  EXPECT_EQ(sink.every[0].values, (RowValues{"<NULL>", "1"}));
  EXPECT_EQ(sink.every[1].values, (RowValues{"", "2"}));
}

TEST(ParsePageBuffer, MalformedSlotEntriesAreSkipped) {
  PageBuilder b;
  b.AddRecord(OrderRecord(1, 1, "first", {0x01}));
  // The slots lie between the two records, so a skip must not disturb the records that follow.
  b.AddSlot(0);     // unusable
  b.AddSlot(8191);  // beyond 8190
  // M is read from record bytes 2..3, which for a record at 8189 would be 8191..8192, past the
  // page.
  b.AddSlot(8189);  // M would lie at 8191..8192
  b.AddSlot(8190);
  b.AddRecord(OrderRecord(2, 2, "last", {0x02}));
  PageParseStats stats;
  std::vector<RowValues> rows = ParseToGrid(b, OrderColumns(), &stats);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "first");
  EXPECT_EQ(rows[1][2], "last");
  // The four entries added by `AddSlot` are skipped. `slots` counts all six entries.
  EXPECT_EQ(stats.skippedSlots, 4);
  EXPECT_EQ(stats.slots, 6);
}

TEST(ParsePageBuffer, SlotCountBeyondTheSlotArrayStaysInsideThePage) {
  // The directory may claim far more slots than fit; entries that would lie
  // before the page start are unusable, and the rest point at whatever bytes
  // are there: every slot is accounted for, nothing is read outside.
  testing::PageHeaderSpec header;
  // The page header claims 65535 slots, far more entries than the page can hold.
  header.slotCount = 65535;
  PageBuilder b(header);
  b.AddRecord(OrderRecord(1, 1, "real", {0x01}));
  PageParseStats stats;
  std::vector<RowValues> rows = ParseToGrid(b, OrderColumns(), &stats);
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0][2], "real");
  // Each claimed slot ends up in exactly one of rows, skipped or dropped.
  EXPECT_EQ(stats.rows + stats.skippedSlots + stats.droppedSlots, 65535);
}

TEST(ParsePageBuffer, EndOffsetsPastThePageGiveTheEmptyText) {
  // Three varbinary columns use variable indexes 1 to 3. The fixed int at offset 4 reads NULL,
  // since these records have no fixed bytes (M = 4).
  const ColumnDescriptors columns = {Column("a", 165, 10, -1, 1), Column("b", 165, 10, -2, 1),
                                     Column("c", 165, 10, -3, 1), Column("fixed", 56, 4, 4, 1)};
  {
    // An end offset of 0x7FFF from the record start ends past the page: the
    // column and the one starting at its end are empty; the first is intact.
    RecordSpec r;
    r.columnCount = 1;
    // With N = 1 there is one bitmap byte, then V = 3 and three end offsets.
    r.variables = {VariableColumn{{0x0A}}, VariableColumn{{0x0B}}, VariableColumn{{0x0C}}};
    PageBuilder b;
    const uint16_t at = b.AddRecord(r);
    // Header 4 + N 2 + bitmap 1 + V 2 + entry 0 (2 bytes) gives the position of end offset 1.
    b.PokeU16(at + 4 + 2 + 1 + 2 + 2, 0x7FFF);  // entry 1
    std::vector<RowValues> rows = ParseToGrid(b, columns);
    ASSERT_EQ(rows.size(), 1u);
    // Column c starts where b would end, so both are empty, while a ends before the bad offset.
    EXPECT_EQ(rows[0], (RowValues{"0x0A", "", "", "<NULL>"}));
  }
  {
    // A record near the page end whose end-offset array runs past it.
    PageBuilder b;
    const int at = 8170;
    // This writes status 0x30, M = 4, N = 1, a zero bitmap byte and V = 10. The end offsets
    // therefore start at 8179.
    b.PokeBytes(at, {0x30, 0x00, 0x04, 0x00, /*N*/ 0x01, 0x00, /*bitmap*/ 0x00, /*V*/ 0x0A, 0x00});
    // entries 0..5 lie at 8179..8190, entry 6 would need bytes 8191..8192
    b.AddSlot(uint16_t(at));
    // Indexes 7 and 10 need entries 6 and 9, which do not fit in the page.
    ColumnDescriptors tail = {Column("v7", 165, 10, -7, 1), Column("v10", 165, 10, -10, 1),
                              Column("fixed", 56, 4, 4, 1)};
    PageParseStats stats;
    std::vector<RowValues> rows = ParseToGrid(b, tail, &stats);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (RowValues{"", "", "<NULL>"}));
  }
}

// Parses one varbinary whose stored length is exactly `kValueBufferSize`, then one a byte longer.
TEST(ParsePageBuffer, ValuesLongerThanTheValueBufferAreNotDecoded) {
  // A record at offset 40 (inside the header area, still a usable entry)
  // with one variable column running almost to the page end.
  for (int length : {kValueBufferSize, kValueBufferSize + 1}) {
    SCOPED_TRACE(length);
    PageBuilder b;
    const int at = 40;
    const int dataStart = 4 + 2 + 1 + 2 + 2;  // relative to the record
    // This writes status 0x30, M = 4, N = 1, a zero bitmap byte and V = 1. The single end offset
    // follows at record byte 9.
    b.PokeBytes(at, {0x30, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00});
    b.PokeU16(at + 9, uint16_t(dataStart + length));
    b.AddSlot(uint16_t(at));
    std::vector<RowValues> rows = ParseToGrid(b, {Column("big", 165, 8000, -1, 1)});
    ASSERT_EQ(rows.size(), 1u);
    if (length == kValueBufferSize) {
      // "0x" plus two hex digits per byte: 2 + 2 × length characters.
      EXPECT_EQ(rows[0][0].size(), 2u + 2u * size_t(length));
    } else {
      // One byte beyond the buffer gives the empty text instead of a truncated value.
      EXPECT_EQ(rows[0][0], "");
    }
  }
}

TEST(ParsePageBuffer, GarbagePagesNeverReadOutsideThePage) {
  // Random bytes, random slot counts, descriptors of every class with odd
  // offsets: every slot is accounted for and nothing outside is read (the
  // sanitizer build checks the latter).
  std::mt19937 random(20261213);
  ColumnDescriptors columns;
  const int32_t types[] = {56, 52, 48, 127, 61, 58, 40, 41, 42, 43, 106, 175, 239, 173, 36, 104, 60, 59,
                           62, 122, 165, 167, 231, 99, 35, 34, 98, 240, 241, 0, 200};
  for (int i = 0; i < 40; ++i) {
    const int32_t xtype = types[random() % std::size(types)];
    // Half the offsets are variable indexes 0 to -11. The rest are fixed offsets from -100 to
    // 8899, most of them past any record.
    const int32_t xoffset = int32_t(random() % 2 ? -int32_t(random() % 12) : int32_t(random() % 9000) - 100);
    std::string name = "c";
    name += std::to_string(i);
    // Lengths run from -10 to 8989 and colorders from -2 to 37, so some descriptors are negative
    // or past any bitmap.
    columns.push_back(Column(name, xtype, int32_t(random() % 9000) - 10, xoffset,
                             int32_t(random() % 40) - 2));
  }
  int64_t totalRows = 0;
  for (int round = 0; round < 300; ++round) {
    PageBuffer page;
    for (uint8_t& byte : page) byte = uint8_t(random());
    // Every third round keeps the page wholly random.
    if (round % 3 != 2) {
      // Plausible records with random contents and end offsets, anywhere in
      // the page (also overlapping each other and the slot array).
      auto put16 = [&](int64_t at, uint16_t v) {
        if (at >= 0 && at + 1 < kPageSize) {
          page[size_t(at)] = uint8_t(v);
          page[size_t(at + 1)] = uint8_t(v >> 8);
        }
      };
      for (int k = 0; k < 64; ++k) {
        const int64_t at = 1 + int64_t(random() % 8190);
        // Slot k's entry lies at kPageSize - 2 - 2k and points at the planted record.
        put16(kPageSize - 2 - 2 * k, uint16_t(at));
        // Bit 1 is set half the time (kind 1).
        page[size_t(at)] = uint8_t(0x30 | (random() % 2 ? 0x02 : 0) | (random() % 4 == 0 ? 0 : 0x20)) & 0xFF;
        const uint16_t m = uint16_t(4 + random() % 60);
        put16(at + 2, m);
        // N runs from 0 to 44, and its bitmap takes (n + 7) / 8 bytes before V.
        const uint16_t n = uint16_t(random() % 45);
        put16(at + m, n);
        const int64_t vAt = at + m + 2 + (n + 7) / 8;
        const uint16_t v = uint16_t(random() % 14);
        put16(vAt, v);
        for (int i = 0; i < v; ++i) {
          // Each end offset points past the start of the variable data by up to 299 bytes. One in
          // eight is replaced by any 16-bit value.
          uint16_t end = uint16_t(vAt + 2 + 2 * v - at + random() % 300);
          if (random() % 8 == 0) end = uint16_t(random());
          put16(vAt + 2 + 2 * i, end);
        }
      }
    }
    // One round in five claims up to 65535 slots; the rest claim fewer than 64.
    const uint16_t slots = uint16_t(round % 5 == 0 ? random() % 65536 : random() % 64);
    CollectingSink sink(CollectingSink::Keep::kEveryRow);
    RowValues values;
    PageParseStats stats = ParsePageBuffer(ByteView{page.data(), page.size()}, slots, columns, Converter(),
                                           RowRoute::kGrid, 1, sink, values);
    ASSERT_EQ(stats.rows + stats.skippedSlots + stats.droppedSlots, slots);
    totalRows += stats.rows;
    ASSERT_EQ(sink.every.size(), size_t(stats.rows));
    // Every row carries one value per descriptor, whatever its bytes held.
    for (const testing::CollectedRow& row : sink.every) ASSERT_EQ(row.values.size(), columns.size());
  }
  // Without enough rows, the checks above could pass on pages whose slots were all skipped.
  EXPECT_GT(totalRows, 1000);  // the decoding paths were exercised
}

TEST(ParsePageBuffer, AFaultWhileHandingOnDropsOnlyThatRecord) {
  PageBuilder b;
  for (int i = 0; i < 3; ++i) b.AddRecord(OrderRecord(i, 0, "x", {}));
  CollectingSink sink(CollectingSink::Keep::kEveryRow);
  // The counter is kept inside the mutable lambda, so only the second row received fails.
  sink.failOn = [received = 0](const RowValues&) mutable { return received++ == 1; };  // the second row
  RowValues values;
  const PageBuffer& page = b.page();
  PageParseStats stats = ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), OrderColumns(),
                                         Converter(), RowRoute::kGrid, 1, sink, values);
  ASSERT_EQ(sink.every.size(), 2u);
  EXPECT_EQ(sink.every[0].values[0], "0");
  EXPECT_EQ(sink.every[1].values[0], "2");
  // The failing row counts as dropped, not skipped, and rows 0 and 2 still reach the sink.
  EXPECT_EQ(stats.droppedSlots, 1);
  EXPECT_EQ(stats.rows, 2);
}

// A planned column is located exactly as LocateColumn locates it, for
// descriptors of every shape (colorder, offset, length, variable index out of
// range included) in records laid out at random over random bytes.
TEST(LocatePlannedColumn, MatchesLocateColumn) {
  std::mt19937 random(8192);
  // Types include the fixed and variable classes and values outside both, some of them negative or
  // beyond 255.
  const int32_t types[] = {56, 52, 48, 127, 60, 59, 62, 106, 175, 239, 36, 61,   // fixed
                           167, 231, 165, 34, 35, 99, 98, 240, 241,             // variable
                           0, 189, 255, 256, -1, 100000};
  // Colorders cover negatives, zero, the byte boundaries 8/9 and 16/17, and values at and beyond
  // 65536.
  const int64_t colorders[] = {-1, 0, 1, 2, 3, 7, 8, 9, 16, 17, 64, 65536, 65537, 70000};
  PageBuffer bytes;
  int compared = 0;
  int stored = 0;
  for (int round = 0; round < 300; ++round) {
    for (auto& b : bytes) b = uint8_t(random());
    // Small counts and lengths so that records are taken apart often.
    std::vector<uint32_t> starts;
    for (int k = 0; k < 40; ++k) {
      // Records start no later than 64 bytes before the page end, so the bytes written below stay
      // inside the buffer.
      const size_t at = random() % (kPageSize - 64);
      starts.push_back(uint32_t(at));
      // Bit 5 is set or clear at random, which decides whether the variable columns are read.
      bytes[at] = uint8_t(random() % 2 ? 0x30 : 0x10);
      // M is 4 to 43, with its high byte cleared.
      bytes[at + 2] = uint8_t(4 + random() % 40);
      bytes[at + 3] = 0;
      const size_t count = at + bytes[at + 2];
      // N is 0 to 19, with its high byte cleared. V follows the (N + 7) / 8 bitmap bytes.
      bytes[count] = uint8_t(random() % 20);
      bytes[count + 1] = 0;
      const size_t v = count + 2 + (bytes[count] + 7) / 8;
      bytes[v] = uint8_t(random() % 6);
      // One V in eight gets high byte 1, which makes it 256 to 261.
      bytes[v + 1] = uint8_t(random() % 8 == 0 ? 1 : 0);
    }
    // One round in four shortens the view to a random length, so records and columns may cross its
    // end.
    const ByteView page{bytes.data(), random() % 4 == 0 ? size_t(random() % kPageSize) : bytes.size()};
    for (int r = 0; r < 60; ++r) {
      RecordLayout layout;
      // One record in five starts at any offset instead of a planted one.
      const uint32_t start = random() % 5 == 0 ? uint32_t(random() % kPageSize) : starts[random() % starts.size()];
      // Only records whose layout reads as `kOk` are compared.
      if (ReadRecordLayout(page, start, layout) != RecordCheck::kOk) continue;
      for (int c = 0; c < 40; ++c) {
        ColumnDescriptor column;
        column.xtype = types[random() % std::size(types)];
        column.colorder = int32_t(random() % 3 == 0 ? colorders[random() % std::size(colorders)]
                                                    : int64_t(random() % 20));
        column.xoffset = int32_t(random() % 4 == 0 ? int32_t(random() % 20000) - 10000 : int32_t(random() % 60) - 8);
        column.length = int32_t(random() % 4 == 0 ? int32_t(random() % 20000) - 2000 : int32_t(random() % 20) - 2);
        const ColumnBytes expected = LocateColumn(page, layout, column);
        // The descriptor is turned into a plan, and that plan must locate the same bytes, kind, n
        // and complex flag as the descriptor itself.
        const ColumnBytes planned = LocatePlannedColumn(page, layout, PlanColumn(column));
        ASSERT_EQ(planned.kind, expected.kind) << column.xtype << " " << column.colorder << " " << column.xoffset;
        ASSERT_EQ(planned.bytes.data, expected.bytes.data);
        ASSERT_EQ(planned.bytes.size, expected.bytes.size);
        ASSERT_EQ(planned.n, expected.n);
        ASSERT_EQ(planned.complex, expected.complex);
        ++compared;
        if (expected.kind == ColumnBytes::kStored) ++stored;
      }
    }
  }
  EXPECT_GT(compared, 100000);
  // Requiring many stored results keeps the comparison from passing on descriptors that are all
  // NULL or absent.
  EXPECT_GT(stored, 5000);
}

TEST(ChooseRowRoute, CatalogTablesPerVersion) {
  struct Case {
    SqlVersion version;
    bool catalogMode;
    int32_t objectId;
    RowRoute route;
  } cases[] = {
      {SqlVersion::k2000, true, 1, RowRoute::kCatalogStore},  {SqlVersion::k2000, true, 3, RowRoute::kCatalogStore},
      {SqlVersion::k2000, false, 3, RowRoute::kGrid},         {SqlVersion::k2000, true, 41, RowRoute::kGrid},
      {SqlVersion::k2005, true, 41, RowRoute::kCatalogStore}, {SqlVersion::k2005, true, 13, RowRoute::kCatalogStore},
      {SqlVersion::k2005, true, 5, RowRoute::kCatalogStore},  {SqlVersion::k2005, true, 34, RowRoute::kCatalogStore},
      {SqlVersion::k2005, true, 7, RowRoute::kCatalogStore},  {SqlVersion::k2005, true, 4, RowRoute::kCatalogStore},
      {SqlVersion::k2005, true, 3, RowRoute::kGrid},          {SqlVersion::k2005, false, 41, RowRoute::kGrid},
      {SqlVersion::k2008, true, 41, RowRoute::kCatalogStore}, {SqlVersion::k2008, true, 3, RowRoute::kCatalogStore},
      {SqlVersion::k2008, true, 5, RowRoute::kCatalogStore},  {SqlVersion::k2008, true, 34, RowRoute::kCatalogStore},
      {SqlVersion::k2008, true, 7, RowRoute::kCatalogStore},  {SqlVersion::k2008, true, 4, RowRoute::kGrid},
      {SqlVersion::k2008, true, 13, RowRoute::kGrid},         {SqlVersion::k2008, false, 3, RowRoute::kGrid},
      {SqlVersion::kUnknown, true, 3, RowRoute::kNowhere},  {SqlVersion::kUnknown, false, 1000, RowRoute::kNowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SqlVersionText(c.version)) + " " + std::to_string(c.objectId) + (c.catalogMode ? " on" : " off"));
    EXPECT_EQ(ChooseRowRoute(c.version, c.catalogMode, c.objectId), c.route);
  }
}

TEST(ParsePageBuffer, CatalogRowsCarryTheObjectId) {
  PageBuilder b;
  b.AddRecord(OrderRecord(1, 1, "a", {}));
  CollectingSink sink(CollectingSink::Keep::kEveryRow);
  RowValues values;
  const PageBuffer& page = b.page();
  ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), OrderColumns(), Converter(),
                  RowRoute::kCatalogStore, 3, sink, values);
  ASSERT_EQ(sink.every.size(), 1u);
  EXPECT_TRUE(sink.every[0].catalog);
  EXPECT_EQ(sink.every[0].objectId, 3);
}

TEST(SkipsPage, Options) {
  struct Case {
    bool upToOn;
    const char* upTo;
    bool listOn;
    const char* list;
    int32_t page;
    bool skips;
  } cases[] = {
      {true, "500", false, "", 0, true},        {true, "500", false, "", 500, true},
      {true, " 500 ", false, "", 501, false},   {false, "abc", false, "", 3, false},
      {false, "", true, "|77|1203|", 77, true}, {false, "", true, "|77|1203|", 1203, true},
      {false, "", true, "|77|1203|", 7, false}, {false, "", true, "|77|1203|", 120, false},
      {false, "", true, "\t |7|\r\n", 7, true},  {false, "", false, "|7|", 7, false},
      {true, "5", true, "|7|", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.upTo) + "/" + c.list + " page " + std::to_string(c.page));
    PageSkipOptions skip{c.upToOn, c.upTo, c.listOn, c.list};
    EXPECT_EQ(SkipsPage(skip, c.page), c.skips);
  }
  PageSkipOptions bad{true, "12a", false, ""};
  // A non-integer "up to" text throws `ConversionError` when the option is on.
  EXPECT_THROW(SkipsPage(bad, 1), ConversionError);
}

// ParsePage on a small file set made of built pages.
class ParsePageOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name includes the process id and test name, so parallel runs do not share it.
    // It is removed first in case a prior run left it behind.
    dir_ = std::filesystem::temp_directory_path() /
           ("kelvaro-page-parser-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The 2000 format in catalog mode routes object 3 to the catalog store.
    r_.shared.SqlVersion = SqlVersion::k2000;
    r_.shared.CatalogMode = true;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `pages` as a primary file, opens it and fills the directory from
  // the builders, as a mount would.
  void MakeFileSet(std::vector<PageBuilder>& pages) {
    const std::string path = (dir_ / "data.mdf").string();
    {
      std::ofstream out(path, std::ios::binary);
      for (PageBuilder& p : pages) out.write(reinterpret_cast<const char*>(p.page().data()), kPageSize);
    }
    ASSERT_TRUE(r_.files.PrimaryFile.Open(path));
    r_.files.TotalPages = int32_t(pages.size());
    // One directory entry per builder, in page order, matching the pages written.
    r_.files.directory.clear();
    for (PageBuilder& p : pages) r_.files.directory.push_back(p.DirectoryEntry());
  }

  std::filesystem::path dir_;
  testing::CoreRecords r_;
  CollectingSink sink_{CollectingSink::Keep::kEveryRow};
};

TEST_F(ParsePageOnFile, ReadsTracesAndRoutesEachPage) {
  std::vector<PageBuilder> pages(3);
  for (int i = 0; i < 3; ++i) {
    testing::PageHeaderSpec h;
    h.objectId = 3;
    h.pageId = i;
    h.fileId = 1;
    // Page i holds i + 1 records, whose ids are i × 10 + r.
    pages[size_t(i)] = PageBuilder(h);
    for (int r = 0; r <= i; ++r) pages[size_t(i)].AddRecord(OrderRecord(i * 10 + r, 0, "n", {}));
  }
  MakeFileSet(pages);
  const ColumnDescriptors columns = OrderColumns();
  // The context is built once, yet the `CatalogMode` change below takes effect on the next call,
  // so ParsePage must read the shared values at call time.
  const PageParseContext context = r_.ParseContext(sink_, columns);

  PageParseStats stats;
  // Object 3, page 2: three rows with ids 20, 21 and 22.
  ASSERT_TRUE(ParsePage(context, 3, 2, &stats));
  EXPECT_EQ(stats.rows, 3);
  ASSERT_EQ(sink_.every.size(), 3u);
  EXPECT_TRUE(sink_.every[0].catalog);
  EXPECT_EQ(sink_.every[2].values[0], "22");

  // Catalog mode off: the same object's rows go to the grid.
  r_.shared.CatalogMode = false;
  // Page 1 adds its two rows, making five in all.
  ASSERT_TRUE(ParsePage(context, 3, 1));
  ASSERT_EQ(sink_.every.size(), 5u);
  EXPECT_FALSE(sink_.every[4].catalog);

  // A page past the end of the set fails and writes no trace line.
  EXPECT_FALSE(ParsePage(context, 3, 3));

  const std::string text = r_.TraceText();  // flushed first: page lines are written in batches
  // One CRLF-terminated trace line per page, carrying its page number, file id 1 and slot count.
  EXPECT_NE(text.find("I:3data page2file Id1slotcn3\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("I:3data page1file Id1slotcn2\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("data page3"), std::string::npos) << text;
}

TEST_F(ParsePageOnFile, SkipOptionsPassOverPagesButStillTraceThem) {
  std::vector<PageBuilder> pages(3);
  for (int i = 0; i < 3; ++i) {
    testing::PageHeaderSpec h;
    h.pageId = i;
    pages[size_t(i)] = PageBuilder(h);
    // Page 0 holds no records, and pages 1 and 2 hold one each.
    if (i > 0) pages[size_t(i)].AddRecord(OrderRecord(i, 0, "n", {}));
  }
  MakeFileSet(pages);
  const ColumnDescriptors columns = OrderColumns();
  const PageParseContext context = r_.ParseContext(sink_, columns);

  r_.skip.skipPagesUpToOn = true;
  r_.skip.skipPagesUpTo = "1";
  PageParseStats stats;
  ASSERT_TRUE(ParsePage(context, 99, 1, &stats));
  // With "up to" set to 1, page 1 is passed over and flagged as skipped.
  EXPECT_TRUE(stats.skippedPage);
  ASSERT_TRUE(ParsePage(context, 99, 2, &stats));
  EXPECT_EQ(stats.rows, 1);

  // No integer in the option: the conversion error leaves ParsePage, but
  // only once a slot is to be parsed (page 0 has none).
  r_.skip.skipPagesUpTo = "one";
  EXPECT_TRUE(ParsePage(context, 99, 0));
  // The sink count below shows that this throwing call handed on no row.
  EXPECT_THROW(ParsePage(context, 99, 2), ConversionError);

  r_.skip.skipPagesUpToOn = false;
  r_.skip.skipPageListOn = true;
  r_.skip.skipPageList = "|2|";
  ASSERT_TRUE(ParsePage(context, 99, 2, &stats));
  EXPECT_TRUE(stats.skippedPage);
  // The only row is the one from page 2 before the option changed; skipped pages add none.
  EXPECT_EQ(sink_.every.size(), 1u);
  // Page 1 was skipped, but its trace line is still there.
  EXPECT_NE(r_.TraceText().find("99data page1file Id1slotcn1"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

// HoldsReachPlainly: a record passes only when every fixed plan lies inside
// its fixed part and no fixed plan's bitmap bit is set; the bits of a
// variable plan, of no plan, or past the fixed plans' highest do not count.
TEST(PlanReach, RecordsPassOnlyWithEveryFixedColumnInsideAndNoNull) {
  struct Case {
    const char* name;
    Bytes bitmap;
    uint16_t columnCount;
    size_t fixedBytes;
    bool plain;
  };
  // Plans: int @4 (bit 0), nvarchar (bit 3, variable column 1), smallint @8
  // (bit 9): bits 10, reach end 10.
  const ColumnDescriptors columns = {Column("a", 56, 4, 4, 1), Column("v", 231, 20, -1, 4),
                                     Column("b", 52, 2, 8, 10)};
  std::vector<ColumnPlan> plans;
  for (const ColumnDescriptor& c : columns) plans.push_back(PlanColumn(c));
  const PlanReach reach = ReachOf(plans.data(), plans.size());
  EXPECT_EQ(reach.bits, 10u);
  EXPECT_EQ(reach.fixedEnd, 10u);
  const Case cases[] = {
      {"no NULL", {0x00, 0x00}, 16, 6, true},
      {"a bit past the plans' highest", {0x00, 0xFC}, 16, 6, true},
      {"the second plan's bit", {0x00, 0x02}, 16, 6, false},
      {"a bit below, of no plan", {0x10, 0x00}, 16, 6, true},
      {"the variable plan's bit", {0x08, 0x00}, 16, 6, true},
      {"the first plan's bit", {0x01, 0x00}, 16, 6, false},
      {"bitmap too short for the plans", {0x00}, 8, 6, false},
      {"fixed part ends inside the second column", {0x00, 0x00}, 16, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordSpec r;
    r.fixed = Bytes(c.fixedBytes, 0x11);
    r.columnCount = c.columnCount;
    r.nullBitmap = c.bitmap;
    PageBuilder b;
    const uint16_t at = b.AddRecord(r);
    const PageBuffer& page = b.page();
    const ByteView view{page.data(), page.size()};
    RecordLayout layout;
    ASSERT_EQ(ReadRecordLayout(view, at, layout), RecordCheck::kOk);
    const bool plain = HoldsReachPlainly(view, layout, reach);
    EXPECT_EQ(plain, c.plain);
    if (plain) {
      // What the check promises: every fixed plan stored where it says.
      for (const ColumnPlan& plan : plans) {
        if (plan.kind != ColumnPlan::kFixed) continue;
        const ColumnBytes located = LocatePlannedColumn(view, layout, plan);
        EXPECT_EQ(located.kind, ColumnBytes::kStored);
        EXPECT_EQ(located.bytes.data, page.data() + at + plan.offset);
        EXPECT_EQ(located.bytes.size, plan.length);
      }
    }
  }
}

}  // namespace
}  // namespace kelvaro
