// Damaged copies of real logs: each bent header field or block is told as
// log damage, the VLFs and blocks that hold are still listed, and nothing
// that fails is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/damage_report.h"
#include "logview/log_scan.h"
#include "logview/log_source.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

std::vector<uint8_t> Bytes(const std::string& path) {
  const std::vector<char> raw = testing::ReadAll(path);
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
  std::memcpy(&bytes[at], &value, sizeof(T));
}

struct Listing {
  std::vector<int32_t> sequences;  // of the VLFs listed, in sorted order
  size_t blocks = 0;
};

Listing ListOf(const LogScanResult& result) {
  Listing listing;
  for (const VlfEntry& vlf : result.vlfs) listing.sequences.push_back(vlf.sequence);
  listing.blocks = result.blocks.size();
  return listing;
}

// northwind-2008r2's log: 13 VLFs in file order at these starts (sequences
// 48, 47, 46, 45, 49, 50, 38 .. 44), the first four of 253952 or 278528
// bytes, the rest of 262144 or 327680.
constexpr size_t kSecond = 262144;    // sequence 47, parity 0x80, 253952 bytes
constexpr size_t kFifth = 1048576;    // sequence 49, parity 0x40, 262144 bytes
constexpr size_t kSixth = 1310720;    // sequence 50
constexpr size_t kSeventh = 1572864;  // sequence 38

struct Bend {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> bend;
  LogDamage kind;
  int64_t offset;             // of the first fault told
  std::vector<int32_t> gone;  // sequences no longer listed
  bool chainBroken;
};

TEST(LogDamageFixtures, EachBentFieldIsToldAndOnlyWhatHoldsIsListed) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008r2/NORTHWND.LDF");
  const std::vector<uint8_t> sound = Bytes(path);
  ASSERT_EQ(sound.size(), 3538944u);
  const LogScanResult whole = ScanLog(LogBytes(sound));
  ASSERT_FALSE(whole.chainBroken);
  ASSERT_EQ(whole.vlfs.size(), 13u);
  const Bend bends[] = {
      {"mark of the second header", [](auto& b) { b[kSecond] = 0xAA; }, LogDamage::kVlfHeader, kSecond, {47}, true},
      {"start of the second header", [](auto& b) { b[kSecond + 25] ^= 0x01; }, LogDamage::kVlfHeader, kSecond, {47},
       true},
      {"size past the end of the file", [](auto& b) { Put<uint64_t>(b, kSecond + 16, uint64_t(1) << 40); },
       LogDamage::kVlfHeader, kSecond, {47}, true},
      {"size not in pages", [](auto& b) { b[kSecond + 16] ^= 0x01; }, LogDamage::kVlfHeader, kSecond, {47}, true},
      // 262144 + 524288: the end lands on the header two VLFs on, exactly.
      {"size running over two headers", [](auto& b) { b[kFifth + 18] ^= 0x08; }, LogDamage::kVlfHeader, kFifth,
       {49}, true},
      {"size leading to no header", [](auto& b) { b[kFifth + 18] ^= 0x06; }, LogDamage::kVlfHeader, kFifth, {49},
       true},
      {"parity unknown", [](auto& b) { b[kSecond + 1] = 0xC0; }, LogDamage::kVlfHeader, kSecond, {47}, true},
      {"parity against the use count", [](auto& b) { b[kSecond + 1] = 0x40; }, LogDamage::kVlfHeader, kSecond, {47},
       true},
      {"use count past the sequence", [](auto& b) { b[kSecond + 14] = 0x01; }, LogDamage::kVlfHeader, kSecond,
       {47}, true},
      {"sequence not its blocks'", [](auto& b) { b[kSixth + 5] ^= 0x01; }, LogDamage::kVlfHeader, kSixth, {50},
       true},
      {"first block's place", [](auto& b) { b[kSeventh + 8192 + 16] ^= 0x04; }, LogDamage::kLogBlock,
       kSeventh + 8192, {}, false},
      {"first block's sequence", [](auto& b) { b[kSeventh + 8192 + 12] ^= 0x01; }, LogDamage::kLogBlock,
       kSeventh + 8192, {}, false},
      {"first block's length past 60 KiB", [](auto& b) { Put<uint16_t>(b, kSeventh + 8192 + 6, 0xF200); },
       LogDamage::kLogBlock, kSeventh + 8192, {}, false},
      {"first block's flag byte", [](auto& b) { b[kSeventh + 8192] = 0; }, LogDamage::kLogBlocksMissing,
       kSeventh + 8192, {}, false},
  };
  for (const Bend& c : bends) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = sound;
    c.bend(bytes);
    const LogScanResult result = ScanLog(LogBytes(bytes));
    ASSERT_EQ(result.status, LogScanStatus::kComplete);
    EXPECT_EQ(result.chainBroken, c.chainBroken);
    ASSERT_FALSE(result.faults.empty());
    EXPECT_EQ(result.faults[0].kind, c.kind) << LogDamageText(result.faults[0]);
    EXPECT_EQ(result.faults[0].offset, c.offset) << LogDamageText(result.faults[0]);
    // Every VLF but the bent one is listed as it was, with its blocks.
    std::vector<int32_t> expected;
    for (const VlfEntry& vlf : whole.vlfs) {
      bool gone = false;
      for (int32_t g : c.gone) gone = gone || g == vlf.sequence;
      if (!gone) expected.push_back(vlf.sequence);
    }
    EXPECT_EQ(ListOf(result).sequences, expected);
    for (const VlfEntry& vlf : result.vlfs) {
      for (const VlfEntry& before : whole.vlfs) {
        if (before.start != vlf.start) continue;
        EXPECT_EQ(vlf.size, before.size);
        EXPECT_EQ(vlf.sequence, before.sequence);
        // A bent block is the one block fewer of its VLF.
        EXPECT_LE(before.blocks - vlf.blocks, vlf.start == kSeventh ? 1 : 0) << vlf.start;
      }
    }
  }
}

