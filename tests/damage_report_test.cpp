// The damage report: its summary wording over a table of reports, the entry
// texts, the cap on stored entries, and which skipped slots of a page built
// byte by byte the parser reports, with which reason.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/codepage.h"
#include "common/damage_report.h"
#include "record/page_parser.h"
#include "record/record.h"
#include "support/collecting_sink.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::I32Bytes;
using testing::PageBuilder;
using testing::RecordSpec;

// One entry to add to a report: its reason, page and slot. The tables below give slot -1 to
// entries that stand for a whole page, such as kPageNotRead.
struct Added {
  DamageReason reason;
  int32_t page;
  int32_t slot;
};

// Adds the entries in their order, each with header object id 9. None of the expected summaries
// contains that id, so the summary wording does not depend on it.
DamageReport ReportOf(const std::vector<Added>& added) {
  DamageReport report;
  for (const Added& a : added) report.Add(a.reason, a.page, a.slot, 9);
  return report;
}

// Each case feeds entries to a fresh report and checks the one-line summary. Reasons come out in
// an order of their own, not the order added: in the third case kUnusableSlot is added second yet
// listed first. Entries with slot -1 count as skipped pages, not records.
TEST(DamageSummary, WordingOverCases) {
  using R = DamageReason;
  struct Case {
    const char* name;
    std::vector<Added> added;
    std::string expected;
  };
  // Worked case: in "records and a page" the record entries sit on pages 120, 121 and 122 and the
  // page entry on 314, so the text reads 3 records and 1 page on 4 distinct pages, with bad record
  // bounds at 2 because two entries share that reason.
  const std::vector<Case> cases = {
      {"nothing skipped: no line", {}, ""},
      {"one record", {{R::kBadRecordBounds, 120, 4}}, "skipped 1 record on 1 page: 1 bad record bounds"},
      {"records on two pages, reasons in a fixed order",
       {{R::kBadRecordBounds, 120, 4}, {R::kUnusableSlot, 121, 0}, {R::kBadRecordBounds, 120, 9}},
       "skipped 3 records on 2 pages: 1 unusable slot entry, 2 bad record bounds"},
      {"plural reason texts",
       {{R::kUnusableSlot, 7, 1}, {R::kUnusableSlot, 7, 2}, {R::kNotDataRecord, 7, 3}, {R::kNotDataRecord, 7, 5},
        {R::kDecodeFault, 7, 6}, {R::kDecodeFault, 7, 8}},
       "skipped 6 records on 1 page: 2 unusable slot entries, 2 not data records, 2 faults while decoding"},
      {"one page alone", {{R::kPageNotRead, 314, -1}}, "skipped 1 page: 1 page not read in full"},
      {"two pages alone",
       {{R::kPageNotRead, 314, -1}, {R::kPageNotRead, 400, -1}},
       "skipped 2 pages: 2 pages not read in full"},
      {"records and a page",
       {{R::kBadRecordBounds, 120, 4}, {R::kBadRecordBounds, 121, 4}, {R::kTooManyVariables, 122, 0},
        {R::kPageNotRead, 314, -1}},
       "skipped 3 records and 1 page on 4 pages: 2 bad record bounds, 1 more than 255 variable columns, "
       "1 page not read in full"},
      {"slots past the array",
       {{R::kSlotPastArray, 50, 4096}, {R::kSlotPastArray, 50, 4097}},
       "skipped 2 records on 1 page: 2 slots past the slot array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DamageReport report = ReportOf(c.added);
    EXPECT_EQ(DamageSummary(report), c.expected);
    // empty() holds exactly when no entry was added, matching the empty summary of the first case.
    EXPECT_EQ(report.empty(), c.added.empty());
  }
}

// Pages read in spite of a failed checksum or a tear are doubtful, not skipped: the summary gives
// the rows taken from them, counting each page once, after the skipped part and a "; ". The
// page-level reasons kChecksumFailed and kTornPage instead count as skipped pages.
TEST(DamageSummary, PagesWhoseCheckFailed) {
  using R = DamageReason;
  using D = PageDoubt;
  struct Doubt {
    D doubt;
    int32_t page;
    int64_t rows;
  };
  struct Case {
    const char* name;
    std::vector<Added> skipped;
    std::vector<Doubt> read;
    std::string expected;
  };
  // Worked case: page 9 is added twice with 10 and 2 rows, so checksum failures come to 12 rows
  // over pages 9 and 12 (page 12 counts though it gave 0 rows); the torn page is listed after them
  // even though it was added first.
  const std::vector<Case> cases = {
      {"one page read", {}, {{D::kChecksumFails, 195, 32}}, "32 rows from 1 page whose checksum fails"},
      {"one row, one torn page", {}, {{D::kTorn, 7, 1}}, "1 row from 1 torn page"},
      {"pages of both kinds, a page read twice counts once",
       {},
       {{D::kTorn, 7, 3}, {D::kChecksumFails, 9, 10}, {D::kChecksumFails, 12, 0}, {D::kChecksumFails, 9, 2}},
       "12 rows from 2 pages whose checksums fail, 3 rows from 1 torn page"},
      {"after what was skipped",
       {{R::kBadRecordBounds, 195, 4}},
       {{D::kChecksumFails, 195, 31}},
       "skipped 1 record on 1 page: 1 bad record bounds; 31 rows from 1 page whose checksum fails"},
      {"pages left out",
       {{R::kChecksumFailed, 195, -1}, {R::kTornPage, 7, -1}, {R::kTornPage, 8, -1}},
       {},
       "skipped 3 pages: 1 page whose checksum fails, 2 torn pages"},
      {"left out beside records",
       {{R::kUnusableSlot, 120, 2}, {R::kChecksumFailed, 195, -1}},
       {},
       "skipped 1 record and 1 page on 2 pages: 1 unusable slot entry, 1 page whose checksum fails"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DamageReport report = ReportOf(c.skipped);
    // Every doubtful page gets header object id 36; summaries do not show it, unlike
    // DoubtfulPageText below.
    for (const Doubt& d : c.read) report.AddDoubtfulPage(d.doubt, d.page, d.rows, 36);
    EXPECT_EQ(DamageSummary(report), c.expected);
    EXPECT_FALSE(report.empty());
    // One stored doubtful entry per call, so the case with page 9 twice keeps 4 entries while its
    // summary counts 2 checksum pages.
    EXPECT_EQ(report.doubtfulPages().size(), c.read.size());
  }
  DamageReport report;
  report.AddDoubtfulPage(D::kTorn, 7, 3);
  // Reset also clears the doubtful pages and their per-kind page and row counts.
  report.Reset();
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(report.DoubtfulPages(D::kTorn), 0);
  EXPECT_EQ(report.DoubtfulRows(D::kTorn), 0);
  EXPECT_EQ(DamageSummary(report), "");

  // A non-zero object id is put in parentheses at the end; with 0, as in the next line, that part
  // is left out.
  EXPECT_EQ(DoubtfulPageText({D::kChecksumFails, 195, 32, 36}),
            "page 195: checksum fails, 32 rows read (header object id 36)");
  EXPECT_EQ(DoubtfulPageText({D::kTorn, 7, 1, 0}), "page 7: torn, 1 row read");
  // A slot of -1 leaves the slot part out of the entry text.
  EXPECT_EQ(DamageEntryText({R::kTornPage, 7, -1, 0}), "page 7: torn page");
}

// The report stores at most kStoredEntries entries but keeps counting every Add past that cap, and
// still tracks the pages of entries it did not store.
TEST(DamageReport, CountsPastTheStoredEntriesAndResets) {
  DamageReport report;
  // The summary below reads 10005 records, so the record entries alone overflow the store by 5;
  // the page entry added after them makes 6 unstored.
  const int64_t added = int64_t(DamageReport::kStoredEntries) + 5;
  // Entry i goes to page i / 100 and slot i % 100: 100 slots per page, so entries 0 to 10004 cover
  // pages 0 to 100.
  for (int64_t i = 0; i < added; ++i) report.Add(DamageReason::kBadRecordBounds, int32_t(i / 100), int32_t(i % 100));
  report.Add(DamageReason::kPageNotRead, 5000, -1);
  EXPECT_EQ(report.entries().size(), DamageReport::kStoredEntries);
  EXPECT_EQ(report.unstored(), 6);
  EXPECT_EQ(report.records(), added);
  EXPECT_EQ(report.pages(), 1);
  EXPECT_EQ(report.Count(DamageReason::kBadRecordBounds), added);
  // Worked: 10005 / 100 is 100, so pages 0 to 100 give 101 distinct pages, plus page 5000: 102,
  // the count the summary states.
  EXPECT_EQ(report.distinctPages(), size_t(added / 100 + 1 + 1));
  // Page 5000 is known to the report even though its entry came after the cap and was not stored.
  EXPECT_TRUE(report.NamesPage(5000));
  EXPECT_EQ(DamageSummary(report), "skipped 10005 records and 1 page on 102 pages: 10005 bad record bounds, "
                                   "1 page not read in full");
  // The first entries are the ones kept, in order.
  EXPECT_EQ(report.entries().front().page, 0);
  // The last stored entry is entry kStoredEntries - 1, so entries past the cap are dropped rather
  // than replacing earlier ones.
  EXPECT_EQ(report.entries().back().slot, int32_t((DamageReport::kStoredEntries - 1) % 100));

  report.Reset();
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(report.entries().size(), 0u);
  EXPECT_EQ(report.distinctPages(), 0u);
  EXPECT_EQ(report.Count(DamageReason::kBadRecordBounds), 0);
  EXPECT_EQ(DamageSummary(report), "");
}

// Page, then the slot when it is not -1, then the reason in its singular wording ("not a data
// record" against "not data records" in the summary), then the object id only when non-zero.
TEST(DamageEntryText, NamesPageSlotReasonAndObject) {
  EXPECT_EQ(DamageEntryText({DamageReason::kBadRecordBounds, 120, 4, 5}),
            "page 120 slot 4: bad record bounds (header object id 5)");
  EXPECT_EQ(DamageEntryText({DamageReason::kPageNotRead, 314, -1, 29}),
            "page 314: page not read in full (header object id 29)");
  EXPECT_EQ(DamageEntryText({DamageReason::kNotDataRecord, 7, 0, 0}), "page 7 slot 0: not a data record");
}

// UnusableSlotDamage takes a slot number and its slot array entry and says whether skipping it is
// damage, setting the reason when it is. A zero entry is a freed slot and no damage, yet slot 4096
// with a zero entry is kSlotPastArray, so the past-the-array check comes first.
TEST(SlotDamage, WhichSkippedSlotsAreDamage) {
  DamageReason reason{};
  EXPECT_FALSE(UnusableSlotDamage(3, 0, reason)) << "a freed slot";
  ASSERT_TRUE(UnusableSlotDamage(3, 8191, reason));
  EXPECT_EQ(reason, DamageReason::kUnusableSlot);
  ASSERT_TRUE(UnusableSlotDamage(4096, 0, reason));
  EXPECT_EQ(reason, DamageReason::kSlotPastArray);

  // Status byte A: the kind in bits 1 to 3.
  const std::vector<std::tuple<uint8_t, bool, DamageReason>> kinds = {
      {0x30 | (2 << 1), false, {}},  // forwarding stub
      {0x30 | (3 << 1), true, DamageReason::kNotDataRecord},  // index record
      {0x30 | (4 << 1), true, DamageReason::kNotDataRecord},  // text fragment
      {0x30 | (5 << 1), false, {}},  // ghost index record
      {0x30 | (6 << 1), false, {}},  // ghost data record
      {0x30 | (7 << 1), false, {}},  // ghost version record
  };
  // Forwarding stubs and the three ghost kinds are skipped quietly; index records and text
  // fragments are kNotDataRecord. 0x30 sets bits 4 and 5, outside the kind bits, so only bits 1 to
  // 3 vary between rows.
  for (const auto& [status, damage, expected] : kinds) {
    SCOPED_TRACE(int(status));
    EXPECT_EQ(RecordDamage(RecordCheck::kOtherKind, status, reason), damage);
    // The same reason variable serves every row, so it is compared only where damage is expected.
    if (damage) {
      EXPECT_EQ(reason, expected);
    }
  }
  // Check results other than kOtherKind map straight to reasons, and kOk is no damage.
  ASSERT_TRUE(RecordDamage(RecordCheck::kPastPage, 0x30, reason));
  EXPECT_EQ(reason, DamageReason::kBadRecordBounds);
  ASSERT_TRUE(RecordDamage(RecordCheck::kTooManyVariables, 0x30, reason));
  EXPECT_EQ(reason, DamageReason::kTooManyVariables);
  EXPECT_FALSE(RecordDamage(RecordCheck::kOk, 0x30, reason));
}

// A receiver that fails on the row whose id (its first value) is `id`.
testing::CollectingSink FailingSink(const std::string& id) {
  testing::CollectingSink sink;
  // Captured by value, so the predicate keeps its own copy of the id; it compares the first value
  // of each row, the decoded id column.
  sink.failOn = [id](const RowValues& values) { return values[0] == id; };
  return sink;
}

// A record whose fixed part is just the 4-byte id, with one column and a written variable column
// count. The default status 0x10 leaves the kind bits 1 to 3 at zero and bit 5 clear; callers OR
// in a kind as (kind << 1).
RecordSpec IdRecord(int32_t id, uint8_t statusA = 0x10) {
  RecordSpec r;
  r.statusA = statusA;
  r.fixed = I32Bytes(id);
  r.columnCount = 1;
  r.writeVariableCount = true;
  return r;
}

// Ten slots, one for each way a slot can be left out. Slots 1 to 7 are all skipped (skippedSlots
// 7), but only the unusable entry, bad bounds, index record and V over 255 are damage. Slot 8
// decodes but the receiver fails it, so it is dropped (droppedSlots 1) and reported as
// kDecodeFault.
TEST(ParsePageBufferDamage, ReportsEachDamagedSlotWithItsReason) {
  PageBuilder b;
  b.AddRecord(IdRecord(1));                                  // slot 0: a row
  b.AddSlot(0);                                              // slot 1: freed
  b.AddSlot(9000);                                           // slot 2: unusable entry
  RecordSpec bounds = IdRecord(3);
  // A fixed part ending at 0xFFF0 lies past the page, reported as bad record bounds.
  bounds.fixedEnd = 0xFFF0;
  b.AddRecord(bounds);                                       // slot 3: M past the page
  b.AddRecord(IdRecord(4, 0x10 | (3 << 1)));                 // slot 4: index record
  b.AddRecord(IdRecord(5, 0x10 | (6 << 1)));                 // slot 5: ghost data record
  b.AddRecord(IdRecord(6, 0x10 | (2 << 1)));                 // slot 6: forwarding stub
  RecordSpec many = IdRecord(7, 0x30);
  // 300 is over the limit of 255; status 0x30 sets bit 5, so the count is read as a V.
  many.variableCount = 300;
  b.AddRecord(many);                                         // slot 7: V > 255
  b.AddRecord(IdRecord(8));                                  // slot 8: the receiver fails
  b.AddRecord(IdRecord(9));                                  // slot 9: a row

  // One int column (xtype 56, 4 bytes) read at offset 4 of each record, where IdRecord's id lies
  // after the 4 header bytes.
  ColumnDescriptor id;
  id.name = "id";
  id.xtype = id.xusertype = 56;
  id.length = 4;
  id.xoffset = 4;
  id.colorder = id.colid = 1;
  const ColumnDescriptors columns{id};
  const TextConverter text(CodePages{"UTF-8", "CP1252"});
  testing::CollectingSink sink = FailingSink("8");
  RowValues values;
  DamageReport damage;
  const PageBuffer& page = b.page();
  // Object id 77 and page 120 go into every entry this parse reports, as the expected tuples show.
  const PageParseStats stats = ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), columns, text,
                                               RowRoute::kGrid, 77, sink, values, &damage, 120);
  // Only the rows of slots 0 and 9 reach the sink; the row the receiver fails on is not kept.
  EXPECT_EQ(sink.rows, (std::vector<RowValues>{{"1"}, {"9"}}));
  EXPECT_EQ(stats.skippedSlots, 7);
  EXPECT_EQ(stats.droppedSlots, 1);

  std::vector<std::tuple<int32_t, int32_t, DamageReason, int32_t>> got;
  for (const DamageEntry& e : damage.entries()) got.emplace_back(e.page, e.slot, e.reason, e.objectId);
  const std::vector<std::tuple<int32_t, int32_t, DamageReason, int32_t>> expected = {
      {120, 2, DamageReason::kUnusableSlot, 77},    {120, 3, DamageReason::kBadRecordBounds, 77},
      {120, 4, DamageReason::kNotDataRecord, 77},   {120, 7, DamageReason::kTooManyVariables, 77},
      {120, 8, DamageReason::kDecodeFault, 77},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(DamageSummary(damage),
            "skipped 5 records on 1 page: 1 unusable slot entry, 1 bad record bounds, 1 not a data record, "
            "1 more than 255 variable columns, 1 fault while decoding");

  // Without a report the page parses the same.
  testing::CollectingSink again = FailingSink("8");
  // Same page with no report and no page number: the rows and slot counts must not depend on
  // whether damage is recorded.
  const PageParseStats plain = ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), columns, text,
                                               RowRoute::kGrid, 77, again, values);
  EXPECT_EQ(again.rows, sink.rows);
  EXPECT_EQ(plain.skippedSlots, stats.skippedSlots);
  EXPECT_EQ(plain.droppedSlots, stats.droppedSlots);
}

