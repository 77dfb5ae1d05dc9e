// Fuzz target: the value decoder over every type it knows.
//
// Input: a type byte (which column of the "every type" set and the other
// user sets, descriptor_sets.h), a byte that bends the descriptor (scale,
// bit position, length: values no server writes are fair game), the stored
// length n and complex flag c, then the value bytes. The decoder must yield
// a text for anything and read nothing outside the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/codepage.h"
#include "descriptor_sets.h"
#include "record/value_decoder.h"

namespace {

using namespace kelvaro;

struct Fixed {
  Fixed() {
    for (const fuzz::DescriptorSet& set : fuzz::AllDescriptorSets()) {
      for (const ColumnDescriptor& column : set.columns) columns.push_back(column);
    }
  }
  ColumnDescriptors columns;
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
  std::string out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed fixed;
  if (size < 4) return 0;
  ColumnDescriptor column = fixed.columns[data[0] % fixed.columns.size()];
  const uint8_t bend = data[1];
  switch (bend >> 5) {
    case 1: column.xscale = bend & 0x1F; break;
    case 2: column.bitpos = bend & 0x1F; break;
    case 3: column.length = bend & 0x1F; break;
    case 4: column.xprec = bend & 0x1F; break;
    default: break;
  }
  const int32_t n = int32_t(data[2]) * 32 + (data[3] & 0x1F);
  const int32_t c = (data[3] & 0x80) != 0 ? 1 : 0;
  // The value bytes in a buffer of their own size, so a read past them is
  // caught.
  const size_t length = size - 4;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(bytes.get(), data + 4, length);
  DecodeColumnValue(column, n, c, ByteView{bytes.get(), length}, fixed.text, fixed.out);
  volatile uint8_t sum = 0;
  for (char ch : fixed.out) sum = uint8_t(sum + uint8_t(ch));
  return 0;
}
