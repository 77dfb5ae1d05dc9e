// Damaged copies of real data files: the catalog scan and every table read
// must run to their end on them. Users bring files that are cut short,
// half-overwritten or scrambled; whatever the bytes, the reader finishes,
// skips what it cannot take apart and never reads outside a page.
//
// Each case copies a small fixture into a temporary folder, damages the copy
// in one way, with a fixed seed (bytes flipped in catalog and data pages,
// pages zeroed or swapped, the file cut short, slot counts and record
// offsets set to impossible values), then scans it under the version its
// boot page gives and under each version forced, and reads every object of
// the catalog twice: with the whole-table read and with the grid read (first
// grid page, then next-rows pages until none remain). Only sound properties
// are checked: the reads complete, every row carries one text per column,
// the row counts reported match the rows received, and the next-rows steps
// come to an end. What the reads skip is reported: the records a page's
// parse reports are records it skipped, and every run that ended at a page
// it could not read reports that page.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_scan.h"
#include "catalog/catalog_store.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "export/table_script.h"
#include "recovery/row_output.h"
#include "recovery/table_data.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"
#include "record/page_parser.h"
#include "storage/version.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- The file bytes and their pages ----

uint16_t U16(const Bytes& b, size_t at) { return at + 2 <= b.size() ? uint16_t(b[at] | (b[at + 1] << 8)) : 0; }
int32_t I32(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return int32_t(uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
                 (uint32_t(b[at + 3]) << 24));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  if (at + 2 > b.size()) return;
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

size_t PageStart(int32_t page) { return size_t(page) * kPageSize; }
size_t PageCount(const Bytes& b) { return b.size() / kPageSize; }

// The pages of an undamaged file, sorted by what they hold: catalog pages
// (data pages of the system tables the scan reads) and the data pages of
// every other object that hold at least one slot.
struct PageKinds {
  std::vector<int32_t> catalog;
  std::vector<int32_t> data;
};

PageKinds ClassifyPages(const Bytes& file, uint16_t versionWord) {
  // (object id, index id) of the system tables the scan reads; under 2000
  // the index id is not compared.
  std::set<std::pair<int32_t, int>> system;
  const bool is2000 = versionWord < 600;
  if (is2000) {
    system = {{1, -1}, {3, -1}};
  } else if (versionWord == 611) {
    system = {{41, 1}, {13, 0}, {5, 0}, {4, 0}, {34, 1}, {7, 0}};
  } else {
    system = {{41, 1}, {3, 0}, {5, 0}, {34, 1}, {7, 0}};
  }
  PageKinds kinds;
  for (int32_t p = 0; p < int32_t(PageCount(file)); ++p) {
    const size_t at = PageStart(p);
    if (file[at + 1] != 1) continue;
    const int32_t object = I32(file, at + 24);
    const int index = U16(file, at + 6);
    const bool isSystem = system.count({object, is2000 ? -1 : index}) > 0;
    if (isSystem) {
      kinds.catalog.push_back(p);
    } else if (U16(file, at + 22) > 0) {
      kinds.data.push_back(p);
    }
  }
  return kinds;
}

// One record of a page as the file holds it, with the positions of its
// parts (each lies inside the page; -1 where it does not).
struct RecordAt {
  size_t slotEntry = 0;   // page offset of the slot entry
  int record = -1;        // R
  int columnCount = -1;   // position of N
  int variableCount = -1; // position of V
  int offsets = -1;       // first end-offset entry
  int variables = 0;      // V
};

std::vector<RecordAt> Records(const Bytes& file, int32_t page) {
  std::vector<RecordAt> out;
  const size_t base = PageStart(page);
  const int slots = std::min<int>(U16(file, base + 22), 4095);
  for (int k = 0; k < slots; ++k) {
    RecordAt r;
    r.slotEntry = size_t(8190 - 2 * k);
    const int at = U16(file, base + r.slotEntry);
    if (at < 96 || at + 4 > kPageSize) continue;
    r.record = at;
    const int m = U16(file, base + at + 2);
    if (at + m + 2 <= kPageSize) {
      r.columnCount = at + m;
      const int n = U16(file, base + at + m);
      const int v = at + m + 2 + (n + 7) / 8;
      if (v + 2 <= kPageSize) {
        r.variableCount = v;
        r.variables = U16(file, base + v);
        if (v + 2 + 2 * r.variables <= kPageSize) r.offsets = v + 2;
      }
    }
    out.push_back(r);
  }
  return out;
}

// ---- Damage kinds ----

// What a damage works on: the file bytes, its page kinds and a seeded
// generator.
struct Target {
  Bytes& file;
  const PageKinds& kinds;
  std::mt19937& rng;

  int32_t Pick(const std::vector<int32_t>& pages) {
    if (pages.empty()) return -1;
    return pages[std::uniform_int_distribution<size_t>(0, pages.size() - 1)(rng)];
  }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
  uint8_t Byte() { return uint8_t(Between(0, 255)); }
  // `count` pages of `pages`, chosen at random (all of them when count is 0).
  std::vector<int32_t> Some(const std::vector<int32_t>& pages, size_t count) {
    if (count == 0 || count >= pages.size()) return pages;
    std::vector<int32_t> chosen;
    std::sample(pages.begin(), pages.end(), std::back_inserter(chosen), count, rng);
    return chosen;
  }
};

using Damage = std::function<void(Target&)>;

enum class Area { kHeader, kSlotArray, kRecords, kAnywhere };

// Flips `flips` random bytes in `area` of each of `pages` pages of the list.
Damage FlipBytes(bool catalog, Area area, size_t pages, int flips) {
  return [=](Target& t) {
    for (int32_t page : t.Some(catalog ? t.kinds.catalog : t.kinds.data, pages)) {
      const size_t base = PageStart(page);
      const int slots = std::min<int>(U16(t.file, base + 22), 4000);
      for (int i = 0; i < flips; ++i) {
        int at = 0;
        switch (area) {
          case Area::kHeader: at = t.Between(0, 95); break;
          case Area::kSlotArray: at = t.Between(kPageSize - 2 * std::max(slots, 1), kPageSize - 1); break;
          case Area::kRecords: at = t.Between(96, kPageSize - 2 * std::max(slots, 1) - 1); break;
          case Area::kAnywhere: at = t.Between(0, kPageSize - 1); break;
        }
        t.file[base + size_t(at)] ^= uint8_t(1u << t.Between(0, 7));
      }
    }
  };
}

// Random bytes over the whole file, `count` of them.
Damage Scatter(int count) {
  return [=](Target& t) {
    for (int i = 0; i < count; ++i) {
      t.file[std::uniform_int_distribution<size_t>(0, t.file.size() - 1)(t.rng)] = t.Byte();
    }
  };
}

// The boot page's version word (page 9, offset 100).
Damage VersionWord(uint16_t word) {
  return [=](Target& t) { Put16(t.file, PageStart(9) + 100, word); };
}

Damage ZeroPage(std::function<int32_t(Target&)> which) {
  return [=](Target& t) {
    const int32_t page = which(t);
    if (page < 0) return;
    std::fill_n(t.file.begin() + std::ptrdiff_t(PageStart(page)), kPageSize, uint8_t(0));
  };
}

Damage FillPage(std::function<int32_t(Target&)> which, uint8_t value) {
  return [=](Target& t) {
    const int32_t page = which(t);
    if (page < 0) return;
    std::fill_n(t.file.begin() + std::ptrdiff_t(PageStart(page)), kPageSize, value);
  };
}

Damage SwapPages(bool firstCatalog, bool secondCatalog) {
  return [=](Target& t) {
    const int32_t a = t.Pick(firstCatalog ? t.kinds.catalog : t.kinds.data);
    const int32_t b = t.Pick(secondCatalog ? t.kinds.catalog : t.kinds.data);
    if (a < 0 || b < 0 || a == b) return;
    std::swap_ranges(t.file.begin() + std::ptrdiff_t(PageStart(a)),
                     t.file.begin() + std::ptrdiff_t(PageStart(a) + kPageSize),
                     t.file.begin() + std::ptrdiff_t(PageStart(b)));
  };
}

// The file cut to `size(t)` bytes.
Damage Truncate(std::function<size_t(Target&)> size) {
  return [=](Target& t) { t.file.resize(std::min(t.file.size(), size(t))); };
}

// A header field of every page of the list set to `value`.
Damage HeaderField(bool catalog, size_t offset, uint16_t value) {
  return [=](Target& t) {
    for (int32_t page : catalog ? t.kinds.catalog : t.kinds.data) Put16(t.file, PageStart(page) + offset, value);
  };
}

// Every record of `pages` pages of the list changed by `change`.
Damage EveryRecord(bool catalog, size_t pages, std::function<void(Target&, size_t base, const RecordAt&)> change) {
  return [=](Target& t) {
    for (int32_t page : t.Some(catalog ? t.kinds.catalog : t.kinds.data, pages)) {
      for (const RecordAt& r : Records(t.file, page)) change(t, PageStart(page), r);
    }
  };
}

Damage SlotEntries(bool catalog, std::function<uint16_t(Target&, int k)> value) {
  return EveryRecord(catalog, 0, [value](Target& t, size_t base, const RecordAt& r) {
    Put16(t.file, base + r.slotEntry, value(t, int(8190 - r.slotEntry) / 2));
  });
}

Damage FixedEnd(bool catalog, uint16_t value) {
  return EveryRecord(catalog, 0,
                     [value](Target& t, size_t base, const RecordAt& r) { Put16(t.file, base + r.record + 2, value); });
}

Damage ColumnCount(bool catalog, uint16_t value) {
  return EveryRecord(catalog, 0, [value](Target& t, size_t base, const RecordAt& r) {
    if (r.columnCount >= 0) Put16(t.file, base + size_t(r.columnCount), value);
  });
}

Damage VariableCount(bool catalog, uint16_t value) {
  return EveryRecord(catalog, 0, [value](Target& t, size_t base, const RecordAt& r) {
    if (r.variableCount >= 0) Put16(t.file, base + size_t(r.variableCount), value);
  });
}

// Each end-offset entry of every record set by `value` (entry i of V).
Damage EndOffsets(bool catalog, std::function<uint16_t(Target&, int i, int count)> value) {
  return EveryRecord(catalog, 0, [value](Target& t, size_t base, const RecordAt& r) {
    if (r.offsets < 0) return;
    for (int i = 0; i < r.variables; ++i) Put16(t.file, base + size_t(r.offsets + 2 * i), value(t, i, r.variables));
  });
}

// The bytes after the end-offset array of every record (variable data, text
// pointers) replaced by random bytes up to the next 64 bytes.
Damage VariableData(bool catalog) {
  return EveryRecord(catalog, 0, [](Target& t, size_t base, const RecordAt& r) {
    if (r.offsets < 0) return;
    const int from = r.offsets + 2 * r.variables;
    for (int at = from; at < std::min(from + 64, kPageSize); ++at) t.file[base + size_t(at)] = t.Byte();
  });
}

// Bytes of the fixed part of every record (R + 4 up to M) replaced by random
// bytes, each with probability 1 / `oneIn`: values the decoders must take as
// they come (dates far out of range, decimals past their precision, NaN).
Damage FixedPart(bool catalog, int oneIn) {
  return EveryRecord(catalog, 0, [oneIn](Target& t, size_t base, const RecordAt& r) {
    if (r.columnCount < 0) return;
    for (int at = r.record + 4; at < r.columnCount; ++at) {
      if (t.Between(1, oneIn) == 1) t.file[base + size_t(at)] = t.Byte();
    }
  });
}

// Status byte A of every record set to `value`.
Damage StatusByte(bool catalog, uint8_t value) {
  return EveryRecord(catalog, 0,
                     [value](Target& t, size_t base, const RecordAt& r) { t.file[base + size_t(r.record)] = value; });
}

int32_t FirstCatalogPage(Target& t) { return t.kinds.catalog.empty() ? -1 : t.kinds.catalog.front(); }
int32_t SomeCatalogPage(Target& t) { return t.Pick(t.kinds.catalog); }
int32_t SomeDataPage(Target& t) { return t.Pick(t.kinds.data); }
size_t MidCatalog(Target& t) {
  if (t.kinds.catalog.empty()) return t.file.size() / 2;
  return PageStart(t.kinds.catalog[t.kinds.catalog.size() / 2]) + 4000;
}

// How a damaged copy is laid out and read.
struct DamageKind {
  const char* name;
  Damage damage;
  int seeds = 1;               // random damage: run with this many seeds (2 or more)
  bool readsPfs = false;       // read with the free-page option on (else alternating)
  int32_t splitAtPage = 0;     // > 0: pages from here on go to a secondary file
};

const std::vector<DamageKind>& DamageKinds() {
  static const std::vector<DamageKind> kinds = {
      {"undamaged", [](Target&) {}},
      // Bytes flipped.
      {"catalog page headers flipped", FlipBytes(true, Area::kHeader, 4, 6), 2},
      {"catalog slot arrays flipped", FlipBytes(true, Area::kSlotArray, 4, 12), 2},
      {"catalog record bytes flipped", FlipBytes(true, Area::kRecords, 6, 40), 3},
      {"data page headers flipped", FlipBytes(false, Area::kHeader, 6, 6), 2},
      {"data slot arrays flipped", FlipBytes(false, Area::kSlotArray, 6, 12), 2},
      {"data record bytes flipped", FlipBytes(false, Area::kRecords, 0, 40), 3},
      {"catalog pages shot through", FlipBytes(true, Area::kAnywhere, 0, 200), 2},
      {"random bytes over the file", Scatter(3000), 3},
      {"catalog fixed parts random", FixedPart(true, 6), 4},
      {"data fixed parts random", FixedPart(false, 2), 4},
      // The boot page's version word.
      {"version word 0", VersionWord(0)},
      {"version word 65535", VersionWord(65535)},
      {"version word 539", VersionWord(539)},
      {"version word 611", VersionWord(611)},
      {"version word 655", VersionWord(655)},
      // Whole pages.
      {"boot page zeroed", ZeroPage([](Target&) { return 9; })},
      {"file header and pfs zeroed", [](Target& t) {
         ZeroPage([](Target&) { return 0; })(t);
         ZeroPage([](Target&) { return 1; })(t);
       }},
      {"first catalog page zeroed", ZeroPage(FirstCatalogPage)},
      {"a catalog page filled with 0xFF", FillPage(SomeCatalogPage, 0xFF)},
      {"a data page filled with 0xFF", FillPage(SomeDataPage, 0xFF)},
      {"a data page zeroed", ZeroPage(SomeDataPage)},
      {"two catalog pages swapped", SwapPages(true, true)},
      {"catalog and data page swapped", SwapPages(true, false)},
      {"two data pages swapped", SwapPages(false, false)},
      // Cut short.
      {"cut to 0 bytes", Truncate([](Target&) { return size_t(0); })},
      {"cut inside the file header", Truncate([](Target&) { return size_t(100); })},
      {"cut inside the boot page", Truncate([](Target&) { return PageStart(9) + 60; })},
      {"cut after the boot page", Truncate([](Target&) { return PageStart(10); })},
      {"cut mid-catalog, mid-page", Truncate(MidCatalog)},
      {"cut mid-page past the half", Truncate([](Target& t) { return PageStart(int32_t(PageCount(t.file) / 2)) + 4097; })},
      {"cut one byte short", Truncate([](Target& t) { return t.file.size() - 1; })},
      // Header fields.
      {"catalog slot counts 65535", HeaderField(true, 22, 0xFFFF)},
      {"data slot counts 65535", HeaderField(false, 22, 0xFFFF)},
      {"data slot counts 4096", HeaderField(false, 22, 4096)},
      // Allocation pages, read with the free-page option.
      {"pfs page bytes random", [](Target& t) {
         for (int at = 96; at < kPageSize; ++at) t.file[PageStart(1) + size_t(at)] = t.Byte();
       }, 2, true},
      {"a data page posing as pfs", [](Target& t) {
         const int32_t page = t.Pick(t.kinds.data);
         const size_t base = PageStart(page);
         std::fill_n(t.file.begin() + std::ptrdiff_t(base + 96), kPageSize - 96, uint8_t(0x40));
         t.file[base + 1] = 11;                         // page type PFS
         Put16(t.file, base + 32, 0);                   // its page number 0 (a PFS number)
         Put16(t.file, base + 34, 0);
         Put16(t.file, base + 96, 0x7FFF);              // record length
         Put16(t.file, base + 8190, 96);                // slot 0
       }, 1, true},
      {"pfs claims page 1 far from the start", [](Target& t) {
         const int32_t page = t.kinds.data.back();
         const size_t base = PageStart(page);
         t.file[base + 1] = 11;
         Put16(t.file, base + 32, 1);
         Put16(t.file, base + 34, 0);
         Put16(t.file, base + 8190, 8000);
         Put16(t.file, base + 8002, 0x7FFF);
       }, 1, true},
      // A set of two files: the second half of the pages in a secondary file.
      {"second half in a secondary file", [](Target&) {}, 1, false, -2},
      {"secondary file cut mid-page", Truncate([](Target& t) { return t.file.size() - 5000; }), 1, false, -2},
      {"secondary file holding one byte",
       Truncate([](Target& t) { return PageStart(int32_t(PageCount(t.file) / 2)) + 1; }), 1, false, -2},
      {"torn bits on, catalog pages", [](Target& t) {
         for (int32_t page : t.kinds.catalog) {
           t.file[PageStart(page) + 5] |= 1;
           Put16(t.file, PageStart(page) + 60, 0xAAA9);
           Put16(t.file, PageStart(page) + 62, 0xFFFF);
         }
       }},
      // Slot entries.
      {"catalog slots point at the page end", SlotEntries(true, [](Target&, int) { return uint16_t(8191); })},
      {"data slots point at 8190", SlotEntries(false, [](Target&, int) { return uint16_t(8190); })},
      {"data slots point into the header", SlotEntries(false, [](Target& t, int) { return uint16_t(t.Between(0, 95)); })},
      {"data slots point anywhere", SlotEntries(false, [](Target& t, int) { return uint16_t(t.Between(0, 65535)); }), 2},
      {"catalog slots point near the end", SlotEntries(true, [](Target& t, int) { return uint16_t(t.Between(8150, 8190)); })},
      // Record fields.
      {"catalog fixed ends 65535", FixedEnd(true, 0xFFFF)},
      {"data fixed ends 65535", FixedEnd(false, 0xFFFF)},
      {"data fixed ends 0", FixedEnd(false, 0)},
      {"data fixed ends 3", FixedEnd(false, 3)},
      {"catalog column counts 65535", ColumnCount(true, 0xFFFF)},
      {"data column counts 65535", ColumnCount(false, 0xFFFF)},
      {"data column counts 0", ColumnCount(false, 0)},
      {"catalog variable counts 255", VariableCount(true, 255)},
      {"data variable counts 255", VariableCount(false, 255)},
      {"data variable counts 65535", VariableCount(false, 0xFFFF)},
      {"catalog end offsets past the page", EndOffsets(true, [](Target&, int, int) { return uint16_t(0x7FFF); })},
      {"data end offsets past the page", EndOffsets(false, [](Target&, int, int) { return uint16_t(0xFFFF); })},
      {"data end offsets at the page end", EndOffsets(false, [](Target&, int i, int) { return uint16_t(8190 + i); })},
      {"data end offsets descending", EndOffsets(false, [](Target&, int i, int n) { return uint16_t(0x80 + 8 * (n - i)); })},
      {"data end offsets random", EndOffsets(false, [](Target& t, int, int) { return uint16_t(t.Between(0, 65535)); }), 2},
      {"catalog end offsets random", EndOffsets(true, [](Target& t, int, int) { return uint16_t(t.Between(0, 65535)); }), 2},
      {"data variable bytes random", VariableData(false), 2},
      {"catalog variable bytes random", VariableData(true), 2},
      {"data status bytes 0x3E", StatusByte(false, 0x3E)},
      {"data status bytes 0x30", StatusByte(false, 0x30)},
      {"catalog status bytes 0x10", StatusByte(true, 0x10)},
  };
  return kinds;
}

// ---- Reading a damaged copy ----

using testing::CollectingSink;

// Counts the rows and writes them as the command line does (csv or tsv), to
// an output that drops them.
class CountAndWrite final : public RowSink {
 public:
  CountAndWrite(RowFormat format, OutputBuffer& output) : text(format, output) {}
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override {
    count.StoreCatalogRow(objectId, columns, values);
    text.StoreCatalogRow(objectId, columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    count.AppendGridRow(columns, values);
    text.AppendGridRow(columns, values);
  }
  CollectingSink count{CollectingSink::Keep::kCounts};
  RowTextSink text;
};

// An output descriptor that drops what is written to it.
struct DevNull {
  DevNull() : fd(::open("/dev/null", O_WRONLY)) {}
  ~DevNull() { ::close(fd); }
  int fd;
};

struct ReadTotals {
  bool complete = false;
  int64_t objects = 0;
  int64_t wholeRows = 0;
  int64_t gridRows = 0;
};

// Scans `path` with its secondary files (forcing `version` unless kUnknown, with
// the free-page option as given) and reads every object both ways. Failures
// of the sound properties are reported with `label`. A file shared with
// other test programs (`sharedFile`) is scanned again while they hold its lock.
ReadTotals ScanAndReadAll(const std::string& path, const std::vector<std::string>& secondary,
                          SqlVersion version, bool skipFreePages, const std::string& label,
                          bool sharedFile = false) {
  ReadTotals totals;
  testing::CoreRecords r;
  CatalogScanRequest request;
  request.primaryPath = path;
  request.secondaryPaths = secondary;
  request.forcedVersion = version;
  request.pages.skipFreePages = skipFreePages;
  CollectingSink scanRows(CollectingSink::Keep::kCounts);
  const CatalogScanContext scan = r.ScanContext(&scanRows);
  const CatalogScanResult result = sharedFile ? r.ScanFixture(request, scan) : CatalogScan(request, scan);
  EXPECT_EQ(scanRows.misshapen, 0) << label;
  if (result.status != CatalogScanStatus::kComplete) return totals;
  totals.complete = true;
  EXPECT_EQ(result.treeNames.size(), r.store.ObjectRows.size()) << label;
  EXPECT_FALSE(r.shared.CatalogMode) << label;

  PageRunOptions pages;
  pages.skipFreePages = skipFreePages;
  const DevNull devNull;
  OutputBuffer output(devNull.fd);
  const std::vector<ObjectRow> objects = r.store.ObjectRows;  // the reads refill parts of the store
  for (const ObjectRow& object : objects) {
    ++totals.objects;
    const std::string where = label + ", object " + std::to_string(object.id) + " " + object.name;
    // The whole-table read.
    TableReadPlanRequest planRequest;
    planRequest.objectId = object.id;
    planRequest.objectType = object.xtype;
    const TableReadPlan plan = PlanTableRead(planRequest, r.shared.SqlVersion, r.store);
    if (plan.status == TablePlanStatus::kReady) {
      // The table script of whatever columns the catalog gave.
      EXPECT_EQ(TableScriptLines(object.name, plan.columns).size(), plan.columns.size() + 2) << where;
      EXPECT_FALSE(TableScriptRequest(object.name, plan.columns).empty()) << where;

      CountAndWrite sink(object.id % 2 == 0 ? RowFormat::kCsv : RowFormat::kTsv, output);
      sink.text.WriteHeader(plan.columns);
      DamageReport damage;
      const TableRowsContext rows = r.RowsContext(&damage);
      const TableReadTotals read = ReadTableRows(plan, pages, rows, sink, r.run);
      // Every run that ended at a page it could not read says so.
      EXPECT_EQ(damage.Count(DamageReason::kPageNotRead), read.failedPages) << where;
      output.Flush();
      EXPECT_FALSE(output.failed()) << where;
      EXPECT_EQ(sink.count.misshapen, 0) << where;
      EXPECT_EQ(read.rows, sink.count.gridRows) << where;
      EXPECT_EQ(sink.text.rowsWritten() + sink.text.droppedRows(), sink.count.gridRows) << where;
      EXPECT_LE(read.pagesParsed, read.pages) << where;
      totals.wholeRows += sink.count.gridRows;
      // The parser drops a record whose decoding throws; the decoders take
      // any bytes without throwing, so no record of the last unit's pages
      // is dropped.
      CollectingSink again(CollectingSink::Keep::kCounts);
      // Records reported skipped are records the parse skipped, on that page.
      DamageReport pageDamage;
      const PageParseContext parse = r.ParseContext(again, plan.columns, &pageDamage);
      const int32_t key = plan.units.empty() ? 0 : plan.units.back().objectPart;
      for (int32_t page : r.run.PageList) {
        PageParseStats stats;
        pageDamage.Reset();
        if (ParsePage(parse, key, page, &stats)) {
          EXPECT_EQ(stats.droppedSlots, 0) << where << ", page " << page;
          EXPECT_LE(pageDamage.records(), stats.skippedSlots) << where << ", page " << page;
          EXPECT_LE(pageDamage.distinctPages(), 1u) << where << ", page " << page;
          EXPECT_TRUE(pageDamage.total() == 0 || pageDamage.NamesPage(page)) << where << ", page " << page;
          // A page read although its check failed is this page.
          for (const DoubtfulPage& doubtful : pageDamage.doubtfulPages()) {
            EXPECT_EQ(doubtful.page, page) << where;
            EXPECT_EQ(doubtful.rows, stats.rows) << where << ", page " << page;
          }
        }
      }
    }

    // The grid read: the first grid page, then next-rows pages.
    CollectingSink grid(CollectingSink::Keep::kCounts);
    r.shared.CommandContext = CommandKind::kNone;
    const TableReadContext context = r.ReadContext(grid);
    // The next-rows steps after a first grid page read with page key `key`.
    const auto nextRows = [&](const TableDataResult& first, int32_t key, const std::string& at) {
      if (r.run.failedPageIndex < 0) {
        EXPECT_EQ(first.rowCount, grid.dataRows) << at;
      }
      bool more = first.morePages;
      // Each next-rows step parses at least one page, so PageList bounds them.
      size_t steps = 0;
      while (more && steps <= r.run.PageList.size()) {
        const int32_t before = r.run.NextPageIndex;
        const NextRowsResult next = NextRowsPage(key, context);
        ++steps;
        if (next.failedPageIndex >= 0) break;
        EXPECT_EQ(next.rowCount, grid.dataRows) << at;
        EXPECT_GT(r.run.NextPageIndex, before) << at;
        more = next.morePages;
      }
      EXPECT_FALSE(more) << at << ": next-rows steps did not come to an end";
    };
    TableDataRequest dataRequest;
    dataRequest.objectType = object.xtype;
    dataRequest.objectId = object.id;
    dataRequest.pages = pages;
    const TableDataResult first = LoadTableData(dataRequest, context);
    if (first.outcome != TableDataOutcome::kRead) continue;
    const bool is2000 = r.shared.SqlVersion == SqlVersion::k2000;
    const bool procedure = !is2000 && !first.partsChosen;
    nextRows(first, is2000 ? object.id : procedure ? kProcedureObjectPart : first.objectPart, where);
    totals.gridRows += grid.gridRows;  // the first partition
    // The other partitions, as the partition list browses them.
    for (size_t i = 1; i < first.partitionCaptions.size(); ++i) {
      const std::string partition = where + ", " + first.partitionCaptions[i];
      const BrowseResult browse = BrowsePartition(int(i), first.partitionCaptions[i], r.store, r.shared);
      TableDataRequest browsed = dataRequest;
      browsed.givenObjectPart = browse.objectPart;
      browsed.givenIndexPart = browse.indexPart;
      const TableDataResult page = LoadTableData(browsed, context);
      EXPECT_EQ(page.outcome, TableDataOutcome::kRead) << partition;
      nextRows(page, browse.objectPart, partition);
    }
    EXPECT_EQ(grid.misshapen, 0) << where;
  }
  return totals;
}

struct FixtureFile {
  const char* relative;
  uint16_t versionWord;
};

const FixtureFile kFiles[] = {
    {"catalog-2000/catalog_Data.MDF", 539},
    {"pubs-2005-a/pubs.mdf", 611},
    {"northwind-2008-a/northwnd.mdf", 655},
};

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class CorruptedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-corrupt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Damages a copy of `file` with `kind` (seeded by `seed`) and reads it
  // under the detected version and each forced one, with the free-page
  // option as given.
  void Run(const FixtureFile& file, const Bytes& original, const PageKinds& pages, const DamageKind& kind,
           uint32_t seed, bool skipFreePages) {
    Bytes copy = original;
    std::mt19937 rng(seed);
    Target target{copy, pages, rng};
    kind.damage(target);
    const std::filesystem::path path = dir_ / "damaged.mdf";
    std::vector<std::string> secondary;
    // A negative split point counts in halves of the file.
    const size_t split = kind.splitAtPage < 0 ? PageStart(int32_t(PageCount(original) / 2)) : PageStart(kind.splitAtPage);
    if (kind.splitAtPage != 0 && split < copy.size()) {
      WriteAll(path, Bytes(copy.begin(), copy.begin() + std::ptrdiff_t(split)));
      secondary.push_back((dir_ / "damaged.ndf").string());
      WriteAll(secondary.back(), Bytes(copy.begin() + std::ptrdiff_t(split), copy.end()));
    } else {
      WriteAll(path, copy);
    }
    const SqlVersion versions[] = {SqlVersion::kUnknown, SqlVersion::k2000, SqlVersion::k2005,
                                   SqlVersion::k2008};
    const char* versionNames[] = {"detected", "forced 2000", "forced 2005", "forced 2008"};
    for (size_t v = 0; v < std::size(versions); ++v) {
      const std::string label = std::string(file.relative) + ", " + kind.name + " (seed " + std::to_string(seed) +
                                (skipFreePages ? ", free pages skipped), " : "), ") + versionNames[v];
      try {
        const ReadTotals totals = ScanAndReadAll(path.string(), secondary, versions[v], skipFreePages, label);
        const std::string name = kind.name;
        if ((name == "undamaged" || name == "second half in a secondary file") && v == 0) {
          // The harness really reads: the undamaged file yields its rows.
          EXPECT_TRUE(totals.complete) << label;
          EXPECT_GT(totals.objects, 0) << label;
          EXPECT_GT(totals.wholeRows, 0) << label;
          EXPECT_EQ(totals.gridRows, totals.wholeRows) << label;
        }
      } catch (const ConversionError& e) {
        ADD_FAILURE() << label << ": ConversionError without a start-from-page text: " << e.what();
      } catch (const std::exception& e) {
        ADD_FAILURE() << label << ": exception " << e.what();
      }
    }
  }

  std::filesystem::path dir_;
};

TEST_F(CorruptedFiles, EveryDamageKindOnEveryFixtureReadsToTheEnd) {
  // $KELVARO_DAMAGE_ROUNDS multiplies the seeds of the random kinds for a
  // longer search by hand; CI runs one round.
  const char* roundsText = std::getenv("KELVARO_DAMAGE_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 1;
  int files = 0;
  for (size_t f = 0; f < std::size(kFiles); ++f) {
    const std::string source = testing::FixturePath(kFiles[f].relative);
    if (source.empty()) continue;
    ++files;
    const Bytes original = ReadAll(source);
    ASSERT_EQ(original.size() % kPageSize, 0u) << kFiles[f].relative;
    ASSERT_EQ(U16(original, PageStart(9) + 100), kFiles[f].versionWord) << kFiles[f].relative;
    const PageKinds pages = ClassifyPages(original, kFiles[f].versionWord);
    ASSERT_FALSE(pages.catalog.empty()) << kFiles[f].relative;
    ASSERT_FALSE(pages.data.empty()) << kFiles[f].relative;
    const std::vector<DamageKind>& kinds = DamageKinds();
    for (size_t k = 0; k < kinds.size(); ++k) {
      const int seeds = kinds[k].seeds > 1 ? kinds[k].seeds * rounds : 1;
      for (int s = 0; s < seeds; ++s) {
        Run(kFiles[f], original, pages, kinds[k], uint32_t(10000 * (f + 1) + 100 * k + s),
            kinds[k].readsPfs || (k + size_t(s)) % 2 == 1);
      }
    }
  }
  if (files == 0) GTEST_SKIP() << "no fixture found in " << testing::FixturesDir();
}

// A file cut short by its owner: its catalog points at pages past the end.
TEST_F(CorruptedFiles, FileCutShortByItsOwnerReadsToTheEnd) {
  KELVARO_REQUIRE_FIXTURE(path, "aspnetdb-2008r2-truncated/ASPNETDB.MDF");
  const SqlVersion versions[] = {SqlVersion::kUnknown, SqlVersion::k2000, SqlVersion::k2005,
                                 SqlVersion::k2008};
  for (const SqlVersion version : versions) {
    for (bool skipFreePages : {false, true}) {
      const std::string label = std::string("truncated aspnetdb, version ") +
                                (version != SqlVersion::kUnknown ? SqlVersionText(version) : "detected") +
                                (skipFreePages ? ", free pages skipped" : "");
      try {
        const ReadTotals totals = ScanAndReadAll(path, {}, version, skipFreePages, label, true);
        if (version == SqlVersion::kUnknown && !skipFreePages) {
          EXPECT_TRUE(totals.complete) << label;
          EXPECT_GT(totals.objects, 0) << label;
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << label << ": exception " << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace kelvaro
