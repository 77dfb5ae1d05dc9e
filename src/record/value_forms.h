#pragma once
// The number and date forms of decoded column values, each appending to a
// string without temporary allocations. The value decoder builds its texts
// from these; the byte layouts they read are in docs/formats/values.md.
//
// All forms use "." as the decimal separator: the texts go into SQL scripts
// and statements, where no other separator is valid.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kelvaro {

namespace value_forms_detail {
// "00" to "99", two characters each.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[size_t(2 * i)] = char('0' + i / 10);
    pairs[size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return pairs;
}
inline constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();
}  // namespace value_forms_detail

// The decimal digits of `value` (no sign, no leading zeros, "0" for 0)
// written so that they end right before `end`; returns where they begin.
// The caller has room for 20 characters before `end` (10 for 32 bits).
template <typename Unsigned>
inline char* WriteDigitsBackward(Unsigned value, char* end) {
  const char* pairs = value_forms_detail::kDigitPairs.data();
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, pairs + size_t(value % 100) * 2, 2);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, pairs + size_t(value) * 2, 2);
  } else {
    *--end = char('0' + value);
  }
  return end;
}

// The decimal digits of `value` written forward at `p` (room for 20);
// returns their end.
inline char* WriteUnsignedDigits(uint64_t value, char* p) {
  // Digit count from the bit width (1233 / 4096 is just above log10 2), one
  // too many below the power of ten.
  static constexpr uint64_t kTens[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                         10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                         100000000000ull, 1000000000000ull, 10000000000000ull,
                                         100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                         100000000000000000ull, 1000000000000000000ull,
                                         10000000000000000000ull};
  const int bits = 64 - __builtin_clzll(value | 1);
  int count = (bits * 1233) >> 12;
  count += value >= kTens[count] ? 1 : 0;
  if (count == 0) count = 1;
  WriteDigitsBackward(value, p + count);
  return p + count;
}

// The same for a value of 32 bits, in 32-bit arithmetic (room for 10):
// values below 10^8 as one to four digit pairs, chosen by magnitude.
inline char* WriteUnsignedDigits32(uint32_t value, char* p) {
  const char* pairs = value_forms_detail::kDigitPairs.data();
  // One or two digits of `v` (below 100) at `p`; returns their end.
  auto lead = [pairs](uint32_t v, char* at) {
    if (v < 10) {
      *at = char('0' + v);
      return at + 1;
    }
    std::memcpy(at, pairs + size_t(v) * 2, 2);
    return at + 2;
  };
  if (value < 100) return lead(value, p);
  if (value < 10000) {
    p = lead(value / 100, p);
    std::memcpy(p, pairs + size_t(value % 100) * 2, 2);
    return p + 2;
  }
  if (value < 100000000) {
    const uint32_t high = value / 10000;
    const uint32_t low = value % 10000;
    if (high < 100) {
      p = lead(high, p);
    } else {
      p = lead(high / 100, p);
      std::memcpy(p, pairs + size_t(high % 100) * 2, 2);
      p += 2;
    }
    std::memcpy(p, pairs + size_t(low / 100) * 2, 2);
    std::memcpy(p + 2, pairs + size_t(low % 100) * 2, 2);
    return p + 4;
  }
  char* end = p + (value >= 1000000000 ? 10 : 9);
  WriteDigitsBackward(value, end);
  return end;
}

// The same for a signed value ("-" first when negative; room for 21).
inline char* WriteSignedDigits(int64_t value, char* p) {
  if (value < 0) {
    *p++ = '-';
    return WriteUnsignedDigits(0 - uint64_t(value), p);
  }
  return WriteUnsignedDigits(uint64_t(value), p);
}

// The same for a value of 32 bits (room for 11).
inline char* WriteSignedDigits32(int32_t value, char* p) {
  if (value < 0) {
    *p++ = '-';
    return WriteUnsignedDigits32(0u - uint32_t(value), p);
  }
  return WriteUnsignedDigits32(uint32_t(value), p);
}

// General number form of `value`:
//  - 0 (either sign) is "0"; infinities "INF" and "-INF"; not-a-number "NAN";
//  - otherwise the exact binary value is rounded to 15 significant digits,
//    halves away from zero;
//  - plain notation when the rounded value r has 0.0001 <= |r| < 10^15
//    ("0.0001", "123.5", "999999999999999"), otherwise mantissa, "E",
//    exponent: one digit before the point, an exponent with "-" only when
//    negative and no leading zeros ("1E15", "1.5E-5", "1.23456789012346E20");
//  - trailing zeros of the fraction and a trailing point removed;
//  - "-" in front of a negative value.
void AppendGeneralNumber(double value, std::string& out);

// The rounding behind the general number form: the exact value of `a`
// (finite, > 0) to 15 significant digits, halves away from zero. digits[0
// .. count) has no trailing zeros; `exponent` is the decimal exponent of the
// first digit (1.5 gives "15", count 2, exponent 0). RoundTo15Digits takes
// exact integer arithmetic where it suffices (normal values from about
// 10^-13 to 10^33) and the decimal expansions elsewhere;
// RoundTo15DigitsByExpansion always takes the expansions. Both give the same
// result for every value.
struct Rounded15 {
  char digits[15];
  int count = 0;
  int exponent = 0;
};
Rounded15 RoundTo15Digits(double a);
Rounded15 RoundTo15DigitsByExpansion(double a);

// Money form of `units` ten-thousandths: plain notation, at most four
// decimals, trailing zeros and a trailing point removed, never an exponent;
// exact for every 64-bit count (-922337203685477.5808 to 922337203685477.5807).
void AppendMoney(int64_t units, std::string& out);

// An unsigned 128-bit integer given as two halves, in decimal.
void AppendUnsigned128(uint64_t high, uint64_t low, std::string& out);

// The same three forms written at `p`, which has room for the form's
// ...Room characters; each returns the end of what it wrote.
inline constexpr size_t kGeneralNumberRoom = 48;
inline constexpr size_t kMoneyRoom = 32;
inline constexpr size_t kUnsigned128Room = 48;
char* WriteGeneralNumber(double value, char* p);
char* WriteMoney(int64_t units, char* p);
char* WriteUnsigned128(uint64_t high, uint64_t low, char* p);

// The calendar date `days` after 0001-01-01 (negative: before it), proleptic
// Gregorian, as "yyyy-mm-dd". Years beyond 9999 get more digits; years before
// 1 (only from damaged values) are written with "-" and at least four digits.
void AppendCalendarDate(int64_t days, std::string& out);

// Days from 0001-01-01 to 1900-01-01, the base of datetime and smalldatetime.
inline constexpr int64_t kDaysTo1900 = 693595;

// `value` with at least two digits (5 gives "05", 123 gives "123").
void AppendTwoDigit(uint64_t value, std::string& out);

// The same two forms written at `p`, which has room for kCalendarDateRoom
// or kTwoDigitRoom characters; each returns the end of what it wrote.
inline constexpr size_t kCalendarDateRoom = 32;
inline constexpr size_t kTwoDigitRoom = 20;
char* WriteCalendarDate(int64_t days, char* p);
char* WriteManyDigits(uint64_t value, char* p);  // WriteTwoDigit from 100 up
inline char* WriteTwoDigit(uint64_t value, char* p) {
  if (value >= 100) return WriteManyDigits(value, p);
  std::memcpy(p, &value_forms_detail::kDigitPairs[size_t(value) * 2], 2);
  return p + 2;
}

}  // namespace kelvaro
