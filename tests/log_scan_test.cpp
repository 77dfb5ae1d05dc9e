// The log file scan: the VLF chain and the block search, on every real log
// of the fixtures and on logs built in memory (loops, limits, cut files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "logview/log_scan.h"
#include "logview/log_source.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

// A log built in memory: the first page, then VLFs whose headers chain by
// start + size.
class LogBuilder {
 public:
  explicit LogBuilder(size_t size) : bytes(size, 0) {}

  // Writes a VLF header at `at` (byte 0 the mark), with the use count its
  // parity goes with (1 for 0x40, 2 for 0x80, 0 unused).
  void Header(size_t at, int32_t sequence, uint8_t parity, uint64_t start, uint64_t size) {
    bytes[at] = kVlfHeaderMark;
    bytes[at + 1] = parity;
    std::memcpy(&bytes[at + 4], &sequence, 4);
    const uint32_t uses = parity == 0x40 ? 1 : parity == 0x80 ? 2 : 0;
    std::memcpy(&bytes[at + 12], &uses, 4);
    std::memcpy(&bytes[at + 16], &size, 8);
    std::memcpy(&bytes[at + 24], &start, 8);
  }
  // A VLF whose header lies at its start.
  void Vlf(uint64_t start, uint64_t size, int32_t sequence, uint8_t parity) {
    Header(size_t(start), sequence, parity, start, size);
  }
  // A block at `at` of the VLF starting at `vlfStart` (its place written).
  void Block(size_t at, uint8_t flag, uint16_t length, int32_t sequence, size_t vlfStart) {
    bytes[at] = flag;
    bytes[at + 6] = uint8_t(length & 0xFF);
    bytes[at + 7] = uint8_t(length >> 8);
    std::memcpy(&bytes[at + 12], &sequence, 4);
    const uint32_t place = uint32_t((at - vlfStart) / 512);
    std::memcpy(&bytes[at + 16], &place, 4);
    for (int i = 20; i < 23; ++i) bytes[at + size_t(i)] = uint8_t(0xC0 + i);
  }
  LogScanResult Scan() const { return ScanLog(LogBytes(bytes)); }

  std::vector<uint8_t> bytes;
};

constexpr uint64_t kVlf = 64 * 1024;

struct RealLog {
  const char* path;
  size_t vlfs;
  int64_t blocks;
  int64_t current;
};

// Counted from the files with a separate reading of the layout.
const RealLog kRealLogs[] = {
    {"aspnetdb-2005/aspnetdb_log.ldf", 2, 122, 122},
    {"aspnetdb-2008-series/aspnetdb_log.v5-2010-01-24-d9dad26.ldf", 4, 411, 411},
    {"awlt-logs/AdventureWorks Lite_log.ldf", 2, 15, 15},
    {"awlt-logs/AdventureWorksLT2008R2_Log.ldf", 4, 699, 699},
    {"catalog-2000/catalog_Log.LDF", 4, 55, 52},
    {"catalog-2008/catalog_Log.LDF", 4, 24, 21},
    {"mmabooks-2016/MMABooks_log.ldf", 4, 181, 181},
    {"northwind-2005/NORTHWND_log.ldf", 14, 255, 255},
    {"northwind-2008-a/northwnd.ldf", 4, 471, 471},
    {"northwind-2008-a/northwnd_log.ldf", 2, 48, 48},
    {"northwind-2008-b/NORTHWND.LDF", 4, 799, 772},
    {"northwind-2008-b/NORTHWND_log.ldf", 12, 283, 283},
    {"northwind-2008r2/NORTHWND.LDF", 13, 5655, 5655},
    {"pubs-2005-a/pubs_log.ldf", 14, 753, 753},
    {"pubs-2005-b/PUBS_log.ldf", 2, 91, 91},
    {"pubs-2008/pubs_log.ldf", 2, 21, 21},
    {"renthouse-2005-series/RentHouse1_Log.v01-2015-05-06-1e365dc.LDF", 2, 499, 499},
    {"renthouse-2005-series/RentHouse1_Log.v03-2015-05-07-4b1702c.LDF", 2, 627, 627},
    {"renthouse-2005-series/RentHouse1_Log.v07-2015-05-11-6d774f1.LDF", 2, 875, 875},
    {"renthouse-2005-series/RentHouse1_Log.v11-2015-05-18-86325c1.LDF", 2, 581, 581},
};

