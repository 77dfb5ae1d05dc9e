// The decoders of SQL Server 2000's schema fields on their own bytes: the
// key entries of sysindexes.keys (entries copied from catalog-2000), the
// column lists of sysreferences, the chunks of a syscomments text and the
// identity value shared with the later idtval. Damaged input is refused,
// never read past.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codepage.h"
#include "schema/catalog_2000_layouts.h"
#include "schema/schema_fields.h"
#include "schema/system_table_rows.h"

namespace kelvaro {
namespace {

// The primary key of dtproperties (id, then property) and the statistics
// _WA_Sys_name of Reviewer (name, then the clustered key as row locator).
const char* const kPrimaryKeyOfTwo =
    "0x3801380004000A00000000000000000001000100000001000400010000000000"
    "A703A7004000000008D00034000000000300FFFF00000000FFFFFFFF00000000";
const char* const kStatisticsWithLocator =
    "0xA703A7008000000008D00034000000000200FFFF00000000FFFFFFFF00000000"
    "7F017F0008001300000000000000000001000100000000000400010000000100";

// Column ids come from the entries in key order, and only the statistics key's second entry
// carries the locator mark, so the mark belongs to each entry rather than to the whole key.
TEST(IndexKeyEntries2000Test, ReadsEachEntrysColumnAndLocatorMark) {
  const auto key = IndexKeyEntries2000(HexValueBytes(kPrimaryKeyOfTwo), 2);
  ASSERT_TRUE(key.has_value());
  ASSERT_EQ(key->size(), 2u);
  EXPECT_EQ((*key)[0].columnId, 1);
  EXPECT_EQ((*key)[1].columnId, 3);
  EXPECT_FALSE((*key)[0].rowLocator);
  EXPECT_FALSE((*key)[1].rowLocator);

  const auto statistics = IndexKeyEntries2000(HexValueBytes(kStatisticsWithLocator), 2);
  ASSERT_TRUE(statistics.has_value());
  EXPECT_EQ((*statistics)[0].columnId, 2);
  EXPECT_FALSE((*statistics)[0].rowLocator);
  EXPECT_EQ((*statistics)[1].columnId, 1);
  EXPECT_TRUE((*statistics)[1].rowLocator);
}

TEST(IndexKeyEntries2000Test, RefusesCountsTheBytesDoNotHold) {
  const std::vector<uint8_t> two = HexValueBytes(kPrimaryKeyOfTwo);
  struct Case {
    size_t bytes;
    int64_t count;
  };
  // The cases are a count above the entries present, zero, negative, one byte short of two
  // entries, no bytes at all, and a count far past the bytes; each must be refused rather than
  // read past the buffer.
  for (const Case& c : {Case{two.size(), 3}, Case{two.size(), 0}, Case{two.size(), -1}, Case{63, 2}, Case{0, 1},
                        Case{two.size(), 35}}) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, count " + std::to_string(c.count));
    EXPECT_FALSE(IndexKeyEntries2000(std::vector<uint8_t>(two.begin(), two.begin() + long(c.bytes)), c.count));
  }
  // The first 32 bytes with a count of 1 are accepted, so the refusals above come from the count
  // and the length, not from the entry contents.
  EXPECT_TRUE(IndexKeyEntries2000(std::vector<uint8_t>(two.begin(), two.begin() + 32), 1));
}

TEST(ReferenceColumns2000Test, ReadsTwoByteIdsAndRefusesWhatDoesNotFit) {
  // A zeroed 32-byte buffer; bytes 0-1 hold the first id and bytes 2-3 the second, low byte first,
  // so 1 and 1 give 1 + 256.
  std::vector<uint8_t> keys(32, 0);
  keys[0] = 2;
  keys[2] = 1;
  keys[3] = 1;  // 257
  EXPECT_EQ(ReferenceColumns2000(keys, 2), (std::vector<int32_t>{2, 257}));
  EXPECT_FALSE(ReferenceColumns2000(keys, 3)) << "a third id of 0";
  EXPECT_FALSE(ReferenceColumns2000(keys, 0));
  // Seventeen two-byte ids would need 34 bytes, more than the 32 given.
  EXPECT_FALSE(ReferenceColumns2000(keys, 17));
  // Three bytes cannot hold two two-byte ids.
  EXPECT_FALSE(ReferenceColumns2000(std::vector<uint8_t>(keys.begin(), keys.begin() + 3), 2));
  // With the high byte at 0x80 the first id is below zero, and such an id is refused.
  keys[1] = 0x80;  // negative
  EXPECT_FALSE(ReferenceColumns2000(keys, 1));
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Widens ASCII to UTF-16LE by following each byte with a zero, so "(0)" becomes six bytes.
std::vector<uint8_t> Utf16(const std::string& ascii) {
  std::vector<uint8_t> out;
  for (char c : ascii) {
    out.push_back(uint8_t(c));
    out.push_back(0);
  }
  return out;
}

// The data code page 1252 is what decodes the 8-bit (status 2) chunks below.
class CommentText2000Test : public ::testing::Test {
 protected:
  static CodePages Pages() {
    CodePages pages;
    pages.system = "UTF-8";
    pages.data = "CP1252";
    return pages;
  }
  TextConverter converter_{Pages()};
};

TEST_F(CommentText2000Test, JoinsChunksInColidOrderAndDecodesByStatus) {
  // 8-bit (status 2), given out of order.
  const CommentText2000 eight =
      JoinCommentText2000({{2, 2, Bytes("world")}, {1, 2, Bytes("hello ")}}, converter_);
  EXPECT_EQ(eight.state, DefinitionState::kText);
  EXPECT_EQ(eight.text, "hello world");
  // UTF-16 (status 0), the second chunk starting inside a character.
  std::vector<uint8_t> all = Utf16("(0)");
  // Cutting the six bytes at 3 splits the middle character's byte pair, so the chunks must be
  // joined before they are decoded.
  const CommentText2000 wide = JoinCommentText2000(
      {{1, 0, std::vector<uint8_t>(all.begin(), all.begin() + 3)}, {2, 0, std::vector<uint8_t>(all.begin() + 3, all.end())}},
      converter_);
  EXPECT_EQ(wide.state, DefinitionState::kText);
  EXPECT_EQ(wide.text, "(0)");
  // 0xE9 is "é" in code page 1252.
  EXPECT_EQ(JoinCommentText2000({{1, 2, {0xE9}}}, converter_).text, "\xC3\xA9");
}

// Colids must run from 1 with no gap or repeat: an empty list, a gap at 2, a start at 2 and colid
// 1 twice all give kMissing.
TEST_F(CommentText2000Test, AGapOrNoChunkIsMissingAndStatusBit0Encrypted) {
  EXPECT_EQ(JoinCommentText2000({}, converter_).state, DefinitionState::kMissing);
  EXPECT_EQ(JoinCommentText2000({{1, 2, Bytes("a")}, {3, 2, Bytes("c")}}, converter_).state, DefinitionState::kMissing);
  EXPECT_EQ(JoinCommentText2000({{2, 2, Bytes("b")}}, converter_).state, DefinitionState::kMissing);
  EXPECT_EQ(JoinCommentText2000({{1, 2, Bytes("a")}, {1, 2, Bytes("a")}}, converter_).state, DefinitionState::kMissing);
  // Status 3 has bit 0 set, so the text is marked encrypted and left empty rather than decoded.
  const CommentText2000 encrypted = JoinCommentText2000({{1, 3, Bytes("\x01\x02")}}, converter_);
  EXPECT_EQ(encrypted.state, DefinitionState::kEncrypted);
  EXPECT_EQ(encrypted.text, "");
}

TEST(DecodeIdentityValueTest, ReadsSeedAndIncrementOfEachWidth) {
  struct Case {
    const char* hex;
    const char* seed;
    const char* increment;
  };
  const Case cases[] = {
      {"0x01000000010000000100000003", "1", "1"},  // dtproperties.id of catalog-2000
      {"0x452B00000100000001000000" "82", "1", "1"},
      {"0x0000F6FFFBFF00", "-10", "-5"},  // smallint
      {"0x00FF0200", "255", "2"},         // tinyint has no sign
      {"0x0000000000000000E8030000000000000A0000000000000001", "1000", "10"},
  };
  // Each case uses a different value width; seed and increment come back as decimal text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const auto numbers = DecodeIdentityValue(HexValueBytes(c.hex));
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers->seed, c.seed);
    EXPECT_EQ(numbers->increment, c.increment);
  }
  // Empty input, a bare prefix, a single byte, and the first valid value one byte short or one
  // byte long are all refused.
  for (const char* bad : {"", "0x", "0x01", "0x010000000100000001000000", "0x0100000001000000010000000300"}) {
    EXPECT_FALSE(DecodeIdentityValue(HexValueBytes(bad))) << bad;
  }
}

}  // namespace
}  // namespace kelvaro
