#include "record/value_forms.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvaro {

namespace {

// Splits the output of std::to_chars(..., chars_format::scientific) of a
// positive finite value into its digits and decimal exponent.
// "1.2345e+06" gives digits "12345", exponent 6. At most `capacity` digits
// are kept; the count returned is of all digits.
int SplitScientific(const char* begin, const char* end, char* digits, int capacity, int& exponent) {
  int count = 0;
  const char* p = begin;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (count < capacity) digits[count] = *p;
    ++count;
  }
  exponent = 0;
  if (p < end) std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, end, exponent);
  return count;
}

// Digits of a 15-digit count (10^14 <= m < 10^15), trailing zeros dropped.
int CountDigits15(uint64_t m, char* digits) {
  std::to_chars(digits, digits + 15, m);
  int count = 15;
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

// 10^k for k = 0..27, each exact in the 64-bit significand of the x87
// extended format (5^27 < 2^63).
struct ExtendedPowers {
  long double value[28];
  constexpr ExtendedPowers() : value() {
    long double p = 1;
    for (int k = 0; k < 28; ++k) {
      value[k] = p;
      p *= 10;
    }
  }
};
constexpr ExtendedPowers kExtendedPowers;

// The quick road of RoundTo15 where long double has a 64-bit significand:
// a × 10^(14 - E) in one correctly rounded step is within 2^-64 (relative)
// of the exact product, less than 0.000055 absolute below 10^15; when its
// fraction lies more than 0.0001 from one half, the rounding is certain.
// False (nothing decided) outside 10^-13 <= a < 10^42 and near halves.
bool QuickRoundTo15(double a, char* digits, int& count, int& exponent) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    return false;
  } else {
    if (!(a >= 1e-13 && a < 1e42)) return false;
    int binary_exponent;
    std::frexp(a, &binary_exponent);  // a = f × 2^binary_exponent, 0.5 <= f < 1
    // floor(log10 a), possibly one too small or too large; put right below.
    int e = int(std::floor((binary_exponent - 1) * 0.30102999566398120));
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int k = 14 - e;
      if (k > 27 || k < -27) return false;
      const long double scaled = k >= 0 ? (long double)a * kExtendedPowers.value[k]
                                        : (long double)a / kExtendedPowers.value[-k];
      if (scaled < 1e14L) {
        --e;
        continue;
      }
      if (scaled >= 1e15L) {
        ++e;
        continue;
      }
      const long double whole = std::floor(scaled);
      const long double fraction = scaled - whole;
      if (fraction > 0.4999L && fraction < 0.5001L) return false;
      uint64_t m = uint64_t(whole) + (fraction > 0.5L ? 1 : 0);
      exponent = e;
      if (m == 1000000000000000ull) {  // 999999999999999.5 and up
        m = 100000000000000ull;
        ++exponent;
      }
      count = CountDigits15(m, digits);
      return true;
    }
    return false;
  }
}

