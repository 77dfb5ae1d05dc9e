#include "storage/record.h"

#include "storage/page.h"

namespace kelvaro {

uint16_t SlotOffset(ByteView page, int32_t slot) {
  // Entry k lies at 8190 - 2k; for k > 4095 it would lie before the page, so
  // such a slot has no usable entry (as if it held 0).
  if (slot < 0 || slot > (kPageSize - 2) / 2) return 0;
  uint16_t offset = 0;
  if (!page.U16(int64_t(kPageSize - 2) - 2 * int64_t(slot), offset)) return 0;
  return offset;
}

std::string StatusBits(uint8_t status) {
  std::string bits(8, '0');
  for (int i = 0; i < 8; ++i) {
    if (status & (1u << i)) bits[i] = '1';
  }
  return bits;
}

std::string NullBits(ByteView bitmap) {
  std::string bits;
  bits.reserve(bitmap.size * 8);
  for (size_t b = 0; b < bitmap.size; ++b) {
    for (int i = 0; i < 8; ++i) bits.push_back((bitmap.data[b] & (1u << i)) ? '1' : '0');
  }
  return bits;
}

RecordCheck ReadRecordLayout(ByteView page, uint32_t start, RecordLayout& layout) {
  layout = RecordLayout{};
  layout.start = start;
  if (!page.U8(start, layout.status)) return RecordCheck::kNoStatusByte;
  if (!IsParsedRecordKind(layout.status)) return RecordCheck::kOtherKind;

  // M at R + 2; the number of columns N at R + M (so R + M + 2 must fit).
  const int64_t r = start;
  if (!page.U16(r + 2, layout.fixedEnd)) return RecordCheck::kPastPage;
  const int64_t countAt = r + layout.fixedEnd;
  if (!page.U16(countAt, layout.columnCount)) return RecordCheck::kPastPage;

  // Null bitmap: NB = ceil(N / 8) bytes right after N.
  layout.bitmapBytes = (uint32_t(layout.columnCount) + 7) / 8;
  layout.bitmapAt = uint32_t(countAt + 2);
  if (!page.Has(layout.bitmapAt, layout.bitmapBytes)) return RecordCheck::kPastPage;

  // V follows the bitmap and is read whether or not bit 5 is set.
  const int64_t variableCountAt = int64_t(layout.bitmapAt) + layout.bitmapBytes;
  if (!page.U16(variableCountAt, layout.variableCount)) return RecordCheck::kPastPage;
  if (layout.variableCount > 255) return RecordCheck::kTooManyVariables;

  layout.endOffsetsAt = uint32_t(variableCountAt + 2);
  layout.variableStart = layout.endOffsetsAt + 2u * layout.variableCount;
  return RecordCheck::kOk;
}

bool IsNullOrAbsent(ByteView page, const RecordLayout& layout, int64_t colorder) {
  // NullBits has 8 * NB characters; a position outside it (including 0 and
  // negative positions, which name no character) means the column is absent.
  if (colorder < 1 || colorder > int64_t(layout.bitmapBytes) * 8) return true;
  const int64_t bit = colorder - 1;
  uint8_t byte = 0;
  if (!page.U8(int64_t(layout.bitmapAt) + bit / 8, byte)) return true;
  return (byte >> (bit % 8)) & 1;
}

TypeClass TypeClassOf(int32_t xtype) {
  switch (xtype) {
    case 36: case 40: case 41: case 42: case 43: case 48: case 52: case 56: case 58:
    case 59: case 60: case 61: case 62: case 104: case 106: case 108: case 122:
    case 127: case 173: case 175: case 189: case 239:
      return TypeClass::kFixed;
    case 34: case 35: case 98: case 99: case 165: case 167: case 231: case 240: case 241:
      return TypeClass::kVariable;
    default:
      return TypeClass::kOther;
  }
}

namespace {

// Page offset of the end of variable column i + 1 (entry i of the end-offset
// array), and its complex flag. An entry that lies past the page gives an end
// past the page, so the column comes out as the empty text, like any other
// end offset past the page, and the column after it starts past the page too.
constexpr int64_t kEndPastPage = int64_t(kPageSize) + 1;

int64_t VariableEnd(ByteView page, const RecordLayout& layout, int64_t i, int32_t& complex) {
  uint16_t entry = 0;
  if (!page.U16(int64_t(layout.endOffsetsAt) + 2 * i, entry)) {
    complex = 0;
    return kEndPastPage;
  }
  complex = (entry & 0x8000) ? 1 : 0;
  return int64_t(layout.start) + (entry & 0x7FFF);
}

}  // namespace

ColumnBytes LocateColumn(ByteView page, const RecordLayout& layout, const ColumnDescriptor& column) {
  ColumnBytes out;
  if (IsNullOrAbsent(page, layout, column.colorder)) return out;  // kNull

  switch (TypeClassOf(column.xtype)) {
    case TypeClass::kVariable: {
      if (!HasVariableColumns(layout.status)) return out;  // kNull
      const int64_t e = column.xoffset < 0 ? -int64_t(column.xoffset) : int64_t(column.xoffset);
      // E = 0 names no variable column: absent, like an index beyond V.
      if (e < 1 || e > layout.variableCount) return out;  // kNull
      int32_t ignored = 0;
      const int64_t begin = e == 1 ? int64_t(layout.variableStart) : VariableEnd(page, layout, e - 2, ignored);
      const int64_t stop = VariableEnd(page, layout, e - 1, out.complex);
      out.kind = ColumnBytes::kEmpty;
      if (begin >= stop) return out;
      // Bytes past the page, or more than the decoder's value buffer holds,
      // cannot be this column's value: the empty text, as for an end offset
      // past the page.
      if (stop > kPageSize || stop - begin > kValueBufferSize) {
        out.complex = 0;
        return out;
      }
      out.kind = ColumnBytes::kStored;
      out.n = int32_t(stop - begin);
      out.bytes = page.Sub(begin, stop - begin);
      if (out.bytes.data == nullptr) {  // cannot happen after the checks; stay safe
        out = ColumnBytes{ColumnBytes::kEmpty, {}, 0, 0};
      }
      return out;
    }
    case TypeClass::kFixed: {
      const int64_t offset = column.xoffset;
      const int64_t length = column.length;
      // A negative offset or length names bytes outside the record: treated
      // like a column that does not reach into this record.
      if (offset < 0 || length < 0) return out;                  // kNull
      if (offset + length > layout.fixedEnd) return out;         // added after the row was written
      if (int64_t(layout.start) + offset + length > kPageSize) return out;
      if (length > kValueBufferSize) return out;
      out.bytes = page.Sub(int64_t(layout.start) + offset, length);
      if (out.bytes.data == nullptr && length > 0) return out;
      out.kind = ColumnBytes::kStored;
      return out;
    }
    case TypeClass::kOther:
      out.kind = ColumnBytes::kEmpty;
      return out;
  }
  return out;
}

}  // namespace kelvaro
