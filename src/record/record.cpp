#include "record/record.h"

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
  // Offsets as unsigned sums: every part is below 2^17, so none wraps.
  const size_t size = page.size;
  const uint8_t* const d = page.data;
  const size_t r = start;
  if (r >= size) return RecordCheck::kNoStatusByte;
  layout.status = d[r];
  if (!IsParsedRecordKind(layout.status)) return RecordCheck::kOtherKind;

  // M at R + 2; the number of columns N at R + M (so R + M + 2 must fit).
  if (r + 4 > size) return RecordCheck::kPastPage;
  layout.fixedEnd = LoadU16(d + r + 2);
  const size_t countAt = r + layout.fixedEnd;
  if (countAt + 2 > size) return RecordCheck::kPastPage;
  layout.columnCount = LoadU16(d + countAt);

  // Null bitmap: NB = ceil(N / 8) bytes right after N; then V, read whether
  // or not bit 5 is set (the bitmap fits whenever V does).
  layout.bitmapBytes = (uint32_t(layout.columnCount) + 7) / 8;
  layout.bitmapAt = uint32_t(countAt + 2);
  const size_t variableCountAt = size_t(layout.bitmapAt) + layout.bitmapBytes;
  if (variableCountAt + 2 > size) return RecordCheck::kPastPage;
  layout.variableCount = LoadU16(d + variableCountAt);
  if (layout.variableCount > 255) return RecordCheck::kTooManyVariables;

  layout.endOffsetsAt = uint32_t(variableCountAt + 2);
  layout.variableStart = layout.endOffsetsAt + 2u * layout.variableCount;
  return RecordCheck::kOk;
}

ColumnPlan PlanColumn(const ColumnDescriptor& column) {
  ColumnPlan plan;
  // N is 16 bits, so the bitmap never holds more than 8 * 8192 bits; a
  // colorder below 1 names no bit.
  constexpr int64_t kMostBits = int64_t((0xFFFF + 7) / 8) * 8;
  const int64_t colorder = column.colorder;
  if (colorder < 1 || colorder > kMostBits) return plan;
  plan.bit = uint32_t(colorder - 1);
  switch (TypeClassOf(column.xtype)) {
    case TypeClass::kFixed: {
      const int64_t offset = column.xoffset;
      const int64_t length = column.length;
      // M is 16 bits: a column ending past 0xFFFF never lies inside it.
      if (offset < 0 || length < 0 || length > kValueBufferSize || offset + length > 0xFFFF) return plan;
      plan.kind = ColumnPlan::kFixed;
      plan.offset = uint32_t(offset);
      plan.length = uint32_t(length);
      plan.end = uint32_t(offset + length);
      return plan;
    }
    case TypeClass::kVariable: {
      const int64_t e = column.xoffset < 0 ? -int64_t(column.xoffset) : int64_t(column.xoffset);
      // V is at most 255 in a record that is taken apart.
      if (e < 1 || e > 255) return plan;
      plan.kind = ColumnPlan::kVariable;
      plan.variable = uint32_t(e);
      return plan;
    }
    case TypeClass::kOther:
      plan.kind = ColumnPlan::kOther;
      return plan;
  }
  return plan;
}

PlanReach ReachOf(const ColumnPlan* plans, size_t count) {
  PlanReach reach;
  for (size_t i = 0; i < count; ++i) {
    if (plans[i].kind != ColumnPlan::kFixed) continue;
    if (plans[i].bit + 1 > reach.bits) reach.bits = plans[i].bit + 1;
    if (plans[i].end > reach.fixedEnd) reach.fixedEnd = plans[i].end;
  }
  reach.fixedMask.assign((reach.bits + 7) / 8, 0);
  for (size_t i = 0; i < count; ++i) {
    if (plans[i].kind != ColumnPlan::kFixed) continue;
    reach.fixedMask[plans[i].bit / 8] |= uint8_t(1u << (plans[i].bit % 8));
  }
  if (reach.fixedMask.size() <= 8)
    for (size_t i = 0; i < reach.fixedMask.size(); ++i) reach.fixedMask64 |= uint64_t(reach.fixedMask[i]) << (8 * i);
  return reach;
}

}  // namespace kelvaro
