// Cuts the large-value fetch seeds out of a real data file (lob_seeds.h).
#include "lob_seeds.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_scan.h"
#include "catalog/catalog_store.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "record/value_decoder.h"
#include "recovery/lob_fetch.h"
#include "recovery/whole_table_read.h"
#include "storage/page.h"
#include "storage/page_reader.h"

namespace kelvaro::fuzz {

namespace {

// The target's selector: bits 0-2 the type, bits 4-6 the pointer's length.
constexpr int32_t kTypes[] = {kLobImage, kLobText, kLobNText, kLobVarBinary, kLobVarChar, kLobNVarChar};
// Listed in the order of the target's selector bits 4-6; a pointer of any other length yields no
// seed.
constexpr size_t kPointerBytes[] = {16, 24, 36, 48, 60, 72};
// The target holds at most four pages, so fetches that read more are dropped.
constexpr size_t kMaxSeedPages = 4;
// At most two seeds are kept for each pair of pointer kind and column type.
constexpr int kPerKindAndType = 2;
constexpr int64_t kRowsPerTable = 2000;

// Gives the position of `value`, or -1; it serves both as the large-type filter and as the
// selector's type bits.
int IndexOf(const int32_t* begin, const int32_t* end, int32_t value) {
  const int32_t* found = std::find(begin, end, value);
  return found == end ? -1 : int(found - begin);
}

// Either case is accepted; -1 makes the caller drop the whole pointer.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The pointer cells of the large-value columns of each row.
class PointerSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  // Trims control characters first, then keeps cells marked with LobMarker in columns of the six
  // fetch types, storing the hex after the marker together with that type.
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    for (size_t c = 0; c < columns.size() && c < values.size(); ++c) {
      const std::string_view cell = TrimControls(values[c]);
      if (!cell.starts_with(LobMarker)) continue;
      if (IndexOf(std::begin(kTypes), std::end(kTypes), columns[c].xtype) < 0) continue;
      found.emplace_back(std::string(cell.substr(LobMarker.size())), columns[c].xtype);
    }
  }
  std::vector<std::pair<std::string, int32_t>> found;  // pointer hex, column type
};

}  // namespace

