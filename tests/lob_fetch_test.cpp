// The large-value fetch on files built here: text pointers through small,
// NULL and large roots of each level, in-row roots, row-overflow pointers,
// damaged trees (cycles, deep chains, bad slots and bounds), the free-space
// search for the records of deleted rows, the display forms and the cell
// replacement of `rows --lob`.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "recovery/lob_cells.h"
#include "recovery/lob_display.h"
#include "recovery/lob_fetch.h"
#include "recovery/lob_records.h"
#include "record/value_decoder.h"
#include "storage/mount.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;
using testing::I16Bytes;
using testing::I32Bytes;
using testing::Join;
using testing::PageBuilder;
using testing::PageHeaderSpec;

using Id = std::array<uint8_t, 4>;
constexpr Id kId = {0x11, 0x22, 0x33, 0x44};

Bytes IdBytes(const Id& id) { return Bytes(id.begin(), id.end()); }
Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes U16Bytes(uint16_t v) { return I16Bytes(int16_t(v)); }

// A LOB record: bytes 8 0, length, id, 4 bytes, kind and a zero byte, then
// `rest` (from byte 14).
Bytes LobRecord(const Id& id, uint8_t kind, const Bytes& rest) {
  const uint16_t length = uint16_t(14 + rest.size());
  return Join({{8, 0}, U16Bytes(length), IdBytes(id), Zeros(4), {kind, 0}, rest});
}
Bytes DataRecord(const Id& id, const Bytes& data) { return LobRecord(id, kLobData, data); }
// An internal node: its 16-byte links (bytes 8-11 page, 12-13 file, 14-15 slot).
struct Link {
  int32_t page;
  uint16_t slot;
  int16_t file = 1;
};
Bytes InternalRecord(const Id& id, const std::vector<Link>& links, uint8_t level = 0) {
  Bytes rest = Join({U16Bytes(uint16_t(links.size())), U16Bytes(uint16_t(links.size())), {level, 0}});
  for (const Link& l : links) rest = Join({rest, Zeros(8), I32Bytes(l.page), I16Bytes(l.file), U16Bytes(l.slot)});
  return LobRecord(id, 2, rest);
}
// A large root: its 12-byte links from byte 24 (bytes 4-7 page, 8-9 file, 10-11 slot).
Bytes LargeRoot(const Id& id, const std::vector<Link>& links, uint8_t level, uint8_t kind = kLobLargeRootYukon) {
  Bytes rest = Join({U16Bytes(uint16_t(links.size())), U16Bytes(uint16_t(links.size())), {level, 0}, Zeros(4)});
  for (const Link& l : links) rest = Join({rest, Zeros(4), I32Bytes(l.page), I16Bytes(l.file), U16Bytes(l.slot)});
  // The server gives a root room for five links: 84 bytes.
  if (rest.size() < 84 - 14) rest.resize(84 - 14, 0);
  return LobRecord(id, kind, rest);
}
// An 84-byte small root holding `data` (at most 64 bytes).
Bytes SmallRoot(const Id& id, const Bytes& data) {
  Bytes rest = Join({{uint8_t(data.size()), 0}, Zeros(4), data});
  rest.resize(84 - 14, 0);
  return LobRecord(id, kLobSmallRoot, rest);
}

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
// The pointer texts as the grid shows them after the marker.
std::string TextPointer(const Id& id, int32_t page, uint16_t slot, int16_t file = 1) {
  return Hex(Join({IdBytes(id), Zeros(4), I32Bytes(page), I16Bytes(file), U16Bytes(slot)}));
}
std::string InRowRoot(const Id& id, const std::vector<std::pair<Link, int32_t>>& links, uint8_t level = 0) {
  Bytes b = Join({{4, 0, level, 0, 0, 0}, IdBytes(id), Zeros(2)});
  for (const auto& [l, size] : links) b = Join({b, I32Bytes(size), I32Bytes(l.page), I16Bytes(l.file), U16Bytes(l.slot)});
  return Hex(b);
}
std::string RowOverflow(const Id& id, int32_t page, uint16_t slot, int32_t size) {
  return Hex(Join({{2, 0, 0, 0, 0, 0}, IdBytes(id), Zeros(2), I32Bytes(size), I32Bytes(page), I16Bytes(1), U16Bytes(slot)}));
}

Bytes Filled(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
  return b;
}

