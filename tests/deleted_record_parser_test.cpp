// The deleted-record parser on pages built byte by byte: ghosts in the slot
// array, records left in free space, the search modes, and the bounds of
// damaged slots and records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codepage.h"
#include "record/deleted_record_parser.h"
#include "recovery/deleted_rows.h"
#include "support/collecting_sink.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;
using testing::CollectingSink;
using testing::I32Bytes;
using testing::PageBuilder;
using testing::RecordSpec;
using testing::TextBytes;
using testing::VariableColumn;

const TextConverter& Converter() {
  static const TextConverter converter(CodePages{"UTF-8", "CP1252"});
  return converter;
}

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

// int id @4, int qty @8, varchar name (variable 1).
ColumnDescriptors Columns() {
  return {Column("id", 56, 4, 4, 1), Column("qty", 56, 4, 8, 2), Column("name", 167, 50, -1, 3)};
}

TableShape Shape() {
  TableShape shape;
  shape.FixedDataLength = 8;
  shape.MinFixedLength = 8;
  shape.VariableColumnCount = 1;
  return shape;
}

RecordSpec Row(int32_t id, int32_t qty, const std::string& name, uint8_t status = 0x30) {
  RecordSpec spec;
  spec.statusA = status;
  spec.fixed = testing::Join({I32Bytes(id), I32Bytes(qty)});
  spec.columnCount = 3;
  spec.variables = {VariableColumn{TextBytes(name)}};
  return spec;
}

struct Found {
  std::vector<RowValues> rows;
  std::vector<DeletedRowLocation> where;
  DeletedPageStats stats;
  DamageReport damage;
};

// Both passes over one page, as the scan runs them.
Found ParseBoth(PageBuilder& builder, DeletedScanMode mode = DeletedScanMode::kRestricted,
                std::optional<uint16_t> slotCount = std::nullopt) {
  Found found;
  const ColumnDescriptors columns = Columns();
  const TableShape shape = Shape();
  CollectingSink sink;
  DeletedRecordParser parser(columns, shape, Converter(), RowRoute::kGrid, 77, sink, &found.damage);
  parser.beforeRow = [&](const DeletedRowLocation& w) { found.where.push_back(w); };
  const PageBuffer& page = builder.page();
  const ByteView view{page.data(), page.size()};
  const uint16_t slots = slotCount.value_or(builder.slotCount());
  RecordHeaderList headers;
  parser.Parse(view, slots, 5, DeletedScanMode::kCollectHeaders, headers);
  found.stats = parser.Parse(view, slots, 5, mode, headers);
  found.rows = sink.rows;
  return found;
}

TEST(DeletedRecordParser, GhostSlotsAndFreeSpaceRowsAreFoundOnceEachLiveRowsNever) {
  PageBuilder builder;
  builder.AddRecord(Row(1, 10, "live one"));
  const uint16_t ghost = builder.AddRecord(Row(2, 20, "ghost", 0x3C));
  builder.AddRecord(Row(3, 30, "live two"));
  // A deleted row whose slot is gone: its bytes stay where they were.
  const uint16_t loose = builder.AddLooseBytes(testing::EncodeRecord(Row(4, 40, "in free space", 0x3C)));
  const Found found = ParseBoth(builder);
  ASSERT_EQ(found.rows.size(), 2u);
  EXPECT_EQ(found.rows[0], (RowValues{"2", "20", "ghost"}));
  EXPECT_EQ(found.rows[1], (RowValues{"4", "40", "in free space"}));
  ASSERT_EQ(found.where.size(), 2u);
  EXPECT_EQ(found.where[0].offset, ghost);
  EXPECT_EQ(found.where[0].place, DeletedRowPlace::kGhost);
  EXPECT_EQ(found.where[1].offset, loose);
  EXPECT_EQ(found.where[1].place, DeletedRowPlace::kFree);
  EXPECT_EQ(found.where[1].page, 5);
  EXPECT_TRUE(found.damage.empty());
}

TEST(DeletedRecordParser, SearchModesDecideWhichFreeSpaceStartsQualify) {
  // A leftover whose header matches no live record (status 0x70, M 12) but
  // fits the table's signature, and one with the live header.
  PageBuilder builder;
  builder.AddRecord(Row(1, 10, "live"));
  builder.AddLooseBytes(Bytes(20, 0xEE));
  builder.AddLooseBytes(testing::EncodeRecord(Row(5, 50, "signature only", 0x70)));
  builder.AddLooseBytes(Bytes(20, 0xEE));
  builder.AddLooseBytes(testing::EncodeRecord(Row(6, 60, "matches live header", 0x30)));
  struct Case {
    DeletedScanMode mode;
    std::vector<std::string> ids;
  };
  for (const Case& c : {Case{DeletedScanMode::kRestricted, {"6"}}, Case{DeletedScanMode::kSignature, {"5", "6"}},
                        Case{DeletedScanMode::kEasy, {"5", "6"}}}) {
    const Found found = ParseBoth(builder, c.mode);
    std::vector<std::string> ids;
    for (const RowValues& row : found.rows) ids.push_back(row[0]);
    EXPECT_EQ(ids, c.ids) << "mode " << int(c.mode);
  }
}