// Scans the file's catalog, reads each table that has a large-value column with a row limit of
// kRowsPerTable to collect pointers, fetches each candidate again from the file while recording
// its pages, and writes selector, pointer and pages as stem-<n>. It returns how many files were
// written, or 0 when the scan does not complete.
size_t WriteLobSeeds(const std::filesystem::path& file, const std::filesystem::path& outDir,
                     const std::string& stem) {
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
  MessageTables messages;
  BuildEnglishTable(messages);
  SelectLanguage(messages, 1);
  TraceLog trace("/proc/kelvaro-fuzz-no-trace", "I:", TraceFileMode::KeepOpen);
  FileSet files;
  SqlVersion choice = SqlVersion::k2000;
  SharedValues shared;
  CatalogStore store;
  ColumnDescriptors columns;
  TableShape shape;
  PageRunState run;
  PageSkipOptions skip;
  NullHost host;

  CatalogScanRequest request;
  request.primaryPath = file.string();
  const CatalogScanContext scan{files, choice, shared, store, columns, shape, run,
                                skip,  messages, text,  trace, host,  nullptr, nullptr};
  if (CatalogScan(request, scan).status != CatalogScanStatus::kComplete) return 0;

  PointerSink pointers;
  const std::vector<ObjectRow> objects = store.ObjectRows;
  for (const ObjectRow& object : objects) {
    TableReadPlanRequest planRequest;
    planRequest.objectId = object.id;
    planRequest.objectType = object.xtype;
    const TableReadPlan plan = PlanTableRead(planRequest, shared.SqlVersion, store);
    if (plan.status != TablePlanStatus::kReady) continue;
    const bool large = std::any_of(plan.columns.begin(), plan.columns.end(), [](const ColumnDescriptor& c) {
      return IndexOf(std::begin(kTypes), std::end(kTypes), c.xtype) >= 0;
    });
    // Only tables with a column of the six fetch types are read, since no other column holds
    // pointers the sink keeps.
    if (!large) continue;
    const TableRowsContext rows{files, shared, skip, trace, text, messages, host, nullptr};
    ReadTableRows(plan, PageRunOptions{}, rows, pointers, run, kRowsPerTable);
  }

  // The pointers as found, and two cut from each in-row root of level 0:
  // the root with its first link only (24 bytes), and a row-overflow
  // pointer to the data record that link names (the root's bytes 16-23 are
  // the page id, file id and slot of its first link, where a row-overflow
  // pointer keeps them; its byte 0 says 2).
  std::vector<std::pair<std::vector<uint8_t>, int32_t>> candidates;
  for (const auto& [hex, type] : pointers.found) {
    std::vector<uint8_t> bytes;
    // An odd count of digits, or any pair with a non-hex digit, drops the pointer; the loop stops
    // at the first bad pair.
    bool ok = hex.size() % 2 == 0;
    for (size_t i = 0; ok && i < hex.size(); i += 2) {
      const int high = HexDigit(hex[i]);
      const int low = HexDigit(hex[i + 1]);
      ok = high >= 0 && low >= 0;
      bytes.push_back(uint8_t(high * 16 + low));
    }
    if (!ok) continue;
    candidates.emplace_back(bytes, type);
    if (bytes.size() > 24 && bytes[0] == 4 && bytes[2] == 0) {
      std::vector<uint8_t> root(bytes.begin(), bytes.begin() + 24);
      candidates.emplace_back(root, type);
      // The 24-byte root is stored before its first byte changes, so both cut forms become
      // candidates.
      root[0] = 2;
      candidates.emplace_back(root, type);
    }
  }

  std::map<std::pair<int, int32_t>, int> perKindAndType;
  size_t written = 0;
  for (const auto& [bytes, type] : candidates) {
    // The position of the byte count in kPointerBytes: 24 bytes gives 1, and a count not listed
    // gives 6 and is skipped.
    const size_t lengthIndex =
        size_t(std::find(std::begin(kPointerBytes), std::end(kPointerBytes), bytes.size()) - std::begin(kPointerBytes));
    if (lengthIndex >= std::size(kPointerBytes)) continue;
    std::string hex;
    for (uint8_t b : bytes) {
      hex += "0123456789ABCDEF"[b >> 4];
      hex += "0123456789ABCDEF"[b & 15];
    }

    // `read` keeps each page's number once, in the order first read, and `seen` keeps that first
    // copy of its bytes.
    std::vector<int32_t> read;
    std::map<int32_t, PageBuffer> seen;
    // Table-data mode matches the selector's bit 3, which is left at 0.
    shared.RecoveryMode = GridContent::kTableData;
    LobFetchContext context{files, shared};
    context.readPage = [&](int32_t g, PageBuffer& buffer) {
      if (!ReadPage(files, g, buffer)) return false;
      if (seen.emplace(g, buffer).second) read.push_back(g);
      return true;
    };
    const LobFetchResult result = FetchLobValue(hex, type, context);
    // A candidate is kept only when the fetch got a value from one to four pages.
    if (!result.fetched || read.empty() || read.size() > kMaxSeedPages) continue;
    int& count = perKindAndType[{int(result.kind), type}];
    if (count >= kPerKindAndType) continue;
    ++count;

    const int typeIndex = IndexOf(std::begin(kTypes), std::end(kTypes), type);
    std::vector<uint8_t> seed;
    // The type index goes in bits 0-2 and the length index in bits 4-6, so a text pointer of 24
    // bytes gives 1 | 1 << 4 = 0x11.
    seed.push_back(uint8_t(typeIndex | (lengthIndex << 4)));
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    // Each page goes in whole, in first-read order.
    for (int32_t g : read) seed.insert(seed.end(), seen[g].begin(), seen[g].end());
    // The name's number counts only successful writes.
    std::ofstream out(outDir / (stem + "-" + std::to_string(written)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    if (out) ++written;
  }
  return written;
}

}  // namespace kelvaro::fuzz
