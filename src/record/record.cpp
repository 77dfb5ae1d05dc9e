/*
 * Turns status bytes and null bitmaps into texts of "0"/"1", least significant bit first. It also
 * reduces a column descriptor to a ColumnPlan, making the checks that depend on the descriptor
 * alone once, so that locating the column in each record only checks against that record. A plan
 * stays kAbsent when colorder, offset, length or the variable index is out of range. ReachOf folds
 * the fixed plans into the highest bitmap bit, the highest fixed end and a per-byte mask for
 * HoldsReachPlainly.
 */
#include "record/record.h"

#include "storage/page.h"

namespace kelvaro {

std::string StatusBits(uint8_t status) {
  std::string bits(8, '0');
  for (int i = 0; i < 8; ++i) {
    // Character i is bit i, so status 0x05 gives "10100000".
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
      // The sign is ignored: xoffset -3 and 3 both give E = 3, as in LocateColumn.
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
    // A fixed plan at bit 9 makes bits 10, so the mask has 2 bytes and sets bit 1 of byte 1.
    if (plans[i].bit + 1 > reach.bits) reach.bits = plans[i].bit + 1;
    if (plans[i].end > reach.fixedEnd) reach.fixedEnd = plans[i].end;
  }
  reach.fixedMask.assign((reach.bits + 7) / 8, 0);
  for (size_t i = 0; i < count; ++i) {
    if (plans[i].kind != ColumnPlan::kFixed) continue;
    reach.fixedMask[plans[i].bit / 8] |= uint8_t(1u << (plans[i].bit % 8));
  }
  // Byte i lands in bits 8i to 8i+7; with more than 8 mask bytes the word stays 0 and only the
  // byte mask is used.
  if (reach.fixedMask.size() <= 8)
    for (size_t i = 0; i < reach.fixedMask.size(); ++i) reach.fixedMask64 |= uint64_t(reach.fixedMask[i]) << (8 * i);
  return reach;
}

}  // namespace kelvaro