// The exact value of `a` (finite, > 0) rounded to 15 significant digits,
// halves away from zero, from its decimal expansions: digits[0..count) with
// no trailing zeros, and the decimal exponent of the first digit. `digits`
// holds at least 15. Any finite value; slower than ExactRoundTo15.
int ExpansionRoundTo15(double a, char* digits, int& exponent) {
  int quick_count;
  if (QuickRoundTo15(a, digits, quick_count, exponent)) return quick_count;
  char buffer[32];
  char wide[17];
  bool up = false;
  bool decided = false;
  if (a >= DBL_MIN) {
    // The shortest text S that reads back as `a` lies within half an ulp of
    // it: at most 2^-53 relative, which is at most 11.1 units of the 17th
    // significant digit of S. So when S has at most 15 digits it is itself
    // the 15-digit rounding of the exact value, and when digits 16 and 17 of
    // S read 00 to 38 (or 62 to 99) the exact value lies below (or above)
    // the half-way point, whatever the 11 units of doubt.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific);
    int count = SplitScientific(buffer, r.ptr, wide, 17, exponent);
    if (count <= 15) {
      std::memcpy(digits, wide, size_t(count));
      while (count > 1 && digits[count - 1] == '0') --count;
      return count;
    }
    if (count == 16) wide[16] = '0';
    const int tail = (wide[15] - '0') * 10 + (wide[16] - '0');
    if (tail <= 38 || tail >= 62) {
      up = tail >= 62;
      decided = true;
    }
  }
  if (!decided) {
    // 17 correctly rounded digits decide unless digits 16 and 17 read "50":
    // then the exact value may lie on either side of the half-way point (or
    // on it) and only its exact expansion tells. A double's exact expansion
    // has at most 767 significant digits.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific, 16);
    SplitScientific(buffer, r.ptr, wide, 17, exponent);
    if (wide[15] == '5' && wide[16] == '0') {
      char exact_text[800];
      auto e = std::to_chars(exact_text, exact_text + sizeof exact_text, a, std::chars_format::scientific, 780);
      if (e.ec == std::errc()) SplitScientific(exact_text, e.ptr, wide, 17, exponent);
      up = wide[15] >= '5';
    } else {
      up = (wide[15] - '0') * 10 + (wide[16] - '0') > 50;
    }
  }
  std::memcpy(digits, wide, 15);
  if (up) {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {  // 999999999999999|5 -> 1 followed by zeros
      digits[0] = '1';
      ++exponent;
    }
  }
  int count = 15;
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

// Writes `value` (< 10^(2 * pairs)) as exactly 2 * pairs digits at `p`.
inline void WritePairs(uint32_t value, int pairs, char* p) {
  for (int i = pairs - 1; i >= 0; --i) {
    std::memcpy(p + 2 * i, &value_forms_detail::kDigitPairs[size_t(value % 100) * 2], 2);
    value /= 100;
  }
}

constexpr uint64_t kTen14 = 100000000000000ull;
constexpr uint64_t kTen15 = 1000000000000000ull;

// 5^k for k = 0..27 (5^27 < 2^63) and 10^k for k = 0..19.
struct IntegerPowers {
  uint64_t five[28];
  uint64_t ten[20];
  constexpr IntegerPowers() : five(), ten() {
    uint64_t p = 1;
    for (int k = 0; k < 28; ++k, p *= 5) five[k] = p;
    p = 1;
    for (int k = 0; k < 20; ++k, p *= 10) ten[k] = p;
  }
};
constexpr IntegerPowers kPowers;

using U128 = unsigned __int128;

// a × 10^k as whole part `whole` (if it is below 2^64) and whether the
// fraction is at least one half, exactly, for a = significand × 2^power.
// False when the intermediate values would not fit in 128 bits.
bool ScaleExactly(uint64_t significand, int power, int k, uint64_t& whole, bool& halfOrMore) {
  if (k >= 0) {
    // a × 10^k = significand × 5^k × 2^(power + k)
    if (k > 27) return false;
    const U128 product = U128(significand) * kPowers.five[k];
    const int shift = power + k;
    if (shift >= 0) {
      if (shift > 10 || (product >> 64) != 0) return false;  // far above 10^15; not expected here
      whole = uint64_t(product) << shift;
      halfOrMore = false;
      return true;
    }
    const int right = -shift;
    if (right >= 128) return false;
    const U128 quotient = product >> right;
    if ((quotient >> 64) != 0) return false;
    const U128 remainder = product - (quotient << right);
    whole = uint64_t(quotient);
    halfOrMore = remainder >= (U128(1) << (right - 1));
    return true;
  }
  // a / 10^j, j = -k
  const int j = -k;
  if (j > 19) return false;
  U128 numerator = significand;
  U128 denominator = kPowers.ten[j];
  if (power >= 0) {
    if (power > 74) return false;  // significand < 2^53
    numerator <<= power;
  } else {
    if (-power > 60) return false;
    denominator <<= -power;
  }
  const U128 quotient = numerator / denominator;
  if ((quotient >> 64) != 0) return false;
  const U128 remainder = numerator - quotient * denominator;
  whole = uint64_t(quotient);
  halfOrMore = remainder >= denominator - remainder;  // 2 × remainder >= denominator
  return true;
}

// The exact rounding of ExpansionRoundTo15 done in integer arithmetic:
// a = M × 2^P is scaled by 10^(14 - e), with e the decimal exponent of a,
// into a whole part of 15 digits and a remainder compared with one half
// exactly (a tie goes up, away from zero). Normal values from about 10^-13
// to 10^33; false, nothing decided, outside.
bool ExactRoundTo15(double a, char* digits, int& count, int& exponent) {
  uint64_t bits;
  std::memcpy(&bits, &a, 8);
  const int biased = int(bits >> 52) & 0x7FF;
  if (biased == 0 || biased == 0x7FF) return false;  // subnormal, infinite, not a number
  const uint64_t significand = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const int power = biased - 1075;
  // 2^(biased - 1023) <= a < 2^(biased - 1022): floor(log10 a) lies next to
  // this estimate (78913 / 2^18 is log10 2 rounded down); a whole part
  // outside 15 digits moves it by one.
  int e = ((biased - 1023) * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint64_t whole = 0;
    bool up = false;
    if (!ScaleExactly(significand, power, 14 - e, whole, up)) return false;
    if (whole >= kTen15) {  // e was one too small
      ++e;
      continue;
    }
    if (whole < kTen14) {  // e was one too large
      --e;
      continue;
    }
    uint64_t m = whole + (up ? 1 : 0);
    exponent = e;
    if (m == kTen15) {  // 999999999999999.5 and up
      m = kTen14;
      ++exponent;
    }
    // 15 digits: 1, 6 and 8, the last two groups in 32-bit arithmetic.
    const uint32_t low = uint32_t(m % 100000000);
    const uint64_t high = m / 100000000;  // 7 digits
    digits[0] = char('0' + high / 1000000);
    WritePairs(uint32_t(high % 1000000), 3, digits + 1);
    WritePairs(low, 4, digits + 7);
    count = 15;
    while (count > 1 && digits[count - 1] == '0') --count;
    return true;
  }
  return false;
}

// The 15-digit rounding: exactly in integers where that suffices, from the
// decimal expansions elsewhere.
int RoundTo15(double a, char* digits, int& exponent) {
  int count;
  if (ExactRoundTo15(a, digits, count, exponent)) return count;
  return ExpansionRoundTo15(a, digits, exponent);
}

}  // namespace

