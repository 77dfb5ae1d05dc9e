// The page checks on pages built byte by byte: the checksum against a plain
// word-by-word computation, its rotation per sector, the offset-60 field left
// out, a single flipped bit anywhere failing it; the torn-bits rule; which
// rule CheckPage applies; how a read treats a page whose check failed (rows
// counted, or the page left out with skipBadPages).

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/damage_report.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "record/column_descriptors.h"
#include "record/page_parser.h"
#include "storage/file_set.h"
#include "storage/page_checks.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::I32Bytes;
using testing::PageBuilder;
using testing::PageHeaderSpec;
using testing::RecordSpec;

uint32_t WordAt(const PageBuffer& page, int offset) {
  return uint32_t(page[size_t(offset)]) | uint32_t(page[size_t(offset) + 1]) << 8 |
         uint32_t(page[size_t(offset) + 2]) << 16 | uint32_t(page[size_t(offset) + 3]) << 24;
}

// The checksum as the rule states it, one 32-bit word at a time.
uint32_t PlainChecksum(const PageBuffer& page) {
  uint32_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t x = 0;
    for (int w = 0; w < 128; ++w) {
      const int offset = i * 512 + w * 4;
      if (offset != 60) x ^= WordAt(page, offset);
    }
    sum ^= std::rotl(x, 15 - i);
  }
  return sum;
}

// A data page with a few records, random free-space bytes and the given flags.
PageBuffer SomePage(uint16_t flagBits, uint32_t seed) {
  PageHeaderSpec header;
  header.flagBits = flagBits;
  header.objectId = 77;
  header.pageId = 123;
  PageBuilder builder(header);
  for (int32_t id = 1; id <= 5; ++id) {
    RecordSpec record;
    record.fixed = I32Bytes(id * 1000 + int32_t(seed));
    record.columnCount = 1;
    builder.AddRecord(record);
  }
  std::mt19937 random(seed);
  std::vector<uint8_t> loose(3000);
  for (uint8_t& b : loose) b = uint8_t(random());
  builder.AddLooseBytes(loose);
  return builder.page();
}

void Seal(PageBuffer& page) {
  const uint32_t sum = PageChecksum(page.data());
  for (int k = 0; k < 4; ++k) page[size_t(60 + k)] = uint8_t(sum >> (8 * k));
}

TEST(PageChecksum, AgreesWithTheWordByWordRuleOnManyPages) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    PageBuffer page = SomePage(kChecksumFlag, seed);
    std::mt19937 random(seed + 1000);
    // Bytes all over the page, header and slot array included.
    for (int k = 0; k < 200; ++k) page[random() % kPageSize] = uint8_t(random());
    EXPECT_EQ(PageChecksum(page.data()), PlainChecksum(page)) << "seed " << seed;
  }
}

TEST(PageChecksum, EachSectorIsRotatedByFifteenLessItsNumber) {
  // One word set in one sector, every other byte zero: the checksum is that
  // word rotated by 15 - sector. Even and odd words, first and last word.
  const uint32_t value = 0x80000001u | 0x00F00000u;
  for (int sector = 0; sector < 16; ++sector) {
    for (int word : {1, 2, 64, 127}) {
      SCOPED_TRACE("sector " + std::to_string(sector) + " word " + std::to_string(word));
      PageBuffer page{};
      const int offset = sector * 512 + word * 4;
      for (int k = 0; k < 4; ++k) page[size_t(offset + k)] = uint8_t(value >> (8 * k));
      EXPECT_EQ(PageChecksum(page.data()), std::rotl(value, 15 - sector));
    }
  }
}

TEST(PageChecksum, LeavesOutTheStoredValueAtOffset60) {
  PageBuffer page = SomePage(kChecksumFlag, 7);
  const uint32_t before = PageChecksum(page.data());
  for (uint32_t stored : {0u, 1u, 0xFFFFFFFFu, before}) {
    for (int k = 0; k < 4; ++k) page[size_t(60 + k)] = uint8_t(stored >> (8 * k));
    EXPECT_EQ(PageChecksum(page.data()), before) << stored;
  }
  // The words beside it count.
  page[56] ^= 1;
  EXPECT_NE(PageChecksum(page.data()), before);
}

