// The log file scan: the VLF chain and the block search, on every real log
// of the fixtures and on logs built in memory (loops, limits, cut files).
#include <gtest/gtest.h>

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

  // Writes a VLF header at `at` (byte 0 the mark).
  void Header(size_t at, int32_t sequence, uint8_t parity, uint64_t start, uint64_t size) {
    bytes[at] = kVlfHeaderMark;
    bytes[at + 1] = parity;
    std::memcpy(&bytes[at + 4], &sequence, 4);
    std::memcpy(&bytes[at + 16], &size, 8);
    std::memcpy(&bytes[at + 24], &start, 8);
  }
  // A VLF whose header lies at its start.
  void Vlf(uint64_t start, uint64_t size, int32_t sequence, uint8_t parity) {
    Header(size_t(start), sequence, parity, start, size);
  }
  void Block(size_t at, uint8_t flag, uint16_t length, int32_t sequence) {
    bytes[at] = flag;
    bytes[at + 6] = uint8_t(length & 0xFF);
    bytes[at + 7] = uint8_t(length >> 8);
    std::memcpy(&bytes[at + 12], &sequence, 4);
    for (int i = 16; i < 23; ++i) bytes[at + size_t(i)] = uint8_t(0xC0 + i);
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
  log.Vlf(c, kVlf, 0, 0x40);   // sequence 0: not searched
  log.Vlf(d, kVlf, 20, 0x00);  // unused parity: not searched
  for (uint64_t s : {a, b, c, d}) log.Block(size_t(s + 8192), 0x50, 512, 1);
  const LogScanResult result = log.Scan();
  ASSERT_EQ(result.status, LogScanStatus::kComplete);
  ASSERT_EQ(result.vlfs.size(), 4u);
  const int32_t order[] = {0, 10, 20, 30};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(result.vlfs[i].sequence, order[i]);
  EXPECT_EQ(result.vlfs[0].blocks, 0);
  EXPECT_EQ(result.vlfs[2].blocks, 0);
  EXPECT_EQ(result.vlfs[1].blocks, 1);  // sequence 10, parity 0x80: the 0x50 block is stale
  EXPECT_EQ(result.vlfs[1].currentBlocks, 0);
  EXPECT_EQ(result.vlfs[3].currentBlocks, 1);
  ASSERT_EQ(result.blocks.size(), 2u);
  EXPECT_EQ(result.blocks[0].position, b + 8192);  // the blocks follow the sorted order
  EXPECT_EQ(result.blocks[1].position, a + 8192);
}

TEST(LogScan, BlockSearchStepsAndLengths) {
  LogBuilder log(8192 + kVlf);
  const size_t s = 8192;
  log.Vlf(s, kVlf, 5, 0x40);
  size_t q = s + 8192;
  log.Block(q, 0x58, 1024, 5);         // current, next search 1024 later
  log.Block(q + 512, 0x90, 512, 5);    // inside the block above: never seen
  log.Block(q + 1024, 0x90, 512, 5);   // other parity: stale
  log.Block(q + 1536, 0x50, 700, 5);   // 700 is no block length: step 512
  log.Block(q + 2048, 0x98, 0, 5);     // nor is 0
  log.Block(q + 2560, 0x51, 512, 5);   // no block flag
  log.Block(q + 3072, 0x50, 0xFE00, 5);  // the high byte counts (block bytes 6 and 7)
  const LogScanResult result = log.Scan();
  ASSERT_EQ(result.blocks.size(), 3u);
  EXPECT_EQ(result.blocks[0].position, q);
  EXPECT_EQ(result.blocks[0].current, 1);
  EXPECT_EQ(result.blocks[1].position, q + 1024);
  EXPECT_EQ(result.blocks[1].current, 0);
  EXPECT_EQ(result.blocks[2].position, q + 3072);
  EXPECT_EQ(result.blocks[0].headerBytes[0], 0);     // block byte 13: the sequence's second byte
  EXPECT_EQ(result.blocks[0].headerBytes[3], 0xC0 + 16);  // block byte 16
  EXPECT_EQ(result.blocks[0].headerBytes[9], 0xC0 + 22);  // block byte 22
}

TEST(LogScan, DamagedChainsEndTheWalk) {
  struct Case {
    const char* what;
    uint64_t secondStart;
    uint64_t secondSize;
    size_t vlfs;
  };
  // The second header at 8192 + kVlf; its start and size say where a third
  // would be. The first three end the walk after two entries.
  const Case cases[] = {
      {"size 0 (the next header is this one)", 8192 + kVlf, 0, 2},
      {"start pointing back at the first", 8192, kVlf, 2},
      {"sum past 64 bits", UINT64_MAX - 10, kVlf, 2},
      {"next header past the end of the file", 8192 + kVlf, 3 * kVlf, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogBuilder log(8192 + 2 * kVlf);
    log.Vlf(8192, kVlf, 1, 0x40);
    log.Header(size_t(8192 + kVlf), 2, 0x40, c.secondStart, c.secondSize);
    const LogScanResult result = log.Scan();
    EXPECT_EQ(result.status, LogScanStatus::kComplete);
    EXPECT_EQ(result.vlfs.size(), c.vlfs);
  }
}

TEST(LogScan, StopsAtTenThousandVlfs) {
  // 10001 tiny VLFs of 512 bytes each (no room for blocks).
  const size_t count = kMaxVlfs + 1;
  LogBuilder log(8192 + count * 512);
  for (size_t i = 0; i < count; ++i) log.Vlf(8192 + i * 512, 512, int32_t(i + 1), 0x40);
  const LogScanResult limited = log.Scan();
  EXPECT_EQ(limited.status, LogScanStatus::kVlfLimit);
  EXPECT_EQ(limited.vlfs.size(), kMaxVlfs);
  // One fewer fits.
  log.bytes.resize(8192 + kMaxVlfs * 512);
  const LogScanResult full = log.Scan();
  EXPECT_EQ(full.status, LogScanStatus::kComplete);
  EXPECT_EQ(full.vlfs.size(), kMaxVlfs);
}

TEST(LogScan, CutFilesEndTheSearchQuietly) {
  // A VLF that claims more than the file holds: its search ends at the end of
  // the file; a block header cut short there is not listed.
  LogBuilder log(8192 + 8192 + 1024 + 20);
  log.Header(8192, 7, 0x80, 8192, kVlf);
  log.Block(8192 + 8192, 0x90, 512, 7);
  log.bytes[8192 + 8192 + 1024] = 0x90;  // flag byte, 19 bytes follow
  const LogScanResult result = log.Scan();
  EXPECT_EQ(result.status, LogScanStatus::kComplete);
  ASSERT_EQ(result.vlfs.size(), 1u);
  EXPECT_EQ(result.vlfs[0].blocks, 1);
}

TEST(LogScan, NotALog) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> unmarked(8192 + 512, 0);
  std::vector<uint8_t> shortFile(8192 + 100, 0);
  shortFile[8192] = kVlfHeaderMark;
  const Case cases[] = {{"empty", {}}, {"no mark at 8192", unmarked}, {"header cut short", shortFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LogScanResult result = ScanLog(LogBytes(c.bytes));
    EXPECT_EQ(result.status, LogScanStatus::kNotALog);
    EXPECT_TRUE(result.vlfs.empty());
  }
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
    if (previous >= 0) {
      EXPECT_LE(int64_t(result.blocks.size()), previous);
    }
    previous = int64_t(result.blocks.size());
  }
  std::filesystem::remove(copy);
}

}  // namespace
}  // namespace kelvaro
