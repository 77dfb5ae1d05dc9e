// The 15-significant-digit rounding of the general number form: the integer
// road (RoundTo15Digits) against the road through decimal expansions
// (RoundTo15DigitsByExpansion) over many doubles and floats, ties included,
// and both against the exact decimal expansion rounded by hand.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/value_forms.h"

namespace kelvaro {
namespace {

std::string Text(const Rounded15& r) {
  return std::string(r.digits, size_t(r.count)) + "e" + std::to_string(r.exponent);
}

// The exact decimal expansion of `a` (> 0, finite) rounded by hand to 15
// significant digits, halves away from zero, in the form of Text().
std::string ByHand(double a) {
  char exact[1100];
  const auto end = std::to_chars(exact, exact + sizeof exact, a, std::chars_format::scientific, 1000);
  std::string digits;
  const char* p = exact;
  for (; p < end.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  int exponent = 0;
  std::from_chars(p[1] == '+' ? p + 2 : p + 1, end.ptr, exponent);
  // With 1001 significant digits every double is exact: a digit past the
  // 15th decides, a 5 followed by anything is at least one half.
  bool up = digits[15] >= '5';
  std::string kept = digits.substr(0, 15);
  if (up) {
    int i = 14;
    while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
    if (i >= 0) {
      ++kept[size_t(i)];
    } else {
      kept[0] = '1';
      ++exponent;
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  return kept + "e" + std::to_string(exponent);
}

double FromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Positive finite values of many shapes: random bit patterns of doubles and
// floats (widened), short decimals such as a table holds, powers of two and
// values N / 2^p whose expansion ends in a 5 at the 16th digit (exact ties).
std::vector<double> Samples() {
  std::vector<double> out;
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 200000; ++i) {
    const double d = std::fabs(FromBits(random()));
    if (std::isfinite(d) && d > 0) out.push_back(d);
  }
  for (int i = 0; i < 200000; ++i) {
    const float f = std::fabs(FloatFromBits(uint32_t(random())));
    if (std::isfinite(f) && f > 0) out.push_back(double(f));
  }
  for (int i = 0; i < 100000; ++i) {  // prices, discounts, quantities
    const double cents = double(random() % 100000000 + 1);
    out.push_back(cents / 100);
    out.push_back(double(float(cents / 100)));
    out.push_back(double(float(double(random() % 100 + 1) / 100)));
    out.push_back(cents / std::pow(10.0, double(random() % 40)) * std::pow(10.0, double(random() % 30)));
  }
  for (int p = -1074; p <= 1023; ++p) {
    out.push_back(std::ldexp(1.0, p));
    out.push_back(std::nextafter(std::ldexp(1.0, p), 0.0));
    out.push_back(std::nextafter(std::ldexp(1.0, p), 2.0 * std::ldexp(1.0, p)));
  }
  for (int e = -30; e <= 40; ++e) {  // around powers of ten
    const double ten = std::pow(10.0, double(e));
    double down = ten;
    double upward = ten;
    for (int i = 0; i < 20; ++i) {
      out.push_back(down);
      out.push_back(upward);
      down = std::nextafter(down, 0.0);
      upward = std::nextafter(upward, std::numeric_limits<double>::infinity());
    }
  }
  // Ties: N / 2^p with 16 or 17 significant digits ending in 5 when exact.
  for (int i = 0; i < 100000; ++i) {
    const int p = int(random() % 12) + 1;
    const uint64_t n = (random() % 9000000000000000ull + 1000000000000000ull) | 1;  // odd, 16 digits
    const double tie = std::ldexp(double(n >> 1) * 2 + 1, -p);                     // exact below 2^53
    out.push_back(tie);
    out.push_back(tie * std::pow(10.0, double(int(random() % 30) - 15)));
    out.push_back(double(float(tie)));
  }
  for (uint64_t n = 1000000000000005; n < 1000000000000005 + 2000; n += 10) out.push_back(double(n));
  return out;
}

TEST(GeneralNumberRounding, IntegerRoadMatchesExpansionRoad) {
  const std::vector<double> samples = Samples();
  ASSERT_GT(samples.size(), 1000000u);
  int differences = 0;
  for (double a : samples) {
    const std::string fast = Text(RoundTo15Digits(a));
    const std::string slow = Text(RoundTo15DigitsByExpansion(a));
    if (fast != slow && ++differences <= 10) {
      ADD_FAILURE() << "value " << std::hexfloat << a << ": " << fast << " against " << slow;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(GeneralNumberRounding, BothRoadsMatchTheExactExpansion) {
  std::vector<double> samples = Samples();
  // Every 20th sample, and all the named ties.
  std::vector<double> chosen;
  for (size_t i = 0; i < samples.size(); i += 20) chosen.push_back(samples[i]);
  for (double tie : {12345678901234.25, 1234567890123445.0, 1234567890123455.0, 0.5, 2.384185791015625e-07,
                     999999999999999.5, 99999999999999.95, 1.000000000000005, 5e-324, 1.7976931348623157e308}) {
    chosen.push_back(tie);
  }
  int differences = 0;
  for (double a : chosen) {
    const std::string expected = ByHand(a);
    const std::string fast = Text(RoundTo15Digits(a));
    const std::string slow = Text(RoundTo15DigitsByExpansion(a));
    if ((fast != expected || slow != expected) && ++differences <= 10) {
      ADD_FAILURE() << "value " << std::hexfloat << a << ": " << fast << " / " << slow << " against "
                    << expected;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(GeneralNumberRounding, TiesGoAwayFromZero) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {12345678901234.25, "123456789012343e13"},     // .25: the 16th digit is a 5, nothing after it
      {1234567890123445.0, "123456789012345e15"},    // even neighbour below, still up
      {2.384185791015625e-07, "238418579101563e-7"}, // 2^-22, a float
      {999999999999999.5, "1e15"},                   // carries into a new digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(RoundTo15Digits(c.value)), c.text);
    EXPECT_EQ(Text(RoundTo15DigitsByExpansion(c.value)), c.text);
  }
}


// Every day of years 1 to 9999 against a calendar counted forward day by
// day, and the days around both ends of that range (the general road: years
// before 1 and past 9999 from damaged values).
TEST(CalendarDate, EveryDayOfYearsOneTo9999) {
  const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 1;
  int month = 1;
  int day = 1;
  int differences = 0;
  for (int64_t days = 0; year <= 9999; ++days) {
    char expected[48];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
    std::string text;
    AppendCalendarDate(days, text);
    if (text != expected && ++differences <= 10) ADD_FAILURE() << "day " << days << ": " << text << " against " << expected;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : monthDays[month - 1];
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  EXPECT_EQ(differences, 0);
  const std::pair<int64_t, std::string_view> edges[] = {
      {3652058, "9999-12-31"}, {3652059, "10000-01-01"}, {3652059 + 365, "10000-12-31"},
      {-1, "0000-12-31"},      {-306, "0000-03-01"},     {-307, "0000-02-29"},
      {-366, "0000-01-01"},    {-367, "-0001-12-31"},    {-146097 - 366, "-0400-01-01"},
  };
  for (const auto& [days, expected] : edges) {
    std::string text;
    AppendCalendarDate(days, text);
    EXPECT_EQ(text, expected) << "day " << days;
  }
}

// The integer writers against std::to_chars: every power of ten and its
// neighbours (where the digit count changes), both ends of each type, and
// many random values of every magnitude.
TEST(IntegerDigits, EqualToCharsAtEveryMagnitude) {
  std::vector<int64_t> values = {0, 1, 9, 10, 99, 100, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  for (int64_t ten = 1; ten <= INT64_MAX / 10; ten *= 10) {
    for (int64_t v : {ten - 1, ten, ten + 1, 10 * ten - 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  std::mt19937_64 random(17);
  for (int digits = 1; digits <= 19; ++digits) {
    for (int i = 0; i < 200; ++i) values.push_back(int64_t(random() % 9000000000000000000ull) >> (3 * (19 - digits)));
  }
  auto expected = [](auto v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
  };
  for (int64_t v : values) {
    SCOPED_TRACE(v);
    char out[32];
    EXPECT_EQ(std::string(out, WriteSignedDigits(v, out)), expected(v));
    if (v >= INT32_MIN && v <= INT32_MAX) {
      EXPECT_EQ(std::string(out, WriteSignedDigits32(int32_t(v), out)), expected(int32_t(v)));
    }
    if (v >= 0 && v <= int64_t(UINT32_MAX)) {
      EXPECT_EQ(std::string(out, WriteUnsignedDigits32(uint32_t(v), out)), expected(uint32_t(v)));
    }
  }
  char out[32];
  EXPECT_EQ(std::string(out, WriteUnsignedDigits32(UINT32_MAX, out)), "4294967295");
}

}  // namespace
}  // namespace kelvaro