// A data file of pages built by the test: ten empty pages, then each page
// added, numbered from 10 in the order added.
class LobFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-lob-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A text page (type 3 unless told) with id `pageId`, to fill.
  PageBuilder& NewPage(uint8_t type = 3, std::optional<uint16_t> slotCount = std::nullopt) {
    PageHeaderSpec header;
    header.type = type;
    header.slotCount = slotCount;
    header.pageId = int32_t(10 + builders_.size());
    builders_.emplace_back(header);
    return builders_.back();
  }
  void Mount() {
    const std::string path = (dir_ / "lob.mdf").string();
    std::ofstream out(path, std::ios::binary);
    const PageBuffer empty{};
    for (int i = 0; i < 10; ++i) out.write(reinterpret_cast<const char*>(empty.data()), kPageSize);
    for (PageBuilder& b : builders_) out.write(reinterpret_cast<const char*>(b.page().data()), kPageSize);
    out.close();
    MountRequest request{path, {}, false, SqlVersion::k2005};
    ASSERT_TRUE(MountFileSet(request, r_.files, r_.versionChoice, r_.shared, r_.messages, r_.host));
  }
  LobFetchResult Fetch(const std::string& pointer, int32_t type) {
    LobFetchContext context{r_.files, r_.shared, &r_.trace, &damage_};
    return FetchLobValue(pointer, type, context);
  }
  const std::vector<uint8_t>& Buffer() const { return r_.shared.LobBuffer; }
  void DeletedMode() { r_.shared.RecoveryMode = GridContent::kDeletedRows; }

  std::filesystem::path dir_;
  std::deque<PageBuilder> builders_;
  testing::CoreRecords r_;
  DamageReport damage_;
};

TEST_F(LobFetchTest, TextPointersThroughEveryRootKind) {
  PageBuilder& roots = NewPage(4);   // page 10
  PageBuilder& data = NewPage();     // page 11
  PageBuilder& nodes = NewPage();    // page 12
  const Bytes a = Filled(3000, 1), b = Filled(2500, 7), c = Filled(100, 9);
  data.AddRawRecord(DataRecord(kId, a));                                        // 11:0
  data.AddRawRecord(DataRecord(kId, b));                                        // 11:1
  data.AddRawRecord(DataRecord(kId, c));                                        // 11:2
  nodes.AddRawRecord(InternalRecord(kId, {{11, 1}, {11, 2}}));                   // 12:0
  roots.AddRawRecord(SmallRoot(kId, {'h', 'i', '!'}));                           // 10:0
  roots.AddRawRecord(LargeRoot(kId, {{11, 0}, {11, 1}}, 0));                     // 10:1
  roots.AddRawRecord(LargeRoot(kId, {{11, 0}, {12, 0}}, 1, kLobLargeRoot));      // 10:2
  roots.AddRawRecord(LargeRoot(kId, {{11, 0}}, 2));                              // 10:3
  roots.AddRawRecord(LobRecord(kId, kLobNullRoot, Zeros(70)));                   // 10:4
  Mount();

  LobFetchResult r = Fetch(TextPointer(kId, 10, 0), kLobText);
  EXPECT_TRUE(r.fetched);
  EXPECT_EQ(Buffer(), Bytes({'h', 'i', '!'}));

  r = Fetch(TextPointer(kId, 10, 1), kLobImage);
  EXPECT_TRUE(r.fetched);
  EXPECT_EQ(Buffer(), Join({a, b}));

  // Level 1: the second link names an internal node; its links in order.
  r = Fetch(TextPointer(kId, 10, 2), kLobNText);
  EXPECT_TRUE(r.fetched);
  EXPECT_EQ(Buffer(), Join({a, b, c}));

  // Level 2 is not walked: nothing, and the value counts as not fetched.
  r = Fetch(TextPointer(kId, 10, 3), kLobImage);
  EXPECT_FALSE(r.fetched);
  EXPECT_EQ(r.failure, LobFetchFailure::kLevelNotWalked);
  EXPECT_TRUE(Buffer().empty());

  r = Fetch(TextPointer(kId, 10, 4), kLobImage);
  EXPECT_TRUE(r.fetched);
  EXPECT_TRUE(r.null);
  EXPECT_TRUE(Buffer().empty());
  EXPECT_EQ(damage_.Count(DamageReason::kLobNotFetched), 1);

  // The page of another file id, and a page no directory entry names.
  r = Fetch(TextPointer(kId, 10, 1, 2), kLobImage);
  EXPECT_EQ(r.failure, LobFetchFailure::kPageNotFound);
  EXPECT_EQ(LobFailureText(r), "page not find, page10");
  r = Fetch(TextPointer(kId, 77, 1), kLobImage);
  EXPECT_EQ(LobFailureText(r), "page not find, page77");

  // A text pointer under a max type, and a max-type pointer under image:
  // nothing is walked.
  r = Fetch(TextPointer(kId, 10, 1), kLobVarBinary);
  EXPECT_FALSE(r.fetched);
  EXPECT_TRUE(Buffer().empty());
}

