// The slot count taken back from the slot array: on built pages whose
// records leave holes, whose arrays hold leftover entries or damaged ones,
// and on a real catalog page of catalog-2000 (read into memory, its slot
// count changed there) whose records are not laid one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "record/slot_array.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

using testing::Bytes;

void PutU16(PageBuffer& page, int at, uint16_t value) {
  page[size_t(at)] = uint8_t(value & 0xFF);
  page[size_t(at) + 1] = uint8_t(value >> 8);
}

ByteView View(const PageBuffer& page) { return ByteView{page.data(), page.size()}; }

// Five records with holes between them (loose bytes no slot points at), so
// that the free-space fields no longer give the count.
PageBuffer FragmentedPage(std::vector<uint16_t>* offsets = nullptr) {
  testing::PageBuilder builder;
  for (int i = 0; i < 5; ++i) {
    testing::RecordSpec record;
    record.fixed = testing::I32Bytes(100 + i);
    record.columnCount = 2;
    record.variables = {{testing::TextBytes(std::string(size_t(3 + i), 'a'))}};
    const uint16_t at = builder.AddRecord(record);
    if (offsets != nullptr) offsets->push_back(at);
    builder.AddLooseBytes(Bytes(size_t(7 + 3 * i), 0x5A));
  }
  return builder.page();
}

TEST(SlotCountFromSlotArray, CountsTheEntriesThatPointAtRecordsAndStopsAtTheFirstThatDoesNot) {
  std::vector<uint16_t> offsets;
  const PageBuffer intact = FragmentedPage(&offsets);
  ASSERT_EQ(LoadU16(intact.data() + 22), 5);
  EXPECT_EQ(SlotCountFromSlotArray(View(intact)), 5) << "holes between the records";

  struct Case {
    const char* what;
    int slot;          // entry to write
    uint16_t value;    // its new value
    uint16_t expected;
  };
  const uint16_t third = offsets[2];
  const Case cases[] = {
      {"a leftover entry past the count pointing at the last record again", 5, offsets[4], 5},
      {"a leftover entry pointing into the middle of a record", 5, uint16_t(offsets[1] + 3), 5},
      {"a leftover entry pointing into the header", 5, 40, 5},
      {"a leftover entry pointing past the records into the array", 5, 8100, 5},
      {"a leftover entry pointing at bytes no record holds", 5, uint16_t(offsets[4] + 30), 6},
      {"a freed entry inside the array", 2, 0, 2},
      {"an entry pointing at the record of an earlier slot", 3, third, 3},
  };
  for (const Case& c : cases) {
    PageBuffer page = intact;
    PutU16(page, 8190 - 2 * c.slot, c.value);
    // The leftover that points at loose bytes must look like a record there.
    if (c.expected == 6) {
      testing::RecordSpec leftover;
      leftover.statusA = 0x10;
      leftover.writeVariableCount = true;
      const Bytes stale = testing::EncodeRecord(leftover);
      std::copy(stale.begin(), stale.end(), page.begin() + c.value);
    }
    EXPECT_EQ(SlotCountFromSlotArray(View(page)), c.expected) << c.what;
  }

  // A record whose lengths reach into the slot array, or of a kind that has
  // no place on a data page, ends the walk.
  PageBuffer longRecord = intact;
  PutU16(longRecord, offsets[3] + 2, uint16_t(8190 - 6 - offsets[3]));
  EXPECT_EQ(SlotCountFromSlotArray(View(longRecord)), 3) << "record reaching the array";
  PageBuffer indexRecord = intact;
  indexRecord[offsets[1]] = uint8_t((3 << 1) | 0x10);
  EXPECT_EQ(SlotCountFromSlotArray(View(indexRecord)), 1) << "index record";

  EXPECT_EQ(SlotCountFromSlotArray(ByteView{intact.data(), 100}), 0) << "not a whole page";
  EXPECT_EQ(SlotCountFromSlotArray(View(PageBuffer{})), 0) << "zeroed page";
}

TEST(RecoveredSlotCount, KeepsAPlausibleHeaderCountAndWalksTheArrayOtherwise) {
  const PageBuffer intact = FragmentedPage();
  struct Case {
    const char* what;
    uint16_t header;
    uint16_t expected;
  };
  const Case cases[] = {
      {"the header's count", 5, 5},
      {"count lost", 0, 5},
      {"count one too high (a freed entry)", 6, 6},
      {"count low", 3, 3},
      {"count whose array would cover the records", 4000, 5},
      {"count whose array would start before the page", 0xFF05, 5},
  };
  for (const Case& c : cases) {
    PageBuffer page = intact;
    PutU16(page, 22, c.header);
    EXPECT_EQ(RecoveredSlotCount(View(page), c.header), c.expected) << c.what;
  }
  // One damaged entry inside the array leaves the header's count standing,
  // so the slots after it are still read.
  PageBuffer damagedEntry = intact;
  PutU16(damagedEntry, 8190 - 2 * 1, 7);
  EXPECT_EQ(RecoveredSlotCount(View(damagedEntry), 5), 5);
}

// Page 127 of catalog-2000 holds objects of the object list, records not in
// offset order and a hole before the last ones, and leftover entries past
// its count; its slot count zeroed or grown by a changed high byte comes
// back as it was.
TEST(RecoveredSlotCount, TakesBackTheCountOfARealFragmentedCatalogPage) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  const std::vector<char> file = testing::ReadAll(path);
  constexpr size_t kPageNumber = 127;
  ASSERT_GE(file.size(), (kPageNumber + 1) * size_t(kPageSize));
  PageBuffer intact;
  std::copy_n(file.begin() + std::ptrdiff_t(kPageNumber * kPageSize), kPageSize, intact.begin());
  const uint16_t count = LoadU16(intact.data() + 22);
  ASSERT_EQ(count, 48);
  const int freeSpaceCount = (kPageSize - LoadU16(intact.data() + 30) - LoadU16(intact.data() + 28)) / 2;
  ASSERT_NE(freeSpaceCount, count) << "the free-space fields no longer tell this page's count";

  EXPECT_EQ(SlotCountFromSlotArray(View(intact)), count);
  for (const uint16_t header : {uint16_t(0), uint16_t(count + 0x100), uint16_t(count + 0xFF00), uint16_t(count)}) {
    PageBuffer page = intact;
    PutU16(page, 22, header);
    EXPECT_EQ(RecoveredSlotCount(View(page), header), count) << "header count " << header;
  }
}

}  // namespace
}  // namespace kelvaro
