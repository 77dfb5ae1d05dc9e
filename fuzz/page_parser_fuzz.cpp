// Fuzz target: one data page through the page parser with real schemas.
//
// Input: the 8192 bytes of a page (a shorter input is padded with zeros),
// then an optional selector byte choosing the column-descriptor set
// (descriptor_sets.h) and the route of the rows (bit 7: catalog store or
// grid; bit 6: the rows as tsv rather than csv). The page's own slot count
// (offset 22) says how many slots are walked. Every value of every row is
// touched, so a text that was never properly built shows up under
// AddressSanitizer. Grid rows are also written as text twice, straight from
// the records and from the decoder's texts: the two must be the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "common/codepage.h"
#include "common/damage_report.h"
#include "descriptor_sets.h"
#include "record/page_parser.h"
#include "recovery/row_output.h"
#include "storage/page.h"

namespace {

using namespace kelvaro;

// Reads every byte of every value, and checks each row is as wide as its
// descriptors.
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

// Hands rows on as texts only, so the text sink writes them from the texts.
class TextsOnly final : public RowSink {
 public:
  explicit TextsOnly(RowTextSink& sink) : sink_(sink) {}
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override {
    sink_.AppendGridRow(columns, values);
  }

 private:
  RowTextSink& sink_;
};

struct Fixed {
  std::vector<fuzz::DescriptorSet> sets = fuzz::AllDescriptorSets();
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed fixed;
  PageBuffer page{};
  std::memcpy(page.data(), data, size < page.size() ? size : page.size());
  const uint8_t selector = size > page.size() ? data[page.size()] : 0;
  const fuzz::DescriptorSet& set = fixed.sets[(selector & 0x7F) % fixed.sets.size()];
  const RowRoute route = (selector & 0x80) != 0 ? RowRoute::kCatalogStore : RowRoute::kGrid;

  const ByteView view{page.data(), page.size()};
  uint16_t slotCount = 0;
  view.U16(22, slotCount);
  TouchingSink sink;
  RowValues values;
  DamageReport damage;
  const PageParseStats stats = ParsePageBuffer(view, slotCount, set.columns, fixed.text, route, set.objectId,
                                               sink, values, &damage, 1234);
  // Every slot is a row, a skipped record or a dropped one.
  if (stats.rows + stats.skippedSlots + stats.droppedSlots > stats.slots) __builtin_trap();

  if (route == RowRoute::kGrid) {
    const RowFormat format = (selector & 0x40) != 0 ? RowFormat::kTsv : RowFormat::kCsv;
    OutputBuffer fromTexts(OutputBuffer::kInMemory, 4096);
    RowTextSink textSink(format, fromTexts);
    TextsOnly textsOnly(textSink);
    const PageParseStats a = ParsePageBuffer(view, slotCount, set.columns, fixed.text, route, set.objectId,
                                             textsOnly, values, nullptr, 1234);
    OutputBuffer direct(OutputBuffer::kInMemory, 64);
    RowTextSink directSink(format, direct);
    const PageParseStats b = ParsePageBuffer(view, slotCount, set.columns, fixed.text, route, set.objectId,
                                             directSink, values, nullptr, 1234);
    if (a.rows != b.rows || a.skippedSlots != b.skippedSlots || a.droppedSlots != b.droppedSlots) __builtin_trap();
    if (fromTexts.pending() != direct.pending()) __builtin_trap();
  }
  return 0;
}