Rounded15 RoundTo15Digits(double a) {
  Rounded15 r;
  r.count = RoundTo15(a, r.digits, r.exponent);
  return r;
}

Rounded15 RoundTo15DigitsByExpansion(double a) {
  Rounded15 r;
  r.count = ExpansionRoundTo15(a, r.digits, r.exponent);
  return r;
}

void AppendGeneralNumber(double value, std::string& out) {
  char text[kGeneralNumberRoom];
  const char* end = WriteGeneralNumber(value, text);
  out.append(text, size_t(end - text));
}

char* WriteGeneralNumber(double value, char* text) {
  if (std::isnan(value)) {
    std::memcpy(text, "NAN", 3);
    return text + 3;
  }
  if (std::isinf(value)) {
    if (value < 0) {
      std::memcpy(text, "-INF", 4);
      return text + 4;
    }
    std::memcpy(text, "INF", 3);
    return text + 3;
  }
  if (value == 0) {
    *text = '0';
    return text + 1;
  }
  char digits[15];
  int exponent = 0;
  const int count = RoundTo15(std::fabs(value), digits, exponent);

  int t = 0;
  if (value < 0) text[t++] = '-';
  if (exponent >= -4 && exponent <= 14) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) text[t++] = i < count ? digits[i] : '0';
      if (count > exponent + 1) {
        text[t++] = '.';
        for (int i = exponent + 1; i < count; ++i) text[t++] = digits[i];
      }
    } else {
      text[t++] = '0';
      text[t++] = '.';
      for (int i = 0; i < -exponent - 1; ++i) text[t++] = '0';
      for (int i = 0; i < count; ++i) text[t++] = digits[i];
    }
  } else {
    text[t++] = digits[0];
    if (count > 1) {
      text[t++] = '.';
      for (int i = 1; i < count; ++i) text[t++] = digits[i];
    }
    text[t++] = 'E';
    auto r = std::to_chars(text + t, text + kGeneralNumberRoom, exponent);
    t = int(r.ptr - text);
  }
  return text + t;
}

