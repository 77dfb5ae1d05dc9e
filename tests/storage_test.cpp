// The data file set and page reader on small files built in a temporary
// directory: page location, page counts, torn-bit restoring, PFS pages, the
// shared lock, version detection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/mount.h"
#include "storage/page_checks.h"
#include "storage/page_reader.h"
#include "storage/pfs.h"
#include "storage/torn_bits.h"
#include "storage/version.h"
#include "support/core_records.h"
#include "support/recording_host.h"

namespace kelvaro {
namespace {

const char* const kOpenError = "file open error,be sure not used by SQLSERVER or other application";
const char* const kPfsError = "PFS PAGE process error";

void Store16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Store32(uint8_t* p, uint32_t v) {
  Store16(p, uint16_t(v));
  Store16(p + 2, uint16_t(v >> 16));
}

// A page with a recognisable header: type, its own page number, file number.
PageBuffer MakePage(uint8_t type, int32_t pageid, int16_t fileId) {
  PageBuffer page{};
  page[0] = 1;
  page[1] = type;
  Store32(page.data() + 24, uint32_t(1000 + pageid));  // object id
  Store32(page.data() + 32, uint32_t(pageid));
  Store16(page.data() + 36, uint16_t(fileId));
  return page;
}

// A PFS page claiming `pageid` whose slot 0 points at `slot` and whose record
// holds `bytes`; `recordLength` overrides the length field when not -1.
PageBuffer MakePfsPage(int32_t pageid, const std::vector<uint8_t>& bytes, uint16_t slot = 96,
                       int recordLength = -1) {
  PageBuffer page = MakePage(11, pageid, 1);
  if (slot + 4 <= kPageSize) {
    Store16(page.data() + slot + 2, uint16_t(recordLength == -1 ? int(bytes.size()) + 4 : recordLength));
    for (size_t j = 0; j < bytes.size() && slot + 4 + j < size_t(kPageSize); ++j) page[slot + 4 + j] = bytes[j];
  }
  Store16(page.data() + 8190, slot);
  return page;
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-storage-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `pages` pages (page i claims page number i and file `fileId`),
  // then `tail` extra bytes; returns the path. Page 0 is a file header page
  // (type 15) and page 9 a boot page of SQL Server 2000 (type 13, version
  // word 539), as in every data file, the others data pages.
  std::string WriteFile(const std::string& name, int pages, int16_t fileId, int tail = 0,
                        const std::vector<std::pair<int, PageBuffer>>& special = {}) {
    std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < pages; ++i) {
      PageBuffer page = MakePage(i == 0 ? 15 : i == 9 ? 13 : 1, i, fileId);
      if (i == 9) Store16(page.data() + 100, 539);
      for (const auto& [index, content] : special) {
        if (index == i) page = content;
      }
      out.write(reinterpret_cast<const char*>(page.data()), kPageSize);
    }
    std::string rest(size_t(tail), '\x5a');
    out.write(rest.data(), std::streamsize(rest.size()));
    return path;
  }

  bool Mount(FileSet& files, const std::string& primary, const std::vector<std::string>& secondaries = {},
             bool pfs = false) {
    MountRequest request{primary, secondaries, pfs, SqlVersion::kUnknown};
    return MountFileSet(request, files, r_.versionChoice, r_.shared, r_.messages, r_.host);
  }