// A record without variable columns (status bit 5 clear) has no V: the two
// bytes after its bitmap belong to whatever follows (the slot array, when it
// is the last record). When they cannot be a V the record is still a row;
// with bit 5 set the same bytes are damage. Seen in a real sysmultiobjrefs
// page whose last record ends where the slot array begins.
TEST(ParsePageBufferDamage, NoVariableBitMeansNoVariableCount) {
  ColumnDescriptor id;
  id.name = "id";
  id.xtype = id.xusertype = 56;
  id.length = 4;
  id.xoffset = 4;
  id.colorder = id.colid = 1;
  const ColumnDescriptors columns{id};
  const TextConverter text(CodePages{"UTF-8", "CP1252"});
  // 0x10 has bit 5 clear and 0x30 has it set; nothing else differs between the two runs.
  for (const uint8_t status : {uint8_t(0x10), uint8_t(0x30)}) {
    SCOPED_TRACE(int(status));
    PageBuilder b;
    b.AddRecord(IdRecord(1));
    RecordSpec last = IdRecord(2, status);
    // No V is written, so the bytes after the bitmap are whatever is laid next, overwritten below.
    last.writeVariableCount = false;
    // AddRecord returns the record's offset in the page.
    const uint16_t at = b.AddRecord(last);
    // Offset 11 into the record: 4 header bytes, the 4-byte id, the 2-byte column count and 1
    // bitmap byte for one column. 0x1DCC is 7628, far over 255.
    b.PokeU16(at + 4 + 4 + 2 + 1, 0x1DCC);  // what follows the bitmap: no V a record has
    testing::CollectingSink sink;
    std::vector<std::string> values;
    DamageReport damage;
    const PageBuffer& page = b.page();
    ParsePageBuffer(ByteView{page.data(), page.size()}, b.slotCount(), columns, text, RowRoute::kGrid, 77, sink,
                    values, &damage, 120);
    // With bit 5 clear those bytes are not read as a V and both rows pass with no damage; with bit
    // 5 set the record is skipped as kTooManyVariables.
    if (status == 0x10) {
      EXPECT_EQ(sink.rows, (std::vector<RowValues>{{"1"}, {"2"}}));
      EXPECT_TRUE(damage.empty());
    } else {
      EXPECT_EQ(sink.rows, (std::vector<RowValues>{{"1"}}));
      EXPECT_EQ(damage.Count(DamageReason::kTooManyVariables), 1);
    }
  }
}

