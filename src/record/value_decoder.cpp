#include "record/value_decoder.h"

#include <array>
#include <charconv>
#include <cstring>

#include "record/collation.h"
#include "record/column_types.h"
#include "record/decode_datetime.h"
#include "record/value_forms.h"
#include "common/codepage.h"

namespace kelvaro {

namespace {

// Two upper-case hexadecimal digits for each byte value.
constexpr std::array<char, 512> MakeHexTable() {
  std::array<char, 512> table{};
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    table[size_t(2 * i)] = digits[i >> 4];
    table[size_t(2 * i + 1)] = digits[i & 15];
  }
  return table;
}
constexpr std::array<char, 512> kHex = MakeHexTable();

char* WriteHex(const uint8_t* data, size_t length, char* p) {
  for (size_t i = 0; i < length; ++i) std::memcpy(p + 2 * i, &kHex[size_t(data[i]) * 2], 2);
  return p + 2 * length;
}

// Where a value's text goes: at the end of a string (StringOut), or at a
// place with room already made (RoomOut). Reserve(n) gives a place for up to
// n bytes; Advance(end) takes what was written there up to `end`. A writer
// that fails leaves the place without calling Advance.
struct StringOut {
  explicit StringOut(std::string& target) : s(target) {}
  std::string& s;
  // Short forms are written here and appended, so that the string is never
  // filled with zeros only to be cut back.
  char small[160];
  bool inSmall = false;
  [[gnu::always_inline]] char* Reserve(size_t n) {
    inSmall = n <= sizeof small;
    if (inSmall) return small;
    const size_t start = s.size();
    s.resize(start + n);
    return s.data() + start;
  }
  [[gnu::always_inline]] void Advance(char* end) {
    if (inSmall) {
      s.append(small, size_t(end - small));
    } else {
      s.resize(size_t(end - s.data()));
    }
  }
  // The converters' own string forms append here.
  std::string& ConversionTarget() { return s; }
};

struct RoomOut {
  char* p;
  const uint8_t* readableEnd;  // how far the value's bytes may be read
  char* Reserve(size_t) { return p; }
  void Advance(char* end) { p = end; }
};

// Digits of an integer, written in place (in 32-bit arithmetic when the
// value has 32 bits or fewer).
template <class Out>
void PutInteger(int64_t value, Out& out) {
  out.Advance(WriteSignedDigits(value, out.Reserve(24)));
}
template <class Out>
void PutInteger32(int32_t value, Out& out) {
  out.Advance(WriteSignedDigits32(value, out.Reserve(24)));
}

// The first `length` bytes of `value`, or nothing when fewer are given.
bool FixedBytes(ByteView value, int32_t length, ByteView& bytes) {
  if (length < 0 || !value.Has(0, length)) return false;
  bytes = {value.data, size_t(length)};
  return true;
}

// The `n` stored bytes of a variable-length value, cut to the bytes given.
ByteView VariableBytes(ByteView value, int32_t n) {
  if (n <= 0) return {value.data, 0};
  return {value.data, size_t(n) < value.size ? size_t(n) : value.size};
}

// 8-bit text up to the first zero byte, converted from the code page of the
// column's collation.
template <class Out>
void PutEightBitText(ByteView bytes, const ColumnDescriptor& column, const TextConverter& text, Out& out) {
  const void* zero = bytes.size ? std::memchr(bytes.data, 0, bytes.size) : nullptr;
  const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes.data) : bytes.size;
  const int codePage = ColumnCodePage(column);
  if constexpr (std::is_same_v<Out, RoomOut>) {
    out.Advance(text.WriteData(codePage, bytes.data, length, out.p));
  } else {
    text.DataToSystem(codePage, bytes.data, length, out.ConversionTarget());
  }
}

// The length of UTF-16LE text up to the first U+0000 (an odd last byte is
// ignored).
size_t Utf16Length(ByteView bytes) {
  size_t length = bytes.size & ~size_t(1);
  // Four units at a time while none of them is zero.
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data + i, 8);
    if (((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) != 0) break;
  }
  for (; i < length; i += 2) {
    if (bytes.data[i] == 0 && bytes.data[i + 1] == 0) return i;
  }
  return length;
}

// UTF-16LE text up to the first U+0000 (an odd last byte is ignored).
template <class Out>
void PutUtf16Text(ByteView bytes, const TextConverter& text, Out& out) {
  if constexpr (std::is_same_v<Out, RoomOut>) {
    const size_t readable = out.readableEnd > bytes.data ? size_t(out.readableEnd - bytes.data) : 0;
    out.Advance(text.WriteUtf16UpToZero(bytes.data, bytes.size, out.p, readable));
  } else {
    text.Utf16ToSystem(bytes.data, Utf16Length(bytes), out.ConversionTarget());
  }
}