TEST_F(LobFetchTest, InRowRootsAndRowOverflowPointers) {
  PageBuilder& data = NewPage();          // page 10, type 3
  PageBuilder& textPage = NewPage(4);     // page 11, type 4
  const Bytes a = Filled(8000, 3), b = Filled(40, 5), c = Filled(7, 200);
  data.AddRawRecord(DataRecord(kId, a));  // 10:0
  data.AddRawRecord(DataRecord(kId, b));  // 10:1
  data.AddRawRecord(DataRecord(kId, c));  // 10:2
  textPage.AddRawRecord(DataRecord(kId, c));  // 11:0
  Mount();

  // 48 characters beginning "04": one link; 96 characters: three.
  const std::string one = InRowRoot(kId, {{{10, 0}, 8000}});
  ASSERT_EQ(one.size(), 48u);
  EXPECT_TRUE(Fetch(one, kLobVarBinary).fetched);
  EXPECT_EQ(Buffer(), a);
  const std::string three = InRowRoot(kId, {{{10, 2}, 7}, {{10, 1}, 47}, {{10, 0}, 8047}});
  ASSERT_EQ(three.size(), 96u);
  EXPECT_TRUE(Fetch(three, kLobNVarChar).fetched);
  EXPECT_EQ(Buffer(), Join({c, b, a}));
  // A root of level 2 walks nothing.
  EXPECT_EQ(Fetch(InRowRoot(kId, {{{10, 0}, 8000}}, 2), kLobVarChar).failure, LobFetchFailure::kLevelNotWalked);

  // Row overflow: one data record on a page of type 3; type 4 is refused.
  const std::string overflow = RowOverflow(kId, 10, 1, 40);
  ASSERT_EQ(overflow.substr(0, 2), "02");
  EXPECT_TRUE(Fetch(overflow, kLobVarChar).fetched);
  EXPECT_EQ(Buffer(), b);
  EXPECT_EQ(Fetch(RowOverflow(kId, 11, 0, 7), kLobVarBinary).failure, LobFetchFailure::kPageNotFound);
  EXPECT_TRUE(Buffer().empty());
  // The id of the pointer must be the record's.
  EXPECT_EQ(Fetch(RowOverflow({9, 9, 9, 9}, 10, 1, 40), kLobVarChar).failure, LobFetchFailure::kBadRoot);
}

// The buffer never hands on an earlier value: every fetch empties it, also
// one whose text is no pointer; and only a cell that begins with the marker
// is a LOB cell.
TEST_F(LobFetchTest, EveryFetchStartsEmpty) {
  NewPage().AddRawRecord(DataRecord(kId, Filled(500, 1)));  // 10:0
  Mount();
  ASSERT_TRUE(Fetch(RowOverflow(kId, 10, 0, 500), kLobVarBinary).fetched);
  ASSERT_EQ(Buffer().size(), 500u);
  for (const std::string& other : {std::string("ABCDEF"), std::string(40, '0'), std::string("not hex at all"),
                                   "03" + std::string(46, '0'), "0x" + RowOverflow(kId, 10, 0, 500).substr(2)}) {
    ASSERT_TRUE(Fetch(RowOverflow(kId, 10, 0, 500), kLobVarBinary).fetched);
    const LobFetchResult r = Fetch(other, kLobVarBinary);
    EXPECT_FALSE(r.fetched) << other;
    EXPECT_TRUE(Buffer().empty()) << other;
  }
  const std::string cell = std::string(LobMarker) + RowOverflow(kId, 10, 0, 500);
  EXPECT_TRUE(IsLobCell(cell));
  EXPECT_TRUE(IsLobCell(" \t" + cell));
  EXPECT_FALSE(IsLobCell("a note: " + cell));
  EXPECT_EQ(LobPointerText("a note: " + cell), "");
  EXPECT_EQ(LobPointerText(cell + "\r\n"), RowOverflow(kId, 10, 0, 500));
}