TEST(LogScanFixtures, EveryRealLogYieldsItsVlfsAndBlocks) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  for (const RealLog& expected : kRealLogs) {
    SCOPED_TRACE(expected.path);
    const std::string path = testing::FixturePath(expected.path);
    ASSERT_FALSE(path.empty()) << "missing from the fixtures";
    LogFile file;
    ASSERT_TRUE(file.Open(path));
    const LogScanResult result = ScanLog(file);
    ASSERT_EQ(result.status, LogScanStatus::kComplete);
    EXPECT_FALSE(result.blockLimit);
    EXPECT_FALSE(result.chainBroken);
    EXPECT_TRUE(result.faults.empty()) << LogDamageText(result.faults.front());
    ASSERT_EQ(result.vlfs.size(), expected.vlfs);
    EXPECT_EQ(int64_t(result.blocks.size()), expected.blocks);
    // The chain starts at 8192 and every VLF lies inside the file.
    bool first = false;
    int64_t blocks = 0;
    int64_t current = 0;
    for (size_t i = 0; i < result.vlfs.size(); ++i) {
      const VlfEntry& vlf = result.vlfs[i];
      // Sorted; the sequences of VLFs in use differ, unused ones all read 0.
      if (i > 0 && vlf.sequence != 0) {
        EXPECT_LT(result.vlfs[i - 1].sequence, vlf.sequence);
      }
      first = first || vlf.headerOffset == kFirstVlfHeaderOffset;
      EXPECT_LE(vlf.start + vlf.size, uint64_t(result.fileSize));
      blocks += vlf.blocks;
      current += vlf.currentBlocks;
    }
    EXPECT_TRUE(first);
    EXPECT_EQ(blocks, expected.blocks);
    EXPECT_EQ(current, expected.current);
    // Every block lies in a searched VLF on a 512-byte step; a current block
    // carries its VLF's sequence number at block bytes 12-15 (of which
    // headerBytes, bytes 13-22, keep the upper three).
    const std::vector<char> bytes = testing::ReadAll(path);
    size_t b = 0;
    for (const VlfEntry& vlf : result.vlfs) {
      for (int32_t k = 0; k < vlf.blocks; ++k, ++b) {
        ASSERT_LT(b, result.blocks.size());
        const LogBlockEntry& block = result.blocks[b];
        EXPECT_GE(block.position, vlf.start + 8192);
        EXPECT_LT(block.position, vlf.start + vlf.size);
        EXPECT_EQ((block.position - vlf.start) % 512, 0u);
        EXPECT_EQ(std::memcmp(block.headerBytes.data(), bytes.data() + block.position + 13, 10), 0);
        const uint16_t length = testing::U16At(bytes, block.position + 6);
        EXPECT_TRUE(length > 0 && length % 512 == 0) << length;
        if (block.current == 1) {
          int32_t sequence = 0;
          std::memcpy(&sequence, bytes.data() + block.position + 12, 4);
          EXPECT_EQ(sequence, vlf.sequence) << "block at " << block.position;
        }
      }
    }
    EXPECT_EQ(b, result.blocks.size());
  }
}

TEST(LogScanFixtures, SqlServer2000LogShowsStaleBlocksOfAReusedVlf) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Log.LDF");
  LogFile file;
  ASSERT_TRUE(file.Open(path));
  const LogScanResult result = ScanLog(file);
  ASSERT_EQ(result.vlfs.size(), 4u);
  // The first VLF's header sits at its own start, 8192.
  int first = 0;
  for (const VlfEntry& vlf : result.vlfs) {
    if (vlf.headerOffset == 8192) {
      ++first;
      EXPECT_EQ(vlf.start, 8192u);
    }
  }
  EXPECT_EQ(first, 1);
  int64_t stale = 0;
  for (const LogBlockEntry& block : result.blocks) stale += block.current == 0 ? 1 : 0;
  EXPECT_EQ(stale, 3);
}

TEST(LogScan, SortsBySequenceAndSearchesOnlyVlfsInUse) {
  LogBuilder log(8192 + 4 * kVlf);
  const uint64_t a = 8192, b = a + kVlf, c = b + kVlf, d = c + kVlf;
  log.Vlf(a, kVlf, 30, 0x40);
  log.Vlf(b, kVlf, 10, 0x80);
  log.Vlf(c, kVlf, 0, 0x00);   // never used: not searched
  log.Vlf(d, kVlf, 20, 0x40);
  log.Block(size_t(a + 8192), 0x50, 512, 30, size_t(a));
  log.Block(size_t(b + 8192), 0x90, 512, 10, size_t(b));
  log.Block(size_t(b + 8704), 0x50, 512, 9, size_t(b));  // stale: an earlier use's parity and sequence
  log.Block(size_t(c + 8192), 0x50, 512, 1, size_t(c));
  log.Block(size_t(d + 8192), 0x50, 512, 20, size_t(d));
  const LogScanResult result = log.Scan();
  ASSERT_EQ(result.status, LogScanStatus::kComplete);
  EXPECT_FALSE(result.chainBroken);
  EXPECT_TRUE(result.faults.empty());
  ASSERT_EQ(result.vlfs.size(), 4u);
  const int32_t order[] = {0, 10, 20, 30};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(result.vlfs[i].sequence, order[i]);
  EXPECT_EQ(result.vlfs[0].blocks, 0);
  EXPECT_EQ(result.vlfs[1].blocks, 2);
  EXPECT_EQ(result.vlfs[1].currentBlocks, 1);
  EXPECT_EQ(result.vlfs[3].currentBlocks, 1);
  ASSERT_EQ(result.blocks.size(), 4u);
  EXPECT_EQ(result.blocks[0].position, b + 8192);  // the blocks follow the sorted order
  EXPECT_EQ(result.blocks[1].current, 0);
  EXPECT_EQ(result.blocks[2].position, d + 8192);
  EXPECT_EQ(result.blocks[3].position, a + 8192);
}