// decimal and numeric: a sign byte (0 negative, anything else positive) and
// the magnitude as a little-endian integer over the remaining L - 1 bytes,
// exact up to 128 bits (precision 38 needs 16 bytes). The point goes `scale`
// digits from the right; trailing fraction zeros and a trailing point are
// dropped. False when there is no magnitude byte after the sign, when bytes
// past the 16th are not zero, or when the scale exceeds 38: layouts no
// server writes.
constexpr size_t kDecimalRoom = 2 + 40 + 1;

template <class Out>
bool PutDecimal(ByteView bytes, int32_t scale, Out& out) {
  if (bytes.size < 2 || scale > 38) return false;
  if (scale < 0) scale = 0;
  const size_t magnitude_bytes = bytes.size - 1;
  for (size_t i = 17; i < bytes.size; ++i) {
    if (bytes.data[i] != 0) return false;
  }
  uint64_t low = 0;
  uint64_t high = 0;
  const size_t used = magnitude_bytes < 16 ? magnitude_bytes : 16;
  for (size_t i = used; i-- > 0;) {
    const uint8_t b = bytes.data[1 + i];
    if (i >= 8) {
      high = (high << 8) | b;
    } else {
      low = (low << 8) | b;
    }
  }
  char* p = out.Reserve(kDecimalRoom);
  if (bytes.data[0] == 0) *p++ = '-';
  if (scale == 0) {
    out.Advance(WriteUnsigned128(high, low, p));
    return true;
  }
  // Digits first (39 at most), then the point moved into place.
  char digits[kUnsigned128Room];
  size_t count = size_t(WriteUnsigned128(high, low, digits) - digits);
  const size_t places = size_t(scale);
  if (count <= places) {  // "0." and leading zeros of the fraction
    const size_t zeros = places + 1 - count;
    std::memset(p, '0', zeros);
    std::memcpy(p + zeros, digits, count);
  } else {
    std::memcpy(p, digits, count);
  }
  const size_t total = count <= places ? places + 1 : count;
  const size_t point = total - places;
  size_t end = total;
  while (end > point && p[end - 1] == '0') --end;
  if (end == point) {
    out.Advance(p + point);
    return true;
  }
  // Shift the kept fraction one place right and put the point before it.
  std::memmove(p + point + 1, p + point, end - point);
  p[point] = '.';
  out.Advance(p + end + 1);
  return true;
}

// The hex form of a value: "0x" or, for a pointer to a value kept off the
// row, LobMarker, then two digits per byte.
template <class Out>
void PutBinary(bool off_row, ByteView bytes, Out& out) {
  const std::string_view head = off_row ? LobMarker : std::string_view("0x");
  char* p = out.Reserve(head.size() + 2 * bytes.size);
  std::memcpy(p, head.data(), head.size());
  out.Advance(WriteHex(bytes.data, bytes.size, p + head.size()));
}

// A form written by a function that returns its end, or null when the value
// cannot be decoded.
template <class Out>
bool PutForm(Out& out, size_t room, char* (*write)(ByteView, char*), ByteView value) {
  char* end = write(value, out.Reserve(room));
  if (end == nullptr) return false;
  out.Advance(end);
  return true;
}

template <class Out>
bool PutScaledForm(Out& out, char* (*write)(ByteView, int32_t, int32_t, char*), ByteView value, int32_t length,
                   int32_t scale) {
  char* end = write(value, length, scale, out.Reserve(kDateTimeTextRoom));
  if (end == nullptr) return false;
  out.Advance(end);
  return true;
}

