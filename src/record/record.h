#pragma once
// Records on a data page: the slot array, the record layout, and where each
// column of a record lies.
//
// Byte layout: docs/formats/record.md. Everything here reads only bytes inside
// the page view it is given; a record whose layout reaches past the page is
// refused, and a column whose bytes would lie outside the page (or outside
// the value buffer the decoder accepts) is reported as absent, never read.
// Nothing here allocates: a RecordLayout keeps offsets into the page, not
// copies of it. The page parser, the deleted-row parser and the log viewer's
// page reader share these rules.

#include <cstdint>
#include <string>
#include <vector>

#include "record/column_descriptor.h"
#include "record/column_types.h"
#include "common/bytes.h"
#include "storage/page.h"

namespace kelvaro {

// Largest value, in bytes, that is handed to the value decoder in one piece.
constexpr int32_t kValueBufferSize = 8101;

// Offset of the record of slot k, from the slot array at the end of the page
// (entry k at 8190 - 2k). 0 when the entry would lie before the page start
// (k > 4095) or outside `page`, which callers treat like an unusable entry.
inline uint16_t SlotOffset(ByteView page, int32_t slot);

// A slot entry R is usable when 1 <= R <= 8190.
inline bool IsUsableSlotOffset(uint32_t offset) { return offset >= 1 && offset <= 8190; }

// The 8 bits of a status byte as a text of "0"/"1", least significant bit
// first (character i is bit i - 1).
std::string StatusBits(uint8_t status);

// The null bitmap as a text: 8 characters per byte, each byte least
// significant bit first. Column j is NULL when character j (1-based) is "1".
std::string NullBits(ByteView bitmap);

// Record kind: bits 1 to 3 of status byte A (0 primary, 1 forwarded ...).
inline int RecordKind(uint8_t status) { return (status >> 1) & 7; }
// Only kinds 0 and 1 carry rows the parser decodes.
inline bool IsParsedRecordKind(uint8_t status) { return RecordKind(status) <= 1; }
// Bit 5: the record stores variable-length columns.
inline bool HasVariableColumns(uint8_t status) { return (status & 0x20) != 0; }

// Where the parts of one record lie, as page offsets.
struct RecordLayout {
  uint32_t start = 0;           // R: the record's offset in the page
  uint8_t status = 0;           // status byte A
  uint16_t fixedEnd = 0;        // M: end of the fixed part, counted from R
  uint16_t columnCount = 0;     // N
  uint32_t bitmapAt = 0;        // page offset of the null bitmap
  uint32_t bitmapBytes = 0;     // NB = ceil(N / 8)
  uint16_t variableCount = 0;   // V (read whatever bit 5 says)
  uint32_t endOffsetsAt = 0;    // page offset of the end-offset array (2V bytes)
  uint32_t variableStart = 0;   // VS: page offset where variable column 1 begins
};

enum class RecordCheck {
  kOk,
  kNoStatusByte,       // R lies outside the page
  kOtherKind,          // record kind other than 0 and 1
  kPastPage,           // M, N, the bitmap or V reach past the page
  kTooManyVariables,   // V > 255
};

// Reads the layout of the record at page offset `start`. Anything but kOk
// means the record is not taken apart. The end-offset array itself may reach
// past the page: such entries are handled per column (see LocateColumn).
inline RecordCheck ReadRecordLayout(ByteView page, uint32_t start, RecordLayout& layout);

// True when character `colorder` (1-based) of the record's NullBits is "1",
// or when `colorder` lies outside that text (the column is absent).
bool IsNullOrAbsent(ByteView page, const RecordLayout& layout, int64_t colorder);

// How the parser locates a column of a given type code.
enum class TypeClass : uint8_t { kFixed, kVariable, kOther };
TypeClass TypeClassOf(int32_t xtype);

// One column of one record, located.
struct ColumnBytes {
  enum Kind {
    kNull,    // "<NULL>": NULL, absent, or out of range
    kEmpty,   // the empty text: zero-length value, or not decoded
    kStored,  // `bytes` go to the decoder with `n` and `complex`
  };
  Kind kind = kNull;
  ByteView bytes;
  int32_t n = 0;        // stored length of a variable value, 0 for a fixed one
  int32_t complex = 0;  // 1 when the variable column's end offset has bit 7 set
};

// Locates column `column` in the record. Rules, in order:
//  - colorder outside the null bitmap or its bit set: kNull;
//  - variable class: bit 5 of the status clear, index E = |xoffset| < 1 or
//    E > V: kNull; start >= stop: kEmpty; a stop past the page, an end-offset
//    entry lying past the page, or more than kValueBufferSize bytes: kEmpty;
//  - fixed class: negative xoffset or length, xoffset + length > M, the bytes
//    past the page, or more than kValueBufferSize bytes: kNull;
//  - other class: kEmpty (never decoded, never another record's text).
ColumnBytes LocateColumn(ByteView page, const RecordLayout& layout, const ColumnDescriptor& column);

// A column descriptor reduced to what locating the column in a record needs,
// with the checks that depend on the descriptor alone made once
// (PlanColumn), for a parser that locates the same columns in every record
// of a page. LocatePlannedColumn(page, layout, PlanColumn(column)) is exactly
// LocateColumn(page, layout, column).
struct ColumnPlan {
  enum Kind : uint8_t {
    kAbsent,    // kNull in every record (colorder, offset, length or E out of range)
    kFixed,
    kVariable,
    kOther,
  };
  Kind kind = kAbsent;
  uint32_t bit = 0;       // colorder - 1: the column's bit in the null bitmap
  uint32_t offset = 0;    // fixed: xoffset
  uint32_t length = 0;    // fixed: length
  uint32_t end = 0;       // fixed: xoffset + length
  uint32_t variable = 0;  // variable: E = |xoffset|, 1..255
};

ColumnPlan PlanColumn(const ColumnDescriptor& column);
ColumnBytes LocatePlannedColumn(ByteView page, const RecordLayout& layout, const ColumnPlan& plan);

// What a set of plans needs of a record, for a parser that skips the
// per-column checks where a record meets them all: the bitmap bits of the
// fixed plans and the highest end of their fixed columns.
struct PlanReach {
  uint32_t bits = 0;               // bitmap bits up to the highest fixed plan's (its bit + 1)
  uint32_t fixedEnd = 0;           // highest xoffset + length of a fixed plan
  std::vector<uint8_t> fixedMask;  // per bitmap byte, the bits of fixed plans
  uint64_t fixedMask64 = 0;        // the same bytes as one word, when at most 8
};
PlanReach ReachOf(const ColumnPlan* plans, size_t count);

// True when the record holds every fixed column of the plans inside its
// fixed part and inside the page, and no fixed plan's bitmap bit is set or
// outside the bitmap: then LocatePlannedColumn gives each kFixed plan as
// kStored, its `length` bytes at page offset start + offset. The bits of
// other plans (variable columns) are not looked at.
bool HoldsReachPlainly(ByteView page, const RecordLayout& layout, const PlanReach& reach);

// ---- Inline definitions (per record and per column of every record) ----

inline uint16_t SlotOffset(ByteView page, int32_t slot) {
  // Entry k lies at 8190 - 2k; for k > 4095 it would lie before the page, so
  // such a slot has no usable entry (as if it held 0).
  if (slot < 0 || slot > (kPageSize - 2) / 2) return 0;
  uint16_t offset = 0;
  if (!page.U16(int64_t(kPageSize - 2) - 2 * int64_t(slot), offset)) return 0;
  return offset;
}

inline RecordCheck ReadRecordLayout(ByteView page, uint32_t start, RecordLayout& layout) {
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
  // or not bit 5 is set. A record without bit 5 (no variable columns) that
  // ends right after its bitmap, the last record before the slot array, has
  // other bytes there: when they do not make a V the record can have (past
  // the page, or above 255), it has none.
  layout.bitmapBytes = (uint32_t(layout.columnCount) + 7) / 8;
  layout.bitmapAt = uint32_t(countAt + 2);
  const size_t variableCountAt = size_t(layout.bitmapAt) + layout.bitmapBytes;
  const bool variableBit = (layout.status & 0x20) != 0;
  if (variableCountAt + 2 > size) {
    if (variableBit || variableCountAt > size) return RecordCheck::kPastPage;
    layout.variableCount = 0;
  } else {
    layout.variableCount = LoadU16(d + variableCountAt);
    if (layout.variableCount > 255) {
      if (variableBit) return RecordCheck::kTooManyVariables;
      layout.variableCount = 0;
    }
  }

  layout.endOffsetsAt = uint32_t(variableCountAt + 2);
  layout.variableStart = layout.endOffsetsAt + 2u * layout.variableCount;
  return RecordCheck::kOk;
}

inline bool IsNullOrAbsent(ByteView page, const RecordLayout& layout, int64_t colorder) {
  // NullBits has 8 * NB characters; a position outside it (including 0 and
  // negative positions, which name no character) means the column is absent.
  if (colorder < 1 || colorder > int64_t(layout.bitmapBytes) * 8) return true;
  const int64_t bit = colorder - 1;
  uint8_t byte = 0;
  if (!page.U8(int64_t(layout.bitmapAt) + bit / 8, byte)) return true;
  return (byte >> (bit % 8)) & 1;
}

namespace record_detail {

// Type class of codes 0..255, by the storage of the column types
// (column_types.h); a code no type has, and every code above 255, is "other".
struct TypeClassTable {
  TypeClass classes[256];
  constexpr TypeClassTable() : classes() {
    for (TypeClass& c : classes) c = TypeClass::kOther;
    for (const ColumnType& type : kColumnTypes) {
      classes[type.code] = type.storage == TypeStorage::kFixed ? TypeClass::kFixed : TypeClass::kVariable;
    }
  }
};
inline constexpr TypeClassTable kTypeClasses{};

// Any page offset past the end of the page.
inline constexpr int64_t kEndPastPage = int64_t(kPageSize) + 1;

// Page offset of the end of variable column i + 1 (entry i of the end-offset
// array), and its complex flag. An entry that lies past the page gives an end
// past the page, so the column comes out as the empty text, like any other
// end offset past the page, and the column after it starts past the page too.
inline int64_t VariableEnd(ByteView page, const RecordLayout& layout, int64_t i, int32_t& complex) {
  uint16_t entry = 0;
  if (!page.U16(int64_t(layout.endOffsetsAt) + 2 * i, entry)) {
    complex = 0;
    return kEndPastPage;
  }
  complex = (entry & 0x8000) ? 1 : 0;
  return int64_t(layout.start) + (entry & 0x7FFF);
}

}  // namespace record_detail

inline TypeClass TypeClassOf(int32_t xtype) {
  return uint32_t(xtype) < 256 ? record_detail::kTypeClasses.classes[xtype] : TypeClass::kOther;
}

namespace record_detail {

// The bytes of variable column e (1 <= e <= V) of a record that has variable
// columns. Nothing stored, bytes past the page, or more than the decoder's
// value buffer holds: the empty text, as for an end offset past the page.
[[gnu::always_inline]] inline ColumnBytes VariableBytes(ByteView page, const RecordLayout& layout, int64_t e) {
  ColumnBytes out;
  int32_t ignored = 0;
  const int64_t begin = e == 1 ? int64_t(layout.variableStart) : VariableEnd(page, layout, e - 2, ignored);
  const int64_t stop = VariableEnd(page, layout, e - 1, out.complex);
  out.kind = ColumnBytes::kEmpty;
  if (begin >= stop || !page.Has(begin, stop - begin) || stop - begin > kValueBufferSize) {
    out.complex = 0;
    return out;
  }
  out.kind = ColumnBytes::kStored;
  out.n = int32_t(stop - begin);
  out.bytes = ByteView{page.data + begin, size_t(stop - begin)};
  return out;
}

}  // namespace record_detail

inline ColumnBytes LocateColumn(ByteView page, const RecordLayout& layout, const ColumnDescriptor& column) {
  ColumnBytes out;
  if (IsNullOrAbsent(page, layout, column.colorder)) return out;  // kNull

  switch (TypeClassOf(column.xtype)) {
    case TypeClass::kVariable: {
      if (!HasVariableColumns(layout.status)) return out;  // kNull
      const int64_t e = column.xoffset < 0 ? -int64_t(column.xoffset) : int64_t(column.xoffset);
      // E = 0 names no variable column: absent, like an index beyond V.
      if (e < 1 || e > layout.variableCount) return out;  // kNull
      return record_detail::VariableBytes(page, layout, e);
    }
    case TypeClass::kFixed: {
      const int64_t offset = column.xoffset;
      const int64_t length = column.length;
      // A negative offset or length names bytes outside the record: treated
      // like a column that does not reach into this record. A column ending
      // past M was added after the row was written.
      if (offset < 0 || length < 0 || offset + length > layout.fixedEnd || length > kValueBufferSize) return out;
      const int64_t at = int64_t(layout.start) + offset;
      if (!page.Has(at, length)) return out;  // past the page
      out.kind = ColumnBytes::kStored;
      out.bytes = ByteView{page.data + at, size_t(length)};
      return out;
    }
    case TypeClass::kOther:
      out.kind = ColumnBytes::kEmpty;
      return out;
  }
  return out;
}

[[gnu::always_inline]] inline ColumnBytes LocatePlannedColumn(ByteView page, const RecordLayout& layout,
                                                           const ColumnPlan& plan) {
  ColumnBytes out;
  if (plan.kind == ColumnPlan::kAbsent) return out;  // kNull
  // The null bitmap: a bit outside it or outside the page means absent.
  if (plan.bit >= layout.bitmapBytes * 8) return out;
  const uint64_t bitmapByte = uint64_t(layout.bitmapAt) + plan.bit / 8;
  if (bitmapByte >= page.size || ((page.data[bitmapByte] >> (plan.bit % 8)) & 1)) return out;

  switch (plan.kind) {
    case ColumnPlan::kFixed: {
      if (plan.end > layout.fixedEnd) return out;  // added after the row was written
      // Past the page (the value ends at start + xoffset + length).
      if (uint64_t(layout.start) + plan.end > page.size) return out;
      out.kind = ColumnBytes::kStored;
      out.bytes = ByteView{page.data + layout.start + plan.offset, plan.length};
      return out;
    }
    case ColumnPlan::kVariable: {
      if (!HasVariableColumns(layout.status)) return out;  // kNull
      const int64_t e = plan.variable;
      if (e > layout.variableCount) return out;  // kNull
      return record_detail::VariableBytes(page, layout, e);
    }
    case ColumnPlan::kOther:
      out.kind = ColumnBytes::kEmpty;
      return out;
    case ColumnPlan::kAbsent:
      break;
  }
  return out;
}

// True when the record has variable columns and its whole end-offset array
// lies inside the page.
inline bool EndOffsetsInPage(ByteView page, const RecordLayout& layout) {
  return HasVariableColumns(layout.status) &&
         uint64_t(layout.endOffsetsAt) + 2 * uint64_t(layout.variableCount) <= page.size;
}

// LocatePlannedColumn for a kVariable plan of a record for which
// EndOffsetsInPage holds: the same result, the entries read without a
// bounds check each.
[[gnu::always_inline]] inline ColumnBytes LocateVariablePlanInPage(ByteView page, const RecordLayout& layout,
                                                                 const ColumnPlan& plan) {
  ColumnBytes out;
  if (plan.bit >= layout.bitmapBytes * 8) return out;
  const uint64_t bitmapByte = uint64_t(layout.bitmapAt) + plan.bit / 8;
  if (bitmapByte >= page.size || ((page.data[bitmapByte] >> (plan.bit % 8)) & 1)) return out;
  const uint32_t e = plan.variable;
  if (e < 1 || e > layout.variableCount) return out;  // kNull
  const uint8_t* entries = page.data + layout.endOffsetsAt;
  const int64_t begin =
      e == 1 ? int64_t(layout.variableStart) : int64_t(layout.start) + (LoadU16(entries + 2 * (e - 2)) & 0x7FFF);
  const uint16_t entry = LoadU16(entries + 2 * (e - 1));
  const int64_t stop = int64_t(layout.start) + (entry & 0x7FFF);
  out.kind = ColumnBytes::kEmpty;
  if (begin >= stop || !page.Has(begin, stop - begin) || stop - begin > kValueBufferSize) return out;
  out.kind = ColumnBytes::kStored;
  out.complex = (entry & 0x8000) ? 1 : 0;
  out.n = int32_t(stop - begin);
  out.bytes = ByteView{page.data + begin, size_t(stop - begin)};
  return out;
}

inline bool HoldsReachPlainly(ByteView page, const RecordLayout& layout, const PlanReach& reach) {
  if (reach.fixedEnd > layout.fixedEnd || uint64_t(layout.start) + reach.fixedEnd > page.size) return false;
  if (reach.bits > layout.bitmapBytes * 8) return false;
  // No fixed plan's bit set; the bitmap holds them all (checked above).
  const size_t bytes = reach.fixedMask.size();
  if (bytes == 0) return true;
  if (!page.Has(layout.bitmapAt, bytes)) return false;
  if (bytes <= 8 && page.Has(layout.bitmapAt, 8)) {
    // One word read: its bytes past the bitmap are masked off.
    return (LoadU64(page.data + layout.bitmapAt) & reach.fixedMask64) == 0;
  }
  uint8_t any = 0;
  for (size_t i = 0; i < bytes; ++i) any |= page.data[layout.bitmapAt + i] & reach.fixedMask[i];
  return any == 0;
}

}  // namespace kelvaro