// Damaged trees end: a link back to a record already walked is cut, a chain
// deeper than the limit stops, and each is reported.
TEST_F(LobFetchTest, CyclesAndDeepChainsEnd) {
  PageBuilder& p = NewPage();  // page 10
  const Bytes a = Filled(30, 1);
  p.AddRawRecord(DataRecord(kId, a));                             // 10:0
  p.AddRawRecord(InternalRecord(kId, {{10, 0}, {10, 1}}));        // 10:1 names itself
  p.AddRawRecord(InternalRecord(kId, {{10, 2}}));                 // 10:2 names itself only
  // A chain of 30 internal nodes, 10:3 -> 10:4 -> ... -> 10:32 -> data.
  for (uint16_t s = 3; s < 33; ++s) p.AddRawRecord(InternalRecord(kId, {{10, uint16_t(s + 1)}}));
  p.AddRawRecord(DataRecord(kId, a));                             // 10:33
  Mount();

  LobFetchResult r = Fetch(InRowRoot(kId, {{{10, 1}, 30}}), kLobVarBinary);
  EXPECT_FALSE(r.fetched);
  EXPECT_EQ(r.cyclesCut, 1);
  EXPECT_EQ(Buffer(), a);  // the reachable part stays
  r = Fetch(InRowRoot(kId, {{{10, 2}, 30}}), kLobVarBinary);
  EXPECT_EQ(r.cyclesCut, 1);
  EXPECT_TRUE(Buffer().empty());
  r = Fetch(InRowRoot(kId, {{{10, 3}, 30}}), kLobVarBinary);
  EXPECT_FALSE(r.fetched);
  EXPECT_EQ(r.linksSkipped, 1);
  EXPECT_TRUE(Buffer().empty());
  // The same root twice: the second link is a cycle too (each record once).
  r = Fetch(InRowRoot(kId, {{{10, 0}, 30}, {{10, 0}, 60}}), kLobVarBinary);
  EXPECT_EQ(r.cyclesCut, 1);
  EXPECT_EQ(damage_.Count(DamageReason::kLobCycleCut), 3);
  EXPECT_EQ(damage_.Count(DamageReason::kLobNotFetched), 4);
}

// A damaged slot that points into another record of the value: the record
// found there shares bytes with one already taken, so it is refused and the
// value never holds a byte of the page twice (a fuzzed file grew its value
// past the bytes of its pages this way).
TEST_F(LobFetchTest, OverlappingRecordsAreTakenOnce) {
  PageBuilder& p = NewPage();  // page 10
  const Bytes inner = DataRecord(kId, Filled(20, 0x40));
  const Bytes outer = DataRecord(kId, Join({Filled(6, 1), inner, Filled(6, 2)}));
  const uint16_t at = p.AddRawRecord(outer);   // 10:0
  p.AddSlot(uint16_t(at + 14 + 6));            // 10:1, inside 10:0's data
  Mount();

  LobFetchResult r = Fetch(InRowRoot(kId, {{{10, 0}, 46}, {{10, 1}, 20}}), kLobVarBinary);
  EXPECT_FALSE(r.fetched);
  EXPECT_EQ(r.cyclesCut, 1);
  EXPECT_EQ(Buffer(), Bytes(outer.begin() + 14, outer.end()));
  // Either record alone is a whole value.
  r = Fetch(InRowRoot(kId, {{{10, 1}, 20}}), kLobVarBinary);
  EXPECT_TRUE(r.fetched);
  EXPECT_EQ(Buffer(), Filled(20, 0x40));
  r = Fetch(InRowRoot(kId, {{{10, 1}, 20}, {{10, 0}, 46}}), kLobVarBinary);
  EXPECT_EQ(r.cyclesCut, 1);
  EXPECT_EQ(Buffer(), Filled(20, 0x40));
}