TEST(DeletedRecordParser, OverlappingExtentsNeverMoveTheSearchBackIntoLiveRecords) {
  // A live record whose variable column holds bytes that look like a record
  // with the live header.
  const Bytes inner = testing::EncodeRecord(Row(9, 90, "x"));
  PageBuilder builder;
  const uint16_t first = builder.AddRecord(Row(3, 30, std::string(12, '-') + std::string(inner.begin(), inner.end())));
  builder.AddRecord(Row(2, 20, "second live record"));
  // A garbage slot pointing into the first record: its extent nests inside
  // the first one and ends before the look-alike. Going on from its end
  // would search the live record's own bytes again.
  builder.AddSlot(uint16_t(first + 2));
  const Found found = ParseBoth(builder, DeletedScanMode::kRestricted);
  for (const RowValues& row : found.rows) EXPECT_NE(row[0], "9") << "a row carved out of a live record";
  for (const DeletedRowLocation& w : found.where) EXPECT_EQ(w.place, DeletedRowPlace::kGhost);
}

TEST(DeletedRecordParser, TruncatedAndMalformedRecordsAreSkippedAndReported) {
  struct Case {
    const char* what;
    std::function<void(PageBuilder&)> build;
    DamageReason reason;
  };
  const std::vector<Case> cases = {
      {"slot entry inside the header", [](PageBuilder& b) { b.AddSlot(40); }, DamageReason::kUnusableSlot},
      {"slot entry past 8188", [](PageBuilder& b) { b.AddSlot(8189); }, DamageReason::kUnusableSlot},
      {"ghost whose column count lies in the slot array",
       [](PageBuilder& b) {
         RecordSpec spec = Row(7, 70, "cut", 0x3C);
         spec.fixedEnd = 8100;
         b.AddRecord(spec);
       },
       DamageReason::kBadRecordBounds},
      {"ghost with more than 255 variable columns",
       [](PageBuilder& b) {
         RecordSpec spec = Row(7, 70, "many", 0x3C);
         spec.variableCount = 300;
         b.AddRecord(spec);
       },
       DamageReason::kTooManyVariables},
      {"free-space start with the live header and no columns",
       [](PageBuilder& b) {
         b.AddRecord(Row(1, 10, "live"));
         // The live header, the fixed part, a column count of 0.
         const Bytes head = {0x30, 0x00, 0x0C, 0x00};
         b.AddLooseBytes(testing::Join({head, Bytes(8, 0xEE), Bytes{0, 0}, Bytes(3, 0xEE)}));
         b.AddRecord(Row(2, 20, "live"));
       },
       DamageReason::kFreeSpaceRecordRejected},
  };
  for (const Case& c : cases) {
    PageBuilder builder;
    builder.AddRecord(Row(1, 10, "live"));
    c.build(builder);
    const Found found = ParseBoth(builder);
    EXPECT_TRUE(found.rows.empty()) << c.what;
    EXPECT_GE(found.damage.Count(c.reason), 1) << c.what;
  }
}

TEST(DeletedRecordParser, ReadsOfAGhostStopAtTheSlotArray) {
  // A ghost whose variable column claims to end deep in the slot array: the
  // column reads empty instead of the slot entries.
  PageBuilder builder;
  RecordSpec spec = Row(8, 80, "tail", 0x3C);
  const uint16_t at = builder.AddRecord(spec);
  const Bytes encoded = testing::EncodeRecord(spec);
  // The end offset of the one variable column lies after M, N, bitmap, V.
  const int endOffsetAt = at + 12 + 2 + 1 + 2;
  builder.PokeU16(endOffsetAt, uint16_t(8191 - at));
  const Found found = ParseBoth(builder);
  ASSERT_EQ(found.rows.size(), 1u);
  EXPECT_EQ(found.rows[0], (RowValues{"8", "80", ""}));
}

TEST(DeletedRecordParser, PageBitsAndSlotCountsPastThePageAreHarmless) {
  PageBuilder builder;
  builder.AddRecord(Row(1, 10, "live"));
  for (uint16_t slots : {uint16_t(0), uint16_t(4096), uint16_t(5000), uint16_t(65535)}) {
    const Found found = ParseBoth(builder, DeletedScanMode::kEasy, slots);
    EXPECT_GE(found.stats.slots, 0);
  }
}

TEST(DeletedRowPages, OldStyleUnitsTakeTheirIndexZeroPagesNativeUnitsOnlyTheirOwn) {
  PageDirectory directory(6);
  auto set = [&](size_t g, int32_t object, uint16_t index) {
    directory[g].pageType = 1;
    directory[g].objectId = object;
    directory[g].indexId = index;
  };
  set(0, 500, 0);    // written before an upgrade from 2000
  set(1, 500, 1);    // the clustered unit's own
  set(2, 41, 0);     // a system table whose number equals a native unit's object part
  set(3, 41, 256);   // the native unit's page
  set(4, 500, 2);    // another index of the old-style table
  directory[5] = directory[3];
  directory[5].pageType = 2;  // not a data page
  EXPECT_EQ(SelectDeletedRowPages(directory, SqlVersion::k2005, 500, 1), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(SelectDeletedRowPages(directory, SqlVersion::k2008, 41, 256), (std::vector<int32_t>{3}));
  EXPECT_EQ(SelectDeletedRowPages(directory, SqlVersion::k2000, 500, 0), (std::vector<int32_t>{0, 1, 4}));
  EXPECT_TRUE(SelectDeletedRowPages(directory, SqlVersion::k2008, 0, 0).empty());
}

}  // namespace
}  // namespace kelvaro
