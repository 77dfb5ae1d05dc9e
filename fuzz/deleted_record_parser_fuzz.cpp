// Fuzz target: one data page through the deleted-record parser, both passes.
//
// Input: the 8192 bytes of a page (a shorter input is padded with zeros),
// then an optional selector byte choosing the column-descriptor set
// (descriptor_sets.h) and an optional mode byte: bits 0-1 the search mode of
// the second pass (restricted, easy, signature), bit 2 the page marked
// unallocated, bits 3-4 the version whose table shape is used. The page's
// own slot count (offset 22) says how many slots are walked. Every value of
// every row found is touched, so a text that was never properly built shows
// up under AddressSanitizer; every row's place must be one the parser gives.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "common/codepage.h"
#include "common/damage_report.h"
#include "descriptor_sets.h"
#include "record/column_descriptors.h"
#include "record/deleted_record_parser.h"
#include "storage/page.h"

namespace {

using namespace kelvaro;

class TouchingSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors& columns, const RowValues& values) override {
    Touch(columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    Touch(columns, values);
  }
  void Touch(const ColumnDescriptors& columns, const RowValues& values) {
    if (values.size() != columns.size()) __builtin_trap();
    for (const std::string& v : values) {
      for (char ch : v) sum += uint8_t(ch);
    }
  }
  uint64_t sum = 0;
};

struct Fixed {
  std::vector<fuzz::DescriptorSet> sets = fuzz::AllDescriptorSets();
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
};

constexpr DeletedScanMode kModes[] = {DeletedScanMode::kRestricted, DeletedScanMode::kEasy,
                                      DeletedScanMode::kSignature, DeletedScanMode::kEasy};
constexpr SqlVersion kVersions[] = {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008, SqlVersion::k2016};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed fixed;
  PageBuffer page{};
  std::memcpy(page.data(), data, size < page.size() ? size : page.size());
  const uint8_t selector = size > page.size() ? data[page.size()] : 0;
  const uint8_t modeByte = size > page.size() + 1 ? data[page.size() + 1] : 0;
  const fuzz::DescriptorSet& set = fixed.sets[(selector & 0x7F) % fixed.sets.size()];
  const RowRoute route = (selector & 0x80) != 0 ? RowRoute::kCatalogStore : RowRoute::kGrid;
  const DeletedScanMode mode = kModes[modeByte & 3];
  const bool unallocated = (modeByte & 4) != 0;
  const TableShape shape = ComputeTableShape(kVersions[(modeByte >> 3) & 3], set.columns);

  const ByteView view{page.data(), page.size()};
  uint16_t slotCount = 0;
  view.U16(22, slotCount);
  TouchingSink sink;
  DamageReport damage;
  DeletedRecordParser parser(set.columns, shape, fixed.text, route, set.objectId, sink, &damage);
  int64_t located = 0;
  parser.beforeRow = [&](const DeletedRowLocation& where) {
    ++located;
    if (where.offset < 96 || where.offset >= uint32_t(kPageSize)) __builtin_trap();
    if (unallocated != (where.place == DeletedRowPlace::kUnallocated)) __builtin_trap();
  };
  RecordHeaderList headers;
  const DeletedPageStats first = parser.Parse(view, slotCount, 1234, DeletedScanMode::kCollectHeaders, headers,
                                              unallocated);
  if (first.rows() != 0 || located != 0) __builtin_trap();
  const DeletedPageStats second = parser.Parse(view, slotCount, 1234, mode, headers, unallocated);
  // Every row handed on was announced first (a row dropped by a fault may
  // or may not have been); no extent lies outside the page.
  if (located < second.rows() || located > second.rows() + second.dropped) __builtin_trap();
  for (const RecordExtent& e : parser.extents()) {
    if (e.start < 96 || e.last >= uint32_t(kPageSize) || e.last < e.start) __builtin_trap();
  }
  return 0;
}