TEST(LogScan, BlockSearchStepsAndLengths) {
  const uint64_t vlfSize = 2 * kVlf;
  LogBuilder log(8192 + vlfSize);
  const size_t s = 8192;
  log.Vlf(s, vlfSize, 5, 0x40);
  size_t q = s + 8192;
  log.Block(q, 0x58, 1024, 5, s);         // current, next search 1024 later
  log.Block(q + 512, 0x90, 512, 4, s);    // inside the block above: never seen
  log.Block(q + 1024, 0x90, 512, 4, s);   // other parity: stale
  log.Block(q + 1536, 0x50, 700, 5, s);   // 700 is no block length: step 512
  log.Block(q + 2048, 0x98, 0, 4, s);     // nor is 0
  log.Block(q + 2560, 0x51, 512, 5, s);   // no block flag
  log.Block(q + 3072, 0x50, 0xF000, 5, s);  // the high byte counts (block bytes 6 and 7)
  const LogScanResult result = log.Scan();
  EXPECT_TRUE(result.faults.empty());
  ASSERT_EQ(result.blocks.size(), 3u);
  EXPECT_EQ(result.blocks[0].position, q);
  EXPECT_EQ(result.blocks[0].current, 1);
  EXPECT_EQ(result.blocks[1].position, q + 1024);
  EXPECT_EQ(result.blocks[1].current, 0);
  EXPECT_EQ(result.blocks[2].position, q + 3072);
  EXPECT_EQ(result.blocks[0].headerBytes[0], 0);     // block byte 13: the sequence's second byte
  EXPECT_EQ(result.blocks[0].headerBytes[3], 16);    // block byte 16: the place, 8192 / 512
  EXPECT_EQ(result.blocks[0].headerBytes[7], 0xC0 + 20);  // block byte 20
  EXPECT_EQ(result.blocks[0].headerBytes[9], 0xC0 + 22);  // block byte 22
}

TEST(LogScan, ABrokenChainIsToldAndListsWhatHolds) {
  struct Case {
    const char* what;
    uint64_t secondStart;
    uint64_t secondSize;
    std::vector<int32_t> listed;  // sequences of the VLFs listed
  };
  // Three VLFs at 8192, 8192 + kVlf and 8192 + 2 kVlf; the second header is
  // bent. Its fault is told, the walk finds the third again, and the chain
  // is marked broken.
  const uint64_t second = 8192 + kVlf;
  const Case cases[] = {
      {"size 0", second, 0, {1, 3}},
      {"start pointing back at the first", 8192, kVlf, {1, 3}},
      {"start past 64 bits with the size", UINT64_MAX - 10, kVlf, {1, 3}},
      {"size past the end of the file", second, 3 * kVlf, {1, 3}},
      {"size running over the third header", second, 2 * kVlf, {1, 3}},
      {"size leading to no header", second, kVlf - 8192, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogBuilder log(8192 + 3 * kVlf);
    log.Vlf(8192, kVlf, 1, 0x40);
    log.Header(size_t(second), 2, 0x40, c.secondStart, c.secondSize);
    log.Vlf(8192 + 2 * kVlf, kVlf, 3, 0x40);
    const LogScanResult result = log.Scan();
    EXPECT_EQ(result.status, LogScanStatus::kComplete);
    EXPECT_TRUE(result.chainBroken);
    std::vector<int32_t> listed;
    for (const VlfEntry& vlf : result.vlfs) listed.push_back(vlf.sequence);
    EXPECT_EQ(listed, c.listed);
    ASSERT_FALSE(result.faults.empty());
    EXPECT_EQ(result.faults[0].kind, LogDamage::kVlfHeader);
    EXPECT_EQ(result.faults[0].offset, int64_t(second));
  }
}

// A log of `count` VLFs of two pages each, built as it is read (the bytes of
// every header at its offset, zeros elsewhere), so that a chain of more than
// ten thousand needs no memory of its size.
class RepeatedVlfs final : public LogSource {
 public:
  explicit RepeatedVlfs(size_t count) : count_(count) {}
  int64_t SizeBytes() const override { return int64_t(8192 + count_ * kSize); }
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) const override {
    if (offset < 0 || offset >= SizeBytes()) return 0;
    const size_t n = size_t(std::min<int64_t>(int64_t(length), SizeBytes() - offset));
    for (size_t i = 0; i < n; ++i) buffer[i] = ByteAt(uint64_t(offset) + i);
    return n;
  }

 private:
  static constexpr uint64_t kSize = 16384;
  uint8_t ByteAt(uint64_t at) const {
    if (at < 8192) return 0;
    const uint64_t start = 8192 + (at - 8192) / kSize * kSize;
    const uint64_t k = at - start;
    if (k >= 32) return 0;
    uint8_t header[32] = {kVlfHeaderMark, 0x40};
    const int32_t sequence = int32_t((start - 8192) / kSize + 1);
    const uint32_t uses = 1;
    std::memcpy(header + 4, &sequence, 4);
    std::memcpy(header + 12, &uses, 4);
    std::memcpy(header + 16, &kSize, 8);
    std::memcpy(header + 24, &start, 8);
    return header[k];
  }
  size_t count_;
};