// Slots and records that do not fit are refused before a byte of them is
// used: the fetch fails, nothing is read outside the record.
TEST_F(LobFetchTest, BadSlotsAndBoundsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(PageBuilder&)> build;  // slot 0 is the record fetched
    bool textPointer;                         // else a row-overflow pointer
    std::optional<uint16_t> slotCount = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"slot beyond the slot count", [](PageBuilder& p) { p.AddRawRecord(DataRecord(kId, Filled(20, 1))); }, false, 0},
      {"entry below 96", [](PageBuilder& p) { p.AddRawRecord(DataRecord(kId, Filled(20, 1))); p.SetSlot(0, 40); }, false},
      {"entry inside the slot array", [](PageBuilder& p) { p.AddRawRecord(DataRecord(kId, Filled(20, 1))); p.SetSlot(0, 8190); }, false},
      {"record across the slot array", [](PageBuilder& p) {
         p.AddRawRecord(DataRecord(kId, Filled(20, 1)));
         // 34 bytes from 8160 reach past the slot array at 8190.
         p.SetSlot(0, 8160);
         const Bytes record = DataRecord(kId, Filled(20, 1));
         p.PokeBytes(8160, Bytes(record.begin(), record.begin() + 14));
       }, false},
      {"length 14 or less", [](PageBuilder& p) { p.AddRawRecord(DataRecord(kId, Filled(20, 1))); p.PokeU16(98, 14); }, false},
      {"length 8100 or more", [](PageBuilder& p) { p.AddRawRecord(DataRecord(kId, Filled(20, 1))); p.PokeU16(98, 8100); }, false},
      {"first byte not 8", [](PageBuilder& p) { p.AddRawRecord(DataRecord(kId, Filled(20, 1))); p.PokeU8(96, 0x30); }, false},
      {"another id", [](PageBuilder& p) { p.AddRawRecord(DataRecord({1, 2, 3, 4}, Filled(20, 1))); }, false},
      {"not a data record", [](PageBuilder& p) { p.AddRawRecord(InternalRecord(kId, {})); }, false},
      {"small root count past the record", [](PageBuilder& p) { p.AddRawRecord(SmallRoot(kId, {1})); p.PokeU8(96 + 14, 200); }, true},
      {"root links past the record", [](PageBuilder& p) { p.AddRawRecord(LargeRoot(kId, {{10, 0}}, 0)); p.PokeU16(96 + 16, 600); }, true},
      {"root of no kind walked", [](PageBuilder& p) { p.AddRawRecord(LobRecord(kId, kLobData, Filled(70, 1))); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobFetchTest::TearDown();
    builders_.clear();
    LobFetchTest::SetUp();
    c.build(NewPage(c.textPointer ? 4 : 3, c.slotCount));
    Mount();
    const LobFetchResult r = c.textPointer ? Fetch(TextPointer(kId, 10, 0), kLobImage)
                                           : Fetch(RowOverflow(kId, 10, 0, 20), kLobVarBinary);
    EXPECT_FALSE(r.fetched);
    EXPECT_EQ(r.failure, LobFetchFailure::kBadRoot);
    EXPECT_TRUE(Buffer().empty());
  }
  // A link under an internal node whose count reaches past its record is
  // skipped, the rest of the walk goes on.
  LobFetchTest::TearDown();
  builders_.clear();
  LobFetchTest::SetUp();
  PageBuilder& p = NewPage();
  p.AddRawRecord(DataRecord(kId, Filled(10, 1)));        // 10:0
  p.AddRawRecord(InternalRecord(kId, {{10, 0}}));        // 10:1
  p.PokeU16(p.freeOffset() - 36 + 16, 300);              // its link count
  Mount();
  const LobFetchResult r = Fetch(InRowRoot(kId, {{{10, 1}, 10}, {{10, 0}, 20}}), kLobVarBinary);
  EXPECT_EQ(r.linksSkipped, 1);
  EXPECT_EQ(Buffer(), Filled(10, 1));
}

