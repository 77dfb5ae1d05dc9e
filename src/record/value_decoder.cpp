#include "record/value_decoder.h"

#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "record/decode_datetime.h"
#include "record/value_forms.h"
#include "common/codepage.h"

namespace kelvaro {

namespace {

// Type codes (xtype).
enum TypeCode : int32_t {
  kImage = 34,
  kText = 35,
  kUniqueIdentifier = 36,
  kDate = 40,
  kTime = 41,
  kDateTime2 = 42,
  kDateTimeOffset = 43,
  kTinyInt = 48,
  kSmallInt = 52,
  kInt = 56,
  kSmallDateTime = 58,
  kReal = 59,
  kMoney = 60,
  kDateTime = 61,
  kFloat = 62,
  kSqlVariant = 98,
  kNText = 99,
  kBit = 104,
  kDecimal = 106,
  kNumeric = 108,
  kSmallMoney = 122,
  kBigInt = 127,
  kVarBinary = 165,
  kVarChar = 167,
  kBinary = 173,
  kChar = 175,
  kTimestamp = 189,
  kNVarChar = 231,
  kNChar = 239,
  kUserDefined = 240,
};

// xusertype of the one user-defined type shown (hierarchyid).
constexpr int32_t kHierarchyIdUserType = 128;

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

void AppendHex(const uint8_t* data, size_t length, std::string& out) {
  const size_t start = out.size();
  out.resize(start + 2 * length);
  char* p = out.data() + start;
  for (size_t i = 0; i < length; ++i) {
    std::memcpy(p + 2 * i, &kHex[size_t(data[i]) * 2], 2);
  }
}

template <typename T>
void AppendInteger(T value, std::string& out) {
  using Unsigned = std::make_unsigned_t<T>;
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  // The magnitude as unsigned, so the most negative value is exact too.
  Unsigned magnitude = Unsigned(value);
  bool negative = false;
  if constexpr (std::is_signed_v<T>) {
    negative = value < 0;
    if (negative) magnitude = Unsigned(Unsigned(0) - magnitude);
  }
  char* first = WriteDigitsBackward(magnitude, end);
  if (negative) *--first = '-';
  out.append(first, size_t(end - first));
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

// 8-bit text up to the first zero byte, converted from the data code page.
void AppendEightBitText(ByteView bytes, const TextConverter& text, std::string& out) {
  const void* zero = bytes.size ? std::memchr(bytes.data, 0, bytes.size) : nullptr;
  const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes.data) : bytes.size;
  text.DataToSystem(bytes.data, length, out);
}

// UTF-16LE text up to the first U+0000 (an odd last byte is ignored).
void AppendUtf16Text(ByteView bytes, const TextConverter& text, std::string& out) {
  size_t length = bytes.size & ~size_t(1);
  // Four units at a time while none of them is zero.
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data + i, 8);
    if (((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) != 0) break;
  }
  for (; i < length; i += 2) {
    if (bytes.data[i] == 0 && bytes.data[i + 1] == 0) {
      length = i;
      break;
    }
  }
  text.Utf16ToSystem(bytes.data, length, out);
}

// decimal and numeric: a sign byte (0 negative, anything else positive) and
// the magnitude as a little-endian integer over the remaining L - 1 bytes,
// exact up to 128 bits (precision 38 needs 16 bytes). The point goes `scale`
// digits from the right; trailing fraction zeros and a trailing point are
// dropped. False when there is no magnitude byte after the sign, when bytes
// past the 16th are not zero, or when the scale exceeds 38: layouts no
// server writes.
bool AppendDecimal(ByteView bytes, int32_t scale, std::string& out) {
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
  if (bytes.data[0] == 0) out += '-';
  if (scale == 0) {
    AppendUnsigned128(high, low, out);
    return true;
  }
  // Digits first, then the point moved into place within `out`.
  const size_t start = out.size();
  AppendUnsigned128(high, low, out);
  size_t digits = out.size() - start;
  const size_t places = size_t(scale);
  if (digits <= places) {  // "0." and leading zeros of the fraction
    out.insert(start, places + 1 - digits, '0');
    digits = places + 1;
  }
  const size_t point = start + digits - places;
  size_t end = out.size();
  while (end > point && out[end - 1] == '0') --end;
  if (end == point) {
    out.resize(point);
    return true;
  }
  out.resize(end + 1);
  // Shift the kept fraction one place right and put the point before it.
  std::memmove(out.data() + point + 1, out.data() + point, end - point);
  out[point] = '.';
  return true;
}

// The hex form of a value: "0x" or, for a pointer to a value kept off the
// row, LobMarker, then two digits per byte.
void AppendBinary(bool off_row, ByteView bytes, std::string& out) {
  out.append(off_row ? LobMarker : std::string_view("0x"));
  AppendHex(bytes.data, bytes.size, out);
}

// Appends the text of the value; false when it cannot be decoded.
bool AppendValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                 const TextConverter& text, std::string& out) {
  const int32_t length = column.length;
  ByteView bytes;
  switch (column.xtype) {
    case kTinyInt:
      if (value.size < 1) return false;
      AppendInteger(unsigned(value.data[0]), out);
      return true;
    case kSmallInt:
      if (value.size < 2) return false;
      AppendInteger(int(LoadI16(value.data)), out);
      return true;
    case kInt:
      if (value.size < 4) return false;
      AppendInteger(LoadI32(value.data), out);
      return true;
    case kBigInt:
      if (value.size < 8) return false;
      AppendInteger(LoadI64(value.data), out);
      return true;
    case kBit:
      // Several bit columns share one byte; the position must name one of
      // its 8 bits.
      if (value.size < 1 || column.bitpos < 0 || column.bitpos > 7) return false;
      out += ((value.data[0] >> column.bitpos) & 1) ? '1' : '0';
      return true;
    case kReal: {
      if (value.size < 4) return false;
      float f;
      const uint32_t raw = LoadU32(value.data);
      std::memcpy(&f, &raw, 4);
      AppendGeneralNumber(double(f), out);  // widening is exact
      return true;
    }
    case kFloat: {
      if (value.size < 8) return false;
      double d;
      const uint64_t raw = LoadU64(value.data);
      std::memcpy(&d, &raw, 8);
      AppendGeneralNumber(d, out);
      return true;
    }
    case kMoney:
      // The low half is stored first, so this is a plain little-endian
      // 64-bit count of ten-thousandths.
      if (value.size < 8) return false;
      AppendMoney(LoadI64(value.data), out);
      return true;
    case kSmallMoney:
      if (value.size < 4) return false;
      AppendMoney(LoadI32(value.data), out);
      return true;
    case kDecimal:
    case kNumeric:
      if (!FixedBytes(value, length, bytes)) return false;
      return AppendDecimal(bytes, column.xscale, out);
    case kSmallDateTime:
      return AppendSmallDateTime(value, out);
    case kDateTime:
      return AppendDateTime(value, out);
    case kDate:
      return AppendDate(value, out);
    case kTime:
      return AppendTime(value, length, column.xscale, out);
    case kDateTime2:
      return AppendDateTime2(value, length, column.xscale, out);
    case kDateTimeOffset:
      return AppendDateTimeOffset(value, length, column.xscale, out);
    case kUniqueIdentifier:
    case kBinary:
    case kTimestamp:
      if (!FixedBytes(value, length, bytes)) return false;
      AppendBinary(false, bytes, out);
      return true;
    case kChar:
      if (!FixedBytes(value, length, bytes)) return false;
      AppendEightBitText(bytes, text, out);
      return true;
    case kNChar:
      if (!FixedBytes(value, length, bytes)) return false;
      AppendUtf16Text(bytes, text, out);
      return true;
    case kVarBinary:
    case kImage:
      AppendBinary(c != 0, VariableBytes(value, n), out);
      return true;
    case kVarChar:
    case kText:
      if (c != 0) {
        AppendBinary(true, VariableBytes(value, n), out);
      } else {
        AppendEightBitText(VariableBytes(value, n), text, out);
      }
      return true;
    case kNVarChar:
    case kNText:
      if (c != 0) {
        AppendBinary(true, VariableBytes(value, n), out);
      } else {
        AppendUtf16Text(VariableBytes(value, n), text, out);
      }
      return true;
    case kSqlVariant:
      AppendBinary(false, VariableBytes(value, n), out);
      return true;
    case kUserDefined:
      if (column.xusertype == kHierarchyIdUserType) AppendBinary(false, VariableBytes(value, n), out);
      return true;
    default:  // including xml (241): not decoded
      return true;
  }
}

}  // namespace

void DecodeColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                       const TextConverter& text, std::string& out) {
  out.clear();
  if (value.data == nullptr) value.size = 0;
  if (!AppendValue(column, n, c, value, text, out)) out.assign(kAbsentValueText);
}

}  // namespace kelvaro