// Writes the text of the value; false when it cannot be decoded (nothing is
// taken then).
template <class Out>
bool PutValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value, const TextConverter& text,
              Out& out) {
  const int32_t length = column.length;
  ByteView bytes;
  switch (column.xtype) {
    case kTypeTinyInt:
      if (value.size < 1) return false;
      PutInteger32(value.data[0], out);
      return true;
    case kTypeSmallInt:
      if (value.size < 2) return false;
      PutInteger32(LoadI16(value.data), out);
      return true;
    case kTypeInt:
      if (value.size < 4) return false;
      PutInteger32(LoadI32(value.data), out);
      return true;
    case kTypeBigInt:
      if (value.size < 8) return false;
      PutInteger(LoadI64(value.data), out);
      return true;
    case kTypeBit: {
      // Several bit columns share one byte; the position must name one of
      // its 8 bits.
      if (value.size < 1 || column.bitpos < 0 || column.bitpos > 7) return false;
      char* p = out.Reserve(1);
      *p = ((value.data[0] >> column.bitpos) & 1) ? '1' : '0';
      out.Advance(p + 1);
      return true;
    }
    case kTypeReal: {
      if (value.size < 4) return false;
      // Widening is exact.
      out.Advance(WriteGeneralNumber(double(LoadF32(value.data)), out.Reserve(kGeneralNumberRoom)));
      return true;
    }
    case kTypeFloat: {
      if (value.size < 8) return false;
      out.Advance(WriteGeneralNumber(LoadF64(value.data), out.Reserve(kGeneralNumberRoom)));
      return true;
    }
    case kTypeMoney:
      // The low half is stored first, so this is a plain little-endian
      // 64-bit count of ten-thousandths.
      if (value.size < 8) return false;
      out.Advance(WriteMoney(LoadI64(value.data), out.Reserve(kMoneyRoom)));
      return true;
    case kTypeSmallMoney:
      if (value.size < 4) return false;
      out.Advance(WriteMoney(LoadI32(value.data), out.Reserve(kMoneyRoom)));
      return true;
    case kTypeDecimal:
    case kTypeNumeric:
      if (!FixedBytes(value, length, bytes)) return false;
      return PutDecimal(bytes, column.xscale, out);
    case kTypeSmallDateTime:
      return PutForm(out, kDateTimeTextRoom, WriteSmallDateTime, value);
    case kTypeDateTime:
      return PutForm(out, kDateTimeTextRoom, WriteDateTime, value);
    case kTypeDate:
      return PutForm(out, kDateTimeTextRoom, WriteDate, value);
    case kTypeTime:
      return PutScaledForm(out, WriteTime, value, length, column.xscale);
    case kTypeDateTime2:
      return PutScaledForm(out, WriteDateTime2, value, length, column.xscale);
    case kTypeDateTimeOffset:
      return PutScaledForm(out, WriteDateTimeOffset, value, length, column.xscale);
    case kTypeUniqueIdentifier:
    case kTypeBinary:
    case kTypeTimestamp:
      if (!FixedBytes(value, length, bytes)) return false;
      PutBinary(false, bytes, out);
      return true;
    case kTypeChar:
      if (!FixedBytes(value, length, bytes)) return false;
      PutEightBitText(bytes, column, text, out);
      return true;
    case kTypeNChar:
      if (!FixedBytes(value, length, bytes)) return false;
      PutUtf16Text(bytes, text, out);
      return true;
    case kTypeVarBinary:
    case kTypeImage:
      PutBinary(c != 0, VariableBytes(value, n), out);
      return true;
    case kTypeVarChar:
    case kTypeText:
      if (c != 0) {
        PutBinary(true, VariableBytes(value, n), out);
      } else {
        PutEightBitText(VariableBytes(value, n), column, text, out);
      }
      return true;
    case kTypeNVarChar:
    case kTypeNText:
      if (c != 0) {
        PutBinary(true, VariableBytes(value, n), out);
      } else {
        PutUtf16Text(VariableBytes(value, n), text, out);
      }
      return true;
    case kTypeSqlVariant:
      PutBinary(false, VariableBytes(value, n), out);
      return true;
    case kTypeClr:
      // hierarchyid always lies in the row; the other CLR types are not
      // decoded yet and, like xml, are written as their bytes (a value kept
      // off the row as its pointer).
      PutBinary(column.xusertype != kUserTypeHierarchyId && c != 0, VariableBytes(value, n), out);
      return true;
    case kTypeXml:
      PutBinary(c != 0, VariableBytes(value, n), out);
      return true;
    default:  // a code no type has
      return true;
  }
}

}  // namespace

void DecodeColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                       const TextConverter& text, std::string& out) {
  out.clear();
  if (value.data == nullptr) value.size = 0;
  StringOut to(out);
  if (!PutValue(column, n, c, value, text, to)) out.assign(kAbsentValueText);
}

bool WritesColumnValuesDirectly(const TextConverter& text) {
  return text.WritesUtf16Directly() && text.WritesDataDirectly();
}

bool WritesColumnValuesDirectly(const TextConverter& text, const ColumnDescriptors& columns) {
  if (!WritesColumnValuesDirectly(text)) return false;
  for (const ColumnDescriptor& column : columns) {
    if (IsNoCollation(column.collationid)) continue;
    const ColumnType* type = ColumnTypeOf(column);
    if (type != nullptr && type->text == ValueText::kText && !text.WritesDataDirectly(ColumnCodePage(column)))
      return false;
  }
  return true;
}

char* WriteAnyColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                          const TextConverter& text, char* p, const uint8_t* readableEnd) {
  if (value.data == nullptr) value.size = 0;
  RoomOut to{p, readableEnd};
  if (PutValue(column, n, c, value, text, to)) return to.p;
  std::memcpy(p, kAbsentValueText.data(), kAbsentValueText.size());
  return p + kAbsentValueText.size();
}

}  // namespace kelvaro