void AppendMoney(int64_t units, std::string& out) {
  char text[kMoneyRoom];
  const char* end = WriteMoney(units, text);
  out.append(text, size_t(end - text));
}

namespace {

// The fraction of a money value, 1 to 9999 ten-thousandths, as written after
// the point ("5" for 5000, "0001" for 1), four bytes each with its length.
struct MoneyFractions {
  char text[10000][4];
  uint8_t length[10000];
  constexpr MoneyFractions() : text(), length() {
    for (int f = 1; f < 10000; ++f) {
      int places = 4;
      int v = f;
      while (v % 10 == 0) {
        v /= 10;
        --places;
      }
      for (int i = places - 1; i >= 0; --i) {
        text[f][i] = char('0' + v % 10);
        v /= 10;
      }
      length[f] = uint8_t(places);
    }
  }
};
constexpr MoneyFractions kMoneyFractions;

}  // namespace

char* WriteMoney(int64_t units, char* p) {
  // The magnitude as unsigned, so the most negative count is exact too.
  const uint64_t magnitude = units < 0 ? 0 - uint64_t(units) : uint64_t(units);
  if (units < 0) *p++ = '-';
  p = WriteUnsignedDigits(magnitude / 10000, p);
  const uint32_t fraction = uint32_t(magnitude % 10000);
  if (fraction != 0) {
    *p = '.';
    std::memcpy(p + 1, kMoneyFractions.text[fraction], 4);
    p += 1 + kMoneyFractions.length[fraction];
  }
  return p;
}

void AppendUnsigned128(uint64_t high, uint64_t low, std::string& out) {
  char text[kUnsigned128Room];
  const char* end = WriteUnsigned128(high, low, text);
  out.append(text, size_t(end - text));
}

char* WriteUnsigned128(uint64_t high, uint64_t low, char* p) {
  if (high == 0) return std::to_chars(p, p + 20, low).ptr;
  // Chunks of 19 digits from the right; 2^128 has 39 digits.
  constexpr uint64_t kChunk = 10000000000000000000ull;  // 10^19
  unsigned __int128 x = (static_cast<unsigned __int128>(high) << 64) | low;
  uint64_t chunks[3];
  int n = 0;
  while (x != 0) {
    chunks[n++] = uint64_t(x % kChunk);
    x /= kChunk;
  }
  p = std::to_chars(p, p + 20, chunks[n - 1]).ptr;
  for (int i = n - 2; i >= 0; --i) {
    uint64_t v = chunks[i];
    for (int k = 18; k >= 0; --k) {
      p[k] = char('0' + v % 10);
      v /= 10;
    }
    p += 19;
  }
  return p;
}