  std::filesystem::path dir_;
  testing::CoreRecords r_;
};

TEST(LocatePageTest, MapsGlobalPagesOntoFiles) {
  struct Case {
    std::vector<int32_t> bases;
    int32_t page;
    PageLocation expected;
  };
  const Case cases[] = {
      {{}, 0, {0, 0}},          {{}, 40, {0, 40}},        {{10}, 9, {0, 9}},        {{10}, 10, {1, 0}},
      {{10, 25}, 0, {0, 0}},    {{10, 25}, 9, {0, 9}},    {{10, 25}, 10, {1, 0}},   {{10, 25}, 24, {1, 14}},
      {{10, 25}, 25, {2, 0}},   {{10, 25}, 34, {2, 9}},   {{10, 25}, 40, {2, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocatePage(c.bases, c.page), c.expected) << "page " << c.page << " with " << c.bases.size() << " bases";
  }
}

TEST(PageCountTest, RoundsHalvesToEven) {
  const std::pair<int64_t, int64_t> cases[] = {
      {0, 0},
      {4096, 0},
      {4097, 1},
      {8192 * 10 + 4096, 10},
      {8192 * 10 + 5000, 11},
      {8192 * 11 + 4096, 12},
      {int64_t(8192) * 300000 + 1, 300000},
  };
  for (const auto& [size, pages] : cases) EXPECT_EQ(PageCountForSize(size), pages) << size << " bytes";
}

TEST_F(StorageTest, MountsPrimaryAndSecondariesAsOnePageSpace) {
  std::string primary = WriteFile("a.mdf", 10, 1);
  std::string second = WriteFile("b.ndf", 15, 3);
  std::string third = WriteFile("c.ndf", 10, 4);
  FileSet files;
  ASSERT_TRUE(Mount(files, primary, {second, third}));
  EXPECT_TRUE(r_.host.messages.empty());
  EXPECT_EQ(files.PageBases, (std::vector<int32_t>{10, 25}));
  EXPECT_EQ(files.TotalPages, 35);
  ASSERT_EQ(files.directory.size(), 35u);
  EXPECT_EQ(files.FilePageCount(0), 10);
  EXPECT_EQ(files.FilePageCount(1), 15);
  EXPECT_EQ(files.FilePageCount(2), 10);
  EXPECT_EQ(files.unreadPages, 0);

  // Every directory entry holds the header of the page at its global number.
  for (int32_t g = 0; g < 35; ++g) {
    PageLocation where = LocatePage(files, g);
    const PageDirectoryEntry& entry = files.directory[size_t(g)];
    EXPECT_EQ(entry.pageid, where.page) << g;
    EXPECT_EQ(entry.fileId, where.file == 0 ? 1 : where.file + 2) << g;
    EXPECT_EQ(entry.objectId, 1000 + where.page) << g;
    EXPECT_EQ(entry.pageType, where.page == 0 ? 15 : where.page == 9 ? 13 : 1) << g;
    EXPECT_EQ(entry.headerVersion, 1) << g;
  }

  PageBuffer page;
  ASSERT_TRUE(ReadPage(files, 24, page));
  EXPECT_EQ(LoadI32(page.data() + 32), 14);
  EXPECT_EQ(LoadI16(page.data() + 36), 3);
  ASSERT_TRUE(ReadPage(files, 25, page));
  EXPECT_EQ(LoadI32(page.data() + 32), 0);
  EXPECT_EQ(LoadI16(page.data() + 36), 4);
  EXPECT_TRUE(ReadPage(files, 34, page));
  EXPECT_FALSE(ReadPage(files, 35, page));
  EXPECT_FALSE(ReadPage(files, 40, page));
  EXPECT_FALSE(ReadPage(files, -1, page));
}

TEST_F(StorageTest, PartialLastPageCountsWithAnEmptyEntry) {
  // 10 pages + 4096 bytes count 10 pages; + 5000 bytes count 11, and page 10
  // cannot be read. Its entry is empty, whatever the set mounted before held
  // there: a stale entry would send a table read to a page the file lacks.
  std::string half = WriteFile("half.mdf", 10, 1, 4096);
  FileSet files;
  ASSERT_TRUE(Mount(files, half));
  EXPECT_EQ(files.TotalPages, 10);
  EXPECT_EQ(files.unreadPages, 0);
  files.CloseFiles();

  std::string more = WriteFile("more.mdf", 10, 1, 5000);
  files.directory.resize(11);
  files.directory[10].pageType = 1;
  files.directory[10].pageid = 777;
  files.directory[10].objectId = 5;
  ASSERT_TRUE(Mount(files, more));
  EXPECT_EQ(files.TotalPages, 11);
  EXPECT_EQ(files.unreadPages, 1);
  EXPECT_EQ(files.directory[9].pageid, 9);
  EXPECT_EQ(files.directory[10].pageType, 0);
  EXPECT_EQ(files.directory[10].pageid, 0);
  EXPECT_EQ(files.directory[10].objectId, 0);
  PageBuffer page;
  EXPECT_TRUE(ReadPage(files, 9, page));
  EXPECT_FALSE(ReadPage(files, 10, page));
}

TEST_F(StorageTest, LargeFileIsReadAcrossBlockBoundaries) {
  // More pages than one block of the directory pass, with an odd remainder.
  std::string primary = WriteFile("big.mdf", 700, 1, 100);
  FileSet files;
  ASSERT_TRUE(Mount(files, primary));
  ASSERT_EQ(files.TotalPages, 700);
  for (int32_t g = 0; g < 700; ++g) ASSERT_EQ(files.directory[size_t(g)].pageid, g);
}

TEST(TornBitsTest, RestoresSectorBitsOnlyWhenFlagged) {
  struct Case {
    uint8_t flagHigh;
    uint32_t torn;
    bool restores;
  };
  const Case cases[] = {
      {0x01, 1, true},
      {0x01, 0xA5A5A5A6u, true},
      {0x03, 0x5A5A5A59u, true},
      {0x00, 1, false},           // flag clear: unchanged whatever T holds
      {0x00, 0xFFFFFFFDu, false},
      {0x01, 0x0000FF00u, false},  // low bits 0
      {0x01, 0xFFFFFFFFu, false},  // low bits 3
  };
  for (const Case& c : cases) {
    PageBuffer page;
    page.fill(0xFF);
    page[4] = 0x00;
    page[5] = c.flagHigh;
    Store32(page.data() + 60, c.torn);
    PageBuffer original = page;
    RestoreTornBits(page);
    for (int i = 0; i < kPageSize; ++i) {
      int k = i / 512;
      bool lastOfSector = i % 512 == 511 && k >= 1;
      uint8_t expected = original[size_t(i)];
      if (c.restores && lastOfSector) expected = uint8_t((expected & 0xFC) | ((c.torn >> (2 * k)) & 3));
      ASSERT_EQ(page[size_t(i)], expected) << "byte " << i << " T=" << c.torn;
    }
  }
  // T = 1 clears the low two bits of bytes 1023, 1535, ... 8191; byte 511 stays.
  PageBuffer page;
  page.fill(0xFF);
  page[5] = 0x01;
  Store32(page.data() + 60, 1);
  RestoreTornBits(page);
  EXPECT_EQ(page[511], 0xFF);
  for (int k = 1; k < 16; ++k) EXPECT_EQ(page[size_t(512 * k + 511)], 0xFC) << k;
}

TEST_F(StorageTest, ReadPageRestoresTornBits) {
  PageBuffer torn = MakePage(1, 3, 1);
  torn.back() = 0xFF;
  torn[5] = 0x01;
  Store32(torn.data() + 60, 1);
  std::string primary = WriteFile("torn.mdf", 5, 1, 0, {{3, torn}});
  FileSet files;
  ASSERT_TRUE(Mount(files, primary));
  PageBuffer page;
  ASSERT_TRUE(ReadPage(files, 3, page));
  EXPECT_EQ(page[8191], 0xFC);
}

// Pages read ahead in runs come out byte for byte as ReadPage gives them,
// and fail exactly where it fails: across a file boundary, at a gap in the
// list, at a short last page and past the last file, with runs of every
// length up to the limit.
TEST_F(StorageTest, ReadAheadGivesWhatReadPageGives) {
  PageBuffer torn = MakePage(1, 3, 1);
  torn.back() = 0xFF;
  torn[5] = 0x01;
  Store32(torn.data() + 60, 1);
  std::string primary = WriteFile("a.mdf", 10, 1, 0, {{3, torn}});
  std::string second = WriteFile("b.ndf", 15, 3, 5000);  // counts 16 pages; global 25 is short
  std::string third = WriteFile("c.ndf", 10, 4);
  FileSet files;
  ASSERT_TRUE(Mount(files, primary, {second, third}));
  ASSERT_EQ(files.PageBases, (std::vector<int32_t>{10, 26}));

  std::vector<int32_t> list;
  for (int32_t g = 0; g <= 37; ++g) {
    if (g != 12 && g != 30) list.push_back(g);
  }
  for (size_t limit : {size_t(1), size_t(3), size_t(4), size_t(64)}) {
    SCOPED_TRACE(limit);
    PageReadAhead reader(files, list, limit);
    // In list order, then once more for pages out of order and off the list.
    std::vector<int32_t> order = list;
    for (int32_t g : {12, 3, 25, 24, 30, 9, 10, -1, 40}) order.push_back(g);
    for (int32_t g : order) {
      PageBuffer expected;
      const bool readable = ReadPage(files, g, expected);
      const PageBuffer* fetched = reader.Fetch(g);
      ASSERT_EQ(fetched != nullptr, readable) << "page " << g;
      if (readable) {
        ASSERT_TRUE(*fetched == expected) << "page " << g;
      }
    }
  }
  PageReadAhead reader(files, list);
  const PageBuffer* page = reader.Fetch(3);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ((*page)[8191], 0xFC);  // torn bits restored
  EXPECT_EQ(reader.Fetch(25), nullptr);
  ASSERT_NE(reader.Fetch(24), nullptr);
  EXPECT_EQ(LoadI32(reader.Fetch(24)->data() + 32), 14);
}

TEST(PfsTest, PfsPageNumbers) {
  for (int32_t n : {0, 1, 8088, 16176, 8088 * 200}) EXPECT_TRUE(IsPfsPageNumber(n)) << n;
  for (int32_t n : {2, 8087, 8089, 16175}) EXPECT_FALSE(IsPfsPageNumber(n)) << n;
}

TEST(PfsTest, MarksCoveredPagesFromTheRightBase) {
  PageDirectory directory(20000);
  // Page claiming number 1 at global 1 covers from entry 0.
  ASSERT_TRUE(ParsePfsPage(MakePfsPage(1, {0x40, 0x00, 0x44, 0x60}), 1, directory));
  EXPECT_EQ(directory[0].allocated, 1);
  EXPECT_EQ(directory[1].allocated, 0);
  EXPECT_EQ(directory[2].allocated, 1);
  EXPECT_EQ(directory[3].allocated, 1);
  EXPECT_EQ(directory[4].allocated, 0);
  // Page claiming 8088 at global 8088 covers from entry 8088.
  ASSERT_TRUE(ParsePfsPage(MakePfsPage(8088, {0x40, 0x40}), 8088, directory));
  EXPECT_EQ(directory[8087].allocated, 0);
  EXPECT_EQ(directory[8088].allocated, 1);
  EXPECT_EQ(directory[8089].allocated, 1);
  // Writes 0 as well as 1.
  ASSERT_TRUE(ParsePfsPage(MakePfsPage(1, {0x00}), 1, directory));
  EXPECT_EQ(directory[0].allocated, 0);
}

TEST(PfsTest, CutsToThePageAndToTheDirectory) {
  // A record length reaching past the page: only bytes inside it count.
  // The last two bytes of the page are slot 0's offset (96 = 0x60, 0x00).
  std::vector<uint8_t> all(9000, 0x40);
  PageDirectory directory(20000);
  const int inPage = kPageSize - 100;
  directory[8088 + inPage].allocated = 7;
  ASSERT_TRUE(ParsePfsPage(MakePfsPage(8088, all, 96, 0x7FFF), 8088, directory));
  EXPECT_EQ(directory[8088 + inPage - 3].allocated, 1);
  EXPECT_EQ(directory[8088 + inPage - 2].allocated, 1);
  EXPECT_EQ(directory[8088 + inPage - 1].allocated, 0);
  EXPECT_EQ(directory[8088 + inPage].allocated, 7);

  // A directory smaller than the range, and a base of -1 (page 1 found at 0).
  PageDirectory small(3);
  ASSERT_TRUE(ParsePfsPage(MakePfsPage(1, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}), 0, small));
  EXPECT_EQ(small.size(), 3u);
  EXPECT_EQ(small[0].allocated, 1);
  EXPECT_EQ(small[2].allocated, 1);
  PageDirectory empty;
  EXPECT_TRUE(ParsePfsPage(MakePfsPage(8088, {0x40}), 8088, empty));
  EXPECT_TRUE(empty.empty());
}

TEST(PfsTest, RejectsSlotOutsideThePage) {
  for (uint16_t slot : {uint16_t(0), uint16_t(95), uint16_t(8096), uint16_t(8190)}) {
    PageDirectory directory(10);
    EXPECT_FALSE(ParsePfsPage(MakePfsPage(1, {0x40}, slot), 1, directory)) << slot;
    EXPECT_EQ(directory[0].allocated, 0) << slot;
  }
  PageDirectory directory(10);
  EXPECT_TRUE(ParsePfsPage(MakePfsPage(1, {0x40}, 8095), 1, directory));
  EXPECT_TRUE(ParsePfsPage(MakePfsPage(1, {}, 96, -5), 1, directory));  // negative length: no bytes
}

TEST_F(StorageTest, MountReadsPfsAllocationOnlyWhenAsked) {
  std::vector<uint8_t> bytes(10, 0x00);
  bytes[0] = bytes[1] = bytes[7] = 0x40;
  // Page 5 has type 11 but is no PFS page number: never parsed.
  std::string primary =
      WriteFile("pfs.mdf", 10, 1, 0, {{1, MakePfsPage(1, bytes)}, {5, MakePfsPage(5, std::vector<uint8_t>(10, 0x40))}});
  std::string second = WriteFile("pfs.ndf", 10, 3, 0, {{1, MakePfsPage(1, {0x00, 0x40, 0x40})}});
  FileSet files;
  ASSERT_TRUE(Mount(files, primary, {second}, false));
  for (const PageDirectoryEntry& entry : files.directory) EXPECT_EQ(entry.allocated, 0);

  ASSERT_TRUE(Mount(files, primary, {second}, true));
  std::vector<int> allocated;
  for (const PageDirectoryEntry& entry : files.directory) allocated.push_back(entry.allocated);
  EXPECT_EQ(allocated, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(r_.host.messages.empty());
}

TEST_F(StorageTest, BadPfsPageIsReportedAndTheMountGoesOn) {
  std::string primary = WriteFile("badpfs.mdf", 10, 1, 0, {{1, MakePfsPage(1, {0x40}, 20)}});
  FileSet files;
  ASSERT_TRUE(Mount(files, primary, {}, true));
  EXPECT_EQ(r_.host.messages, std::vector<std::string>{kPfsError});
  EXPECT_EQ(files.pfsFailures, 1);
  EXPECT_EQ(files.directory[9].pageid, 9);
}

TEST_F(StorageTest, NoSharingAndNoHalfOpenSet) {
  std::string primary = WriteFile("lock.mdf", 10, 1);
  std::string second = WriteFile("lock.ndf", 10, 3);
  std::string missing = (dir_ / "missing.ndf").string();

  FileSet first;
  ASSERT_TRUE(Mount(first, primary));
  // Readers share a file: a second mount of the same primary file reads it too.
  FileSet other;
  EXPECT_TRUE(Mount(other, primary));
  EXPECT_TRUE(r_.host.messages.empty());
  other.CloseFiles();
  // A file another program holds exclusively (a writer) is not read: message
  // 23 (followed by its path for a secondary file).
  const int writer = ::open(primary.c_str(), O_RDONLY);
  ASSERT_GE(writer, 0);
  first.CloseFiles();
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(Mount(other, primary));
  EXPECT_EQ(r_.host.messages, std::vector<std::string>{kOpenError});
  EXPECT_FALSE(other.PrimaryFile.IsOpen());
  r_.host.messages.clear();
  EXPECT_FALSE(Mount(other, second, {primary}));
  EXPECT_EQ(r_.host.messages, std::vector<std::string>{kOpenError + primary});
  EXPECT_EQ(other.FileCount(), 0);
  ::close(writer);
  ASSERT_TRUE(Mount(first, primary));
  // ... and the secondary opened before it was closed again: it mounts now.
  FileSet third;
  EXPECT_TRUE(Mount(third, second));
  third.CloseFiles();

  // A missing secondary after a good one: every file of the set is closed.
  r_.host.messages.clear();
  first.CloseFiles();
  EXPECT_FALSE(Mount(first, primary, {second, missing}));
  EXPECT_EQ(r_.host.messages, std::vector<std::string>{kOpenError + missing});
  EXPECT_EQ(first.FileCount(), 0);
  EXPECT_TRUE(first.SecondaryFiles.empty());
  EXPECT_EQ(first.TotalPages, 0);
  FileSet again;
  EXPECT_TRUE(Mount(again, primary, {second}));

  // A missing primary file: message 23 alone.
  r_.host.messages.clear();
  FileSet none;
  EXPECT_FALSE(Mount(none, (dir_ / "none.mdf").string()));
  EXPECT_EQ(r_.host.messages, std::vector<std::string>{kOpenError});
}

TEST_F(StorageTest, PrimaryPathIsTrimmedOfControlCharacters) {
  std::string primary = WriteFile("trim.mdf", 10, 1);
  FileSet files;
  ASSERT_TRUE(Mount(files, " \t" + primary + "\r\n"));
  EXPECT_EQ(files.PrimaryFile.path(), primary);
}

TEST_F(StorageTest, VersionWordSelectsTheVersion) {
  struct Case {
    int pages;     // 9 pages: no page 9, so the word stays 539
    uint8_t type;  // page 9's type: 13 is a boot page
    uint16_t word;
    SqlVersion before;
    uint16_t expectedWord;
    VersionWordKind kind;
    SqlVersion expected;
  };
  using K = VersionWordKind;
  const Case cases[] = {
      {10, 13, 515, SqlVersion::k2008, 515, K::kKnown, SqlVersion::k2000},
      {10, 13, 539, SqlVersion::k2005, 539, K::kKnown, SqlVersion::k2000},
      {10, 13, 611, SqlVersion::k2000, 611, K::kKnown, SqlVersion::k2005},
      {10, 13, 612, SqlVersion::k2000, 612, K::kKnown, SqlVersion::k2005},
      {10, 13, 643, SqlVersion::k2000, 643, K::kKnown, SqlVersion::k2008},
      {10, 13, 655, SqlVersion::k2000, 655, K::kKnown, SqlVersion::k2008},
      {10, 13, 661, SqlVersion::k2005, 661, K::kKnown, SqlVersion::k2008},
      {10, 13, 706, SqlVersion::k2000, 706, K::kKnown, SqlVersion::k2012},
      {10, 13, 782, SqlVersion::k2000, 782, K::kKnown, SqlVersion::k2014},
      {10, 13, 852, SqlVersion::k2000, 852, K::kKnown, SqlVersion::k2016},
      {10, 13, 869, SqlVersion::k2000, 869, K::kKnown, SqlVersion::k2017},
      {10, 13, 904, SqlVersion::k2000, 904, K::kKnown, SqlVersion::k2019},
      {10, 13, 957, SqlVersion::k2000, 957, K::kKnown, SqlVersion::k2022},
      {10, 13, 998, SqlVersion::k2000, 998, K::kKnown, SqlVersion::k2025},
      // Newer than every known word: the newest layout.
      {10, 13, 1010, SqlVersion::k2000, 1010, K::kNewer, SqlVersion::k2025},
      // Words no release writes select nothing.
      {10, 13, 700, SqlVersion::k2005, 700, K::kUnknown, SqlVersion::k2005},
      {10, 13, 0, SqlVersion::k2008, 0, K::kUnknown, SqlVersion::k2008},
      {10, 13, 540, SqlVersion::k2008, 540, K::kUnknown, SqlVersion::k2008},
      // Page 9 is no boot page: its bytes are no version word.
      {10, 1, 852, SqlVersion::k2008, 852, K::kMissing, SqlVersion::k2008},
      {9, 13, 661, SqlVersion::k2008, 539, K::kMissing, SqlVersion::k2000},
  };
  int n = 0;
  for (const Case& c : cases) {
    PageBuffer boot = MakePage(c.type, 9, 1);
    Store16(boot.data() + 100, c.word);
    std::string name = "v";
    name += std::to_string(n++);
    name += ".mdf";
    std::string path = WriteFile(name, c.pages, 1, 100, {{9, boot}});
    DataFile file;
    ASSERT_TRUE(file.Open(path));
    SqlVersion choice = c.before;
    const VersionWordReading reading = DetectVersion(file, choice);
    EXPECT_EQ(reading.word, c.expectedWord) << c.word;
    EXPECT_EQ(reading.kind, c.kind) << c.word;
    EXPECT_EQ(choice, c.expected) << c.word;
  }
}

TEST_F(StorageTest, VersionWordNamesAndNotes) {
  EXPECT_EQ(VersionWordName(852, SqlVersion::k2016), "SQL Server 2016");
  EXPECT_EQ(VersionWordName(661, SqlVersion::k2008), "SQL Server 2008 R2");
  EXPECT_EQ(VersionWordName(655, SqlVersion::k2008), "SQL Server 2008");
  EXPECT_EQ(VersionWordName(515, SqlVersion::k2000), "SQL Server 7.0");
  // Forced to another layout: the layout's name, not the word's.
  EXPECT_EQ(VersionWordName(661, SqlVersion::k2005), "SQL Server 2005");
  EXPECT_EQ(VersionWordNote({1010, VersionWordKind::kNewer}, SqlVersion::k2025),
            "version word 1010 is newer than SQL Server 2025; reading it as 2025");
  EXPECT_NE(VersionWordNote({700, VersionWordKind::kUnknown}, SqlVersion::k2000).find("version word 700"),
            std::string::npos);
  EXPECT_EQ(VersionWordNote({852, VersionWordKind::kKnown}, SqlVersion::k2016), "");
  // Every option names its row; every row's words select its own version.
  for (const SqlVersionInfo& info : SqlVersions()) {
    EXPECT_EQ(FindSqlVersionOption(info.option), &info) << info.option;
    EXPECT_EQ(SqlVersionForWord(info.firstWord), info.version) << info.name;
    EXPECT_EQ(SqlVersionForWord(info.lastWord), info.version) << info.name;
  }
  EXPECT_EQ(FindSqlVersionOption("2008 R2"), FindSqlVersionOption("2008R2"));
  EXPECT_EQ(FindSqlVersionOption("2010"), nullptr);
}

TEST_F(StorageTest, MountRefusesAWordNoReleaseWritesUnlessAVersionIsForced) {
  PageBuffer boot = MakePage(13, 9, 1);
  Store16(boot.data() + 100, 700);
  std::string primary = WriteFile("unknown-word.mdf", 12, 1, 0, {{9, boot}});
  FileSet files;
  EXPECT_FALSE(Mount(files, primary));
  MountRequest forced{primary, {}, false, SqlVersion::k2012};
  ASSERT_TRUE(MountFileSet(forced, files, r_.versionChoice, r_.shared, r_.messages, r_.host));
  EXPECT_EQ(r_.shared.SqlVersion, SqlVersion::k2012);
}

TEST_F(StorageTest, MountSettlesSqlVersionAndAForcedVersionWins) {
  PageBuffer boot = MakePage(13, 9, 1);
  Store16(boot.data() + 100, 661);
  std::string primary = WriteFile("ver.mdf", 12, 1, 0, {{9, boot}});
  FileSet files;
  ASSERT_TRUE(Mount(files, primary));
  EXPECT_EQ(files.versionWord, 661);
  EXPECT_EQ(r_.versionChoice, SqlVersion::k2008);
  EXPECT_EQ(r_.shared.SqlVersion, SqlVersion::k2008);

  MountRequest forced{primary, {}, false, SqlVersion::k2005};
  ASSERT_TRUE(MountFileSet(forced, files, r_.versionChoice, r_.shared, r_.messages, r_.host));
  EXPECT_EQ(files.versionWord, 661);
  EXPECT_EQ(r_.versionChoice, SqlVersion::k2005);
  EXPECT_EQ(r_.shared.SqlVersion, SqlVersion::k2005);
}

TEST_F(StorageTest, MountKeepsEachPagesCheckInTheDirectory) {
  // Pages 10..14: checksum whole, checksum broken, torn bits held, torn,
  // neither flag. Checksums count only in a file of 2005 or later.
  auto withFlags = [](int32_t n, uint16_t flags) {
    PageBuffer page = MakePage(1, n, 1);
    Store16(page.data() + 4, flags);
    for (int k = 0; k < 200; ++k) page[size_t(100 + 37 * k)] = uint8_t(k * 13 + n);
    return page;
  };
  PageBuffer verified = withFlags(10, kChecksumFlag);
  Store32(verified.data() + 60, PageChecksum(verified.data()));
  PageBuffer failed = verified;
  Store32(failed.data() + 32, 11);  // the page number changed after the checksum was taken
  PageBuffer held = withFlags(12, kTornBitsFlag);
  Store32(held.data() + 60, 0x2);
  for (int k = 1; k < 16; ++k) held[size_t(512 * k + 511)] = 0x42;
  PageBuffer torn = held;
  Store32(torn.data() + 32, 13);
  torn[512 * 9 + 511] = 0x41;  // sector 9 from an older write
  const PageBuffer neither = withFlags(14, 0);
  struct Case {
    uint16_t word;
    PageCheck expected[5];
  };
  const Case cases[] = {
      {661, {PageCheck::kChecksumVerified, PageCheck::kChecksumFailed, PageCheck::kTornBitsHeld, PageCheck::kTorn,
             PageCheck::kNone}},
      {611, {PageCheck::kChecksumVerified, PageCheck::kChecksumFailed, PageCheck::kTornBitsHeld, PageCheck::kTorn,
             PageCheck::kNone}},
      {539, {PageCheck::kNone, PageCheck::kNone, PageCheck::kTornBitsHeld, PageCheck::kTorn, PageCheck::kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    PageBuffer boot = MakePage(13, 9, 1);
    Store16(boot.data() + 100, c.word);
    const std::string path = WriteFile("checks" + std::to_string(c.word) + ".mdf", 16, 1, 0,
                                       {{9, boot}, {10, verified}, {11, failed}, {12, held}, {13, torn}, {14, neither}});
    FileSet files;
    ASSERT_TRUE(Mount(files, path));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(files.directory[size_t(10 + i)].check, c.expected[i]) << "page " << 10 + i;
    const PageCheckCounts counts = CountPageChecks(files.directory);
    const bool checksums = c.word != 539;
    EXPECT_EQ(counts.verified, checksums ? 1 : 0);
    EXPECT_EQ(counts.failed, checksums ? 1 : 0);
    EXPECT_EQ(counts.tornBitsHeld, 1);
    EXPECT_EQ(counts.torn, 1);
    EXPECT_EQ(counts.neither, checksums ? 12 : 14);
  }
}

TEST_F(StorageTest, ProgressEndsAtHundredForEachFile) {
  testing::RecordingHost progress;
  std::string primary = WriteFile("p.mdf", 10, 1);
  std::string second = WriteFile("p.ndf", 10, 3);
  FileSet files;
  MountRequest request{primary, {second}, false, SqlVersion::kUnknown};
  ASSERT_TRUE(MountFileSet(request, files, r_.versionChoice, r_.shared, r_.messages, progress));
  // The gauge starts from 0 for each file and ends at 100 for each.
  std::vector<int> lastOfFile;
  for (size_t i = 0; i < progress.progressValues.size(); ++i) {
    int v = progress.progressValues[i];
    EXPECT_TRUE(v >= 0 && v <= 100) << v;
    if (i + 1 == progress.progressValues.size() || progress.progressValues[i + 1] == 0) lastOfFile.push_back(v);
  }
  EXPECT_EQ(lastOfFile, (std::vector<int>{100, 100}));
}

}  // namespace
}  // namespace kelvaro