TEST(LogScan, StopsAtTenThousandVlfs) {
  const LogScanResult limited = ScanLog(RepeatedVlfs(kMaxVlfs + 1));
  EXPECT_EQ(limited.status, LogScanStatus::kVlfLimit);
  EXPECT_EQ(limited.vlfs.size(), kMaxVlfs);
  // One fewer fits.
  const LogScanResult full = ScanLog(RepeatedVlfs(kMaxVlfs));
  EXPECT_EQ(full.status, LogScanStatus::kComplete);
  EXPECT_FALSE(full.chainBroken);
  EXPECT_EQ(full.vlfs.size(), kMaxVlfs);
}

TEST(LogScan, AVlfPastTheEndOfACutFileIsToldNotListed) {
  // A VLF that claims more than the file holds: not listed, the chain broken.
  LogBuilder log(8192 + kVlf + 8192 + 1024 + 20);
  log.Vlf(8192, kVlf, 6, 0x40);
  log.Header(8192 + kVlf, 7, 0x80, 8192 + kVlf, kVlf);
  log.Block(8192 + kVlf + 8192, 0x90, 512, 7, 8192 + kVlf);
  const LogScanResult result = log.Scan();
  EXPECT_EQ(result.status, LogScanStatus::kComplete);
  EXPECT_TRUE(result.chainBroken);
  ASSERT_EQ(result.vlfs.size(), 1u);
  EXPECT_EQ(result.vlfs[0].sequence, 6);
  EXPECT_TRUE(result.blocks.empty());
  ASSERT_EQ(result.faults.size(), 2u);
  EXPECT_EQ(result.faults[0].detail, "size 65536 reaches past the end of the file");
  EXPECT_EQ(result.faults[1].kind, LogDamage::kVlfChain);
}

TEST(LogScanFixtures, TruncatedCopiesOfARealLog) {
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008r2/NORTHWND.LDF");
  std::vector<char> whole = testing::ReadAll(path);
  ASSERT_FALSE(whole.empty());
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / "kelvaro_log_scan_cut.ldf";
  int64_t previous = -1;
  // Cuts from the end back towards the first VLF: fewer blocks each time, never a crash.
  for (size_t cut : {whole.size(), whole.size() - 100, whole.size() / 2 + 7, size_t(300000), size_t(8192 + 511)}) {
    SCOPED_TRACE(cut);
    std::vector<char> part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    testing::WriteAll(copy.string(), part);
    LogFile file;
    ASSERT_TRUE(file.Open(copy.string()));
    const LogScanResult result = ScanLog(file);
    if (cut < 8192 + 512) {
      EXPECT_EQ(result.status, LogScanStatus::kNotALog);
      continue;
    }
    for (const LogBlockEntry& block : result.blocks) EXPECT_LE(block.position + 25, cut);
    for (const VlfEntry& vlf : result.vlfs) EXPECT_LE(vlf.start + vlf.size, cut);
    EXPECT_EQ(result.chainBroken, cut != whole.size());
    if (previous >= 0) {
      EXPECT_LE(int64_t(result.blocks.size()), previous);
    }
    previous = int64_t(result.blocks.size());
  }
  std::filesystem::remove(copy);
}

}  // namespace
}  // namespace kelvaro