TEST(LogDamageFixtures, ACutLogListsTheVlfsBeforeTheCutAndTellsTheRest) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2008/pubs_log.ldf");
  std::vector<uint8_t> bytes = Bytes(path);
  bytes.resize(400000);  // inside the second VLF (262144 .. 516096)
  const LogScanResult result = ScanLog(LogBytes(bytes));
  EXPECT_TRUE(result.chainBroken);
  ASSERT_EQ(result.vlfs.size(), 1u);
  EXPECT_EQ(result.vlfs[0].sequence, 27);
  EXPECT_EQ(result.blocks.size(), 21u);
  ASSERT_EQ(result.faults.size(), 2u);
  EXPECT_EQ(LogDamageText(result.faults[0]),
            "offset 262144: VLF header that fails its checks: size 253952 reaches past the end of the file");
  EXPECT_EQ(result.faults[1].kind, LogDamage::kVlfChain);
  DamageReport report;
  TellLogDamage(result, report);
  EXPECT_EQ(DamageSummary(report), "transaction log: 1 VLF header that fails its checks, 1 break in the VLF chain");
}

TEST(LogDamageFixtures, ADataFileIsNoLogAndADamagedFirstHeaderIsALog) {
  KELVARO_REQUIRE_FIXTURE(mdf, "pubs-2008/pubs.mdf");
  KELVARO_REQUIRE_FIXTURE(ldf, "pubs-2008/pubs_log.ldf");
  EXPECT_EQ(ScanLog(LogBytes(Bytes(mdf))).status, LogScanStatus::kNotALog);
  std::vector<uint8_t> bytes = Bytes(ldf);
  bytes[8192] = 0;  // the mark of the first header; its start still says 8192
  const LogScanResult result = ScanLog(LogBytes(bytes));
  EXPECT_EQ(result.status, LogScanStatus::kComplete);
  EXPECT_TRUE(result.chainBroken);
  ASSERT_EQ(result.vlfs.size(), 1u);
  EXPECT_EQ(result.vlfs[0].start, 262144u);
}

}  // namespace
}  // namespace kelvaro