TEST(CheckPage, OneFlippedBitAnywhereFailsTheChecksum) {
  PageBuffer sealed = SomePage(kChecksumFlag, 3);
  Seal(sealed);
  ASSERT_EQ(CheckPage(sealed.data(), true), PageCheck::kChecksumVerified);
  // Header, the stored checksum itself, sector edges, records, slot array.
  const int offsets[] = {0, 3, 59, 60, 63, 64, 96, 511, 512, 1023, 4100, 7680, 8000, 8190, 8191};
  for (int offset : offsets) {
    for (int bit : {0, 7}) {
      PageBuffer page = sealed;
      page[size_t(offset)] ^= uint8_t(1 << bit);
      EXPECT_EQ(CheckPage(page.data(), true), PageCheck::kChecksumFailed) << "offset " << offset << " bit " << bit;
    }
  }
}

// A page written with torn-page bits: mark `mark` at offset 60, every
// sector's last byte ending in it (upper bits random).
PageBuffer TornBitsPage(uint8_t mark, uint32_t seed) {
  PageBuffer page = SomePage(kTornBitsFlag, seed);
  page[60] = uint8_t((page[60] & 0xFC) | mark);
  for (int k = 1; k < 16; ++k) {
    uint8_t& last = page[size_t(512 * k + 511)];
    last = uint8_t((last & 0xFC) | mark);
  }
  return page;
}

TEST(TornBits, EverySectorAfterTheFirstMustEndInTheMark) {
  for (uint8_t mark : {1, 2}) {
    SCOPED_TRACE(int(mark));
    const PageBuffer page = TornBitsPage(mark, mark);
    EXPECT_TRUE(TornBitsHeld(page.data()));
    EXPECT_EQ(CheckPage(page.data(), true), PageCheck::kTornBitsHeld);
    EXPECT_EQ(CheckPage(page.data(), false), PageCheck::kTornBitsHeld);

    PageBuffer upper = page;  // the upper six bits are data
    for (int k = 1; k < 16; ++k) upper[size_t(512 * k + 511)] ^= 0xFC;
    EXPECT_TRUE(TornBitsHeld(upper.data()));
    PageBuffer first = page;  // sector 0 ends in data, never in the mark
    first[511] ^= 0x3;
    EXPECT_TRUE(TornBitsHeld(first.data()));

    for (int sector = 1; sector < 16; ++sector) {
      PageBuffer torn = page;
      torn[size_t(512 * sector + 511)] ^= 0x1;
      EXPECT_FALSE(TornBitsHeld(torn.data())) << "sector " << sector;
      EXPECT_EQ(CheckPage(torn.data(), true), PageCheck::kTorn) << "sector " << sector;
    }
  }
}

TEST(CheckPage, TheFlagsChooseTheRule) {
  // With checksums (2005 and later) flag 0x200 is the checksum, whatever
  // 0x100 says; without them (2000) flag 0x200 means nothing.
  PageBuffer both = TornBitsPage(1, 9);
  both[5] |= 0x02;  // 0x0200 as well
  EXPECT_EQ(CheckPage(both.data(), true), PageCheck::kChecksumFailed);
  EXPECT_EQ(CheckPage(both.data(), false), PageCheck::kTornBitsHeld);
  Seal(both);
  EXPECT_EQ(CheckPage(both.data(), true), PageCheck::kChecksumVerified);

  PageBuffer checksum = SomePage(kChecksumFlag, 11);
  EXPECT_EQ(CheckPage(checksum.data(), false), PageCheck::kNone);
  const PageBuffer plain = SomePage(0x8000, 12);  // other flag bits only
  EXPECT_EQ(CheckPage(plain.data(), true), PageCheck::kNone);
  EXPECT_EQ(CheckPage(plain.data(), false), PageCheck::kNone);
  EXPECT_FALSE(IsBadPageCheck(PageCheck::kNone));
  EXPECT_FALSE(IsBadPageCheck(PageCheck::kChecksumVerified));
  EXPECT_FALSE(IsBadPageCheck(PageCheck::kTornBitsHeld));
  EXPECT_TRUE(IsBadPageCheck(PageCheck::kChecksumFailed));
  EXPECT_TRUE(IsBadPageCheck(PageCheck::kTorn));
}

class CountingSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues&) override { ++rows; }
  int rows = 0;
};

// ParseReadPage on a page of five rows whose directory entry holds `check`.
struct ReadOfCheckedPage {
  int rows = 0;
  bool skippedPage = false;
  DamageReport damage;

  ReadOfCheckedPage(PageCheck check, bool skipBadPages) {
    PageHeaderSpec header;
    header.objectId = 77;
    PageBuilder builder(header);
    for (int32_t id = 1; id <= 5; ++id) {
      RecordSpec record;
      record.fixed = I32Bytes(id);
      record.columnCount = 1;
      builder.AddRecord(record);
    }
    FileSet files;
    files.directory.resize(4);
    files.directory[3] = builder.DirectoryEntry();
    files.directory[3].check = check;
    ColumnDescriptors columns(1);
    columns[0].name = "id";
    columns[0].xtype = 56;
    columns[0].xusertype = 56;
    columns[0].length = 4;
    columns[0].xoffset = 4;
    columns[0].colorder = 1;
    columns[0].colid = 1;
    SharedValues shared;
    shared.SqlVersion = SqlVersion::k2008;
    PageSkipOptions skip;
    skip.skipBadPages = skipBadPages;
    const std::filesystem::path traceDir =
        std::filesystem::temp_directory_path() / ("kelvaro-page-checks-" + std::to_string(::getpid()));
    const TextConverter text(CodePages{"UTF-8", "CP1252"});
    MessageTables messages;
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    CountingSink sink;
    PageParseStats stats;
    {
      TraceLog trace(traceDir.string(), "I:");
      const PageParseContext context{files, columns, shared, skip, trace, text, messages, sink, &damage};
      ParseReadPage(context, 77, 3, builder.page(), &stats);
    }
    std::filesystem::remove_all(traceDir);
    rows = sink.rows;
    skippedPage = stats.skippedPage;
  }
};

TEST(ReadOfCheckedPage, RowsOfABadPageAreCountedOrThePageIsLeftOut) {
  struct Case {
    PageCheck check;
    bool skipBadPages;
    int rows;
    std::string summary;
  };
  const Case cases[] = {
      {PageCheck::kChecksumVerified, true, 5, ""},
      {PageCheck::kTornBitsHeld, true, 5, ""},
      {PageCheck::kNone, true, 5, ""},
      {PageCheck::kChecksumFailed, false, 5, "5 rows from 1 page whose checksum fails"},
      {PageCheck::kTorn, false, 5, "5 rows from 1 torn page"},
      {PageCheck::kChecksumFailed, true, 0, "skipped 1 page: 1 page whose checksum fails"},
      {PageCheck::kTorn, true, 0, "skipped 1 page: 1 torn page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.check) * 10 + int(c.skipBadPages));
    const ReadOfCheckedPage read(c.check, c.skipBadPages);
    EXPECT_EQ(read.rows, c.rows);
    EXPECT_EQ(read.skippedPage, c.rows == 0);
    EXPECT_EQ(DamageSummary(read.damage), c.summary);
    if (!c.summary.empty()) {
      // The page is named, with the object the read took it for.
      const bool listed = c.skipBadPages ? read.damage.entries().size() == 1 && read.damage.entries()[0].page == 3 &&
                                               read.damage.entries()[0].objectId == 77
                                         : read.damage.doubtfulPages().size() == 1 &&
                                               read.damage.doubtfulPages()[0].page == 3 &&
                                               read.damage.doubtfulPages()[0].objectId == 77;
      EXPECT_TRUE(listed);
    }
  }
}

}  // namespace
}  // namespace kelvaro