// Deleted rows: records no slot names any more are found in the free space;
// every fetch starts with an empty visited set, so the same value fetches
// twice; a row-overflow pointer searches with its own id and slot.
TEST_F(LobFetchTest, DeletedRowsSearchTheFreeSpace) {
  PageBuilder& roots = NewPage(4);  // page 10
  PageBuilder& data = NewPage();    // page 11
  const Bytes a = Filled(200, 1), b = Filled(300, 2);
  roots.AddRawRecord(SmallRoot({7, 7, 7, 7}, {1, 2}));               // 10:0 a live value
  roots.AddLooseBytes(Zeros(20));
  roots.AddLooseBytes(LargeRoot(kId, {{11, 0}, {11, 1}}, 0));    // the deleted value's root, no slot
  roots.AddLooseBytes(Zeros(100));  // the free gap after it
  data.AddRawRecord(DataRecord({5, 5, 5, 5}, Zeros(50)));           // 11:0 a live record of another value
  data.AddLooseBytes(Zeros(30));
  data.AddLooseBytes(DataRecord(kId, a));                            // lingering, no slot
  data.AddLooseBytes(DataRecord(kId, b));
  data.AddLooseBytes(Zeros(40));
  // A garbage slot entry nested inside the live record (a 0 length there):
  // the search never moves back into the record over it.
  data.AddSlot(110);
  Mount();

  const std::string pointer = TextPointer(kId, 10, 5);  // slot 5: no such slot
  EXPECT_EQ(Fetch(pointer, kLobImage).failure, LobFetchFailure::kBadRoot) << "live mode reads only slots";
  DeletedMode();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const LobFetchResult r = Fetch(pointer, kLobImage);
    EXPECT_EQ(r.rootCandidates, 1);
    EXPECT_TRUE(r.fetched);
    // Each link's slot names nothing: the first lingering record with the id
    // is taken, then (visited) the next.
    EXPECT_EQ(Buffer(), Join({a, b}));
  }
  EXPECT_NE(r_.TraceText().find("lobid" + std::to_string(int32_t(0x44332211)) + "pageid10offset"),
            std::string::npos);

  // Row overflow in deleted mode: the fragment search with bytes 6-9 as id.
  const LobFetchResult r = Fetch(RowOverflow(kId, 11, 9, 200), kLobVarBinary);
  EXPECT_EQ(r.rootCandidates, 2);
  EXPECT_TRUE(r.fetched);
  EXPECT_EQ(Buffer(), a);
  // No candidate at all.
  EXPECT_EQ(Fetch(TextPointer({1, 1, 1, 1}, 10, 5), kLobImage).failure, LobFetchFailure::kNoCandidate);
}

TEST(LobDisplayTest, FormsAndCap) {
  const TextConverter text(CodePages{"UTF-8", "CP1252"});
  const std::vector<uint8_t> image(20000, 0xAB);
  const std::string hex = LobDisplayText(image, LobDisplayForm::kHex, true, text);
  EXPECT_EQ(hex, "0x" + std::string(2 * 10001, ' ').replace(0, 2 * 10001, [] {
                   std::string s;
                   for (int i = 0; i < 10001; ++i) s += "AB";
                   return s;
                 }()) + "...(remaining bytes10000)");
  EXPECT_EQ(LobDisplayText(image, LobDisplayForm::kHex, false, text).size(), 2u + 40000u);
  // 10000 units exactly: no note; 10001: all shown, the note names 1.
  EXPECT_EQ(LobDisplayText(std::vector<uint8_t>(10000, 'a'), LobDisplayForm::kSingleByte, true, text),
            std::string(10000, 'a'));
  EXPECT_EQ(LobDisplayText(std::vector<uint8_t>(10001, 'a'), LobDisplayForm::kSingleByte, true, text),
            std::string(10001, 'a') + "...(remaining bytes1)");

  struct Case {
    std::vector<uint8_t> bytes;
    LobDisplayForm form;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x1F, 0xFF}, LobDisplayForm::kHex, "0x001FFF"},
      {{}, LobDisplayForm::kHex, "0x"},
      {{'M', 0xFC, 'n'}, LobDisplayForm::kSingleByte, "M\u00FCn"},
      // 7 bytes: 3.5 characters round to 4, the last one's missing byte is 0.
      {{'a', 0, 'b', 0, 'c', 0, 'd'}, LobDisplayForm::kTwoByte, "abcd"},
      // 5 bytes: 2.5 rounds to 2 (halves to even).
      {{'a', 0, 'b', 0, 'c'}, LobDisplayForm::kTwoByte, "ab"},
      {{0xAC, 0x20}, LobDisplayForm::kTwoByte, "\u20AC"},
  };
  for (const Case& c : cases) EXPECT_EQ(LobDisplayText(c.bytes, c.form, true, text), c.shown);
  EXPECT_EQ(LobDisplayFormOf(kLobImage), LobDisplayForm::kHex);
  EXPECT_EQ(LobDisplayFormOf(kLobVarChar), LobDisplayForm::kSingleByte);
  EXPECT_EQ(LobDisplayFormOf(kLobNText), LobDisplayForm::kTwoByte);
}