// Transaction log damage gets its own part after the records and the missing-rows text goes last,
// parts joined by "; ". CountLogDamage adds to a count without storing entries: 1 stored block
// entry plus 2 counted gives 3 block headers, and 4 in all with the VLF header.
TEST(DamageSummary, LogDamageHasItsOwnPartAndCountsWhatWasNotKept) {
  DamageReport report;
  report.Add(DamageReason::kBadRecordBounds, 7, 1);
  // Each log entry holds a kind, a byte offset and a free text; LogDamageText puts them after
  // "offset" in that order.
  report.AddLogDamage({LogDamage::kVlfHeader, 262144, "start 0 is not where the header lies (262144)"});
  report.AddLogDamage({LogDamage::kLogBlock, 16384, "place 17 is not its place in the VLF (16)"});
  report.CountLogDamage(LogDamage::kLogBlock, 2);
  report.AddMissingRows("Orders: 0 of 830 rows read");
  EXPECT_FALSE(report.empty());
  EXPECT_EQ(report.logDamageTotal(), 4);
  EXPECT_EQ(report.logDamage().size(), 2u);
  EXPECT_EQ(DamageSummary(report),
            "skipped 1 record on 1 page: 1 bad record bounds; transaction log: 1 VLF header that fails its checks, "
            "3 log block headers that fail their checks; Orders: 0 of 830 rows read");
  EXPECT_EQ(LogDamageText(report.logDamage()[0]),
            "offset 262144: VLF header that fails its checks: start 0 is not where the header lies (262144)");
  DamageReport whole;
  // AddAll copies a report built with the StoreAll tag into another; its log entry shows in the
  // receiving summary, and Reset empties that again.
  DamageReport part{DamageReport::StoreAll{}};
  part.AddLogDamage({LogDamage::kVlfChain, 8192, "no VLF header holds"});
  whole.AddAll(part);
  EXPECT_EQ(DamageSummary(whole), "transaction log: 1 break in the VLF chain");
  whole.Reset();
  EXPECT_TRUE(whole.empty());
}

}  // namespace
}  // namespace kelvaro