namespace {

// Days from 0000-03-01 to 10000-01-01 (0001-01-01 is day 306, 10000-01-01
// day 3652059 after it): the quick road below covers the days before it.
constexpr int64_t kQuickDays = 306 + 3652059;

// The general road: any day count, negative years included.
char* WriteCalendarDateByEras(int64_t days, char* p) {
  // Count from 0000-03-01 so that the leap day ends each 4-, 100- and
  // 400-year cycle; 0001-01-01 is day 306 of that count.
  const int64_t z = days + 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;  // 0..146096
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;  // 0..399
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0..365
  const int64_t month_index = (5 * day_of_year + 2) / 153;  // 0 = March
  const int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

  const uint64_t y = year < 0 ? 0 - uint64_t(year) : uint64_t(year);
  if (year < 0) *p++ = '-';
  if (y < 10000) {
    p[0] = char('0' + y / 1000);
    p[1] = char('0' + y / 100 % 10);
    p[2] = char('0' + y / 10 % 10);
    p[3] = char('0' + y % 10);
    p += 4;
  } else {
    p = std::to_chars(p, p + 20, y).ptr;
  }
  p[0] = '-';
  p[1] = char('0' + month / 10);
  p[2] = char('0' + month % 10);
  p[3] = '-';
  p[4] = char('0' + day / 10);
  p[5] = char('0' + day % 10);
  return p + 6;
}

inline void WritePair(uint32_t value, char* p) {
  std::memcpy(p, &value_forms_detail::kDigitPairs[size_t(value) * 2], 2);
}

// "-MM-DD" of each day of a year counted from March 1st (day 0) to
// February 29th (day 365); January and February belong to the next year.
struct MonthDay {
  char text[6];
  uint8_t nextYear;
};
struct MonthDayTable {
  MonthDay days[366];
  constexpr MonthDayTable() : days() {
    for (uint32_t d = 0; d < 366; ++d) {
      const uint32_t n = 5 * d + 461;
      uint32_t month = n / 153;  // 3 = March .. 14 = February
      const uint32_t day = n % 153 / 5 + 1;
      days[d].nextYear = month > 12 ? 1 : 0;
      if (month > 12) month -= 12;
      const char text[6] = {'-', char('0' + month / 10), char('0' + month % 10),
                            '-', char('0' + day / 10),   char('0' + day % 10)};
      for (int k = 0; k < 6; ++k) days[d].text[k] = text[k];
    }
  }
};
constexpr MonthDayTable kMonthDays;

}  // namespace

char* WriteCalendarDate(int64_t days, char* p) {
  const int64_t z = days + 306;  // days from 0000-03-01
  if (z < 0 || z >= kQuickDays) return WriteCalendarDateByEras(days, p);
  // Years 0 to 9999 in 32-bit arithmetic, every division by a constant:
  // the centuries of 146097 days (4 × 36524 + 1) and the years of 1461 / 4
  // days inside a century; the month and day of the day of the year from
  // the table.
  const uint32_t n = 4 * uint32_t(z) + 3;
  const uint32_t century = n / 146097;
  const uint32_t n1 = (n % 146097) | 3;  // 4 × day of century + 3
  const uint32_t yearOfCentury = n1 / 1461;
  const uint32_t dayOfYear = n1 % 1461 / 4;  // 0 = March 1st
  const MonthDay& monthDay = kMonthDays.days[dayOfYear];
  const uint32_t year = 100 * century + yearOfCentury + monthDay.nextYear;
  WritePair(year / 100, p);
  WritePair(year % 100, p + 2);
  std::memcpy(p + 4, monthDay.text, 6);
  return p + 10;
}

void AppendCalendarDate(int64_t days, std::string& out) {
  char text[kCalendarDateRoom];
  const char* end = WriteCalendarDate(days, text);
  out.append(text, size_t(end - text));
}

char* WriteManyDigits(uint64_t value, char* p) { return std::to_chars(p, p + 20, value).ptr; }

void AppendTwoDigit(uint64_t value, std::string& out) {
  char text[kTwoDigitRoom];
  const char* end = WriteTwoDigit(value, text);
  out.append(text, size_t(end - text));
}

}  // namespace kelvaro