// `rows --lob`: LOB cells carry their values, a cell that cannot be fetched
// keeps its pointer and is named in the damage report, other cells (also one
// that merely contains the marker) pass as they are.
TEST_F(LobFetchTest, CellsReplacedInRows) {
  NewPage().AddRawRecord(DataRecord(kId, {'h', 0xE9, 'l', 'l', 'o'}));  // 10:0
  Mount();
  ColumnDescriptors columns(4);
  columns[0].xtype = kLobVarChar;
  columns[1].xtype = kLobVarBinary;
  columns[2].xtype = kLobNVarChar;
  columns[3].xtype = kLobVarChar;
  const std::string good = std::string(LobMarker) + RowOverflow(kId, 10, 0, 5);
  const std::string bad = std::string(LobMarker) + RowOverflow(kId, 10, 3, 5);
  testing::CollectingSink collected;
  LobFetchContext context{r_.files, r_.shared, &r_.trace, &damage_};
  LobCellSink sink(collected, context, r_.text);
  sink.AppendGridRow(columns, {good, good, bad, "see " + good});
  ASSERT_EQ(collected.rows.size(), 1u);
  EXPECT_EQ(collected.rows[0], (RowValues{"h\u00E9llo", "0x68E96C6C6F", bad, "see " + good}));
  EXPECT_EQ(sink.fetched(), 2);
  EXPECT_EQ(sink.notFetched(), 1);
  EXPECT_EQ(damage_.Count(DamageReason::kLobNotFetched), 1);
  EXPECT_NE(DamageSummary(damage_).find("1 large value not fetched"), std::string::npos);

  // Rows a receiver will drop (past a row limit) pass as they are, unfetched.
  sink.SetPassWhile([] { return true; });
  sink.AppendGridRow(columns, {good, good, bad, bad});
  ASSERT_EQ(collected.rows.size(), 2u);
  EXPECT_EQ(collected.rows[1], (RowValues{good, good, bad, bad}));
  EXPECT_EQ(sink.fetched() + sink.notFetched(), 3);
  EXPECT_EQ(damage_.Count(DamageReason::kLobNotFetched), 1);
}

// xml and the CLR types keep large values off the row as the max types do:
// their pointers are followed and the values shown as their bytes.
TEST_F(LobFetchTest, XmlAndClrValuesOffTheRowAreTheirBytes) {
  NewPage().AddRawRecord(DataRecord(kId, {'h', 0xE9, 'l', 'l', 'o'}));  // 10:0
  Mount();
  ColumnDescriptors columns(3);
  columns[0].xtype = kTypeXml;
  columns[1].xtype = kTypeClr;
  columns[1].xusertype = kUserTypeGeography;
  columns[2].xtype = kTypeXml;
  const std::string good = std::string(LobMarker) + RowOverflow(kId, 10, 0, 5);
  const std::string textPointer = std::string(LobMarker) + TextPointer(kId, 10, 0);
  testing::CollectingSink collected;
  LobFetchContext context{r_.files, r_.shared, &r_.trace, &damage_};
  LobCellSink sink(collected, context, r_.text);
  sink.AppendGridRow(columns, {good, good, textPointer});
  ASSERT_EQ(collected.rows.size(), 1u);
  // A text pointer is no pointer of an xml value: left as it is.
  EXPECT_EQ(collected.rows[0], (RowValues{"0x68E96C6C6F", "0x68E96C6C6F", textPointer}));
  EXPECT_EQ(sink.fetched(), 2);
  EXPECT_EQ(LobDisplayFormOf(kTypeXml), LobDisplayForm::kHex);
  EXPECT_EQ(LobDisplayFormOf(kTypeClr), LobDisplayForm::kHex);
  // Types whose values always lie in the row have no pointers to follow.
  EXPECT_FALSE(IsMaxType(kTypeSqlVariant));
  EXPECT_FALSE(IsTextPointerType(kTypeChar));
  EXPECT_EQ(LobDisplayFormOf(kTypeChar), LobDisplayForm::kHex);
}

}  // namespace
}  // namespace kelvaro
