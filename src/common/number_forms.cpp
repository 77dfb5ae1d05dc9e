/*
 * Converts text to integers and rounds numbers half to even. ParseDecimal is the shared core.
 * StrToInt and StrToInt64 throw ConversionError when it fails. The catalog parsers return -10
 * instead, for "<NULL>", an empty text or a failed parse. ProgressPercent uses DivideRoundHalfEven
 * in exact integers while done * 100 fits, and RoundHalfEven on doubles otherwise.
 */
#include "common/number_forms.h"

#include <cmath>
#include <limits>

namespace kelvaro {

namespace {

// Decimal integer with optional sign, surrounded by nothing but characters
// with codes 0 to 32; false when anything else is there or it is out of range.
bool ParseDecimal(std::string_view text, int64_t min, int64_t max, int64_t& value) {
  text = TrimControl(text);
  if (text.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return false;
  // Accumulate towards the sign so that the minimum value fits.
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    int digit = c - '0';
    if (negative) {
      // The test comes before the multiply, so v * 10 never leaves int64. For int32, with v at
      // -214748364: digit 8 passes, since (min + 8) / 10 is -214748364, and gives exactly min.
      // Digit 9 fails, since (min + 9) / 10 truncates to -214748363.
      if (v < (min + digit) / 10) return false;
      v = v * 10 - digit;
      if (v < min) return false;
    } else {
      if (v > (max - digit) / 10) return false;
      v = v * 10 + digit;
      if (v > max) return false;
    }
  }
  value = v;
  return true;
}

int64_t ParseCatalog(std::string_view text, int64_t min, int64_t max) {
  constexpr int64_t kMissing = -10;
  // "<NULL>" is compared before any trimming, so " <NULL>" reaches ParseDecimal, fails there, and
  // still gives -10.
  if (text == "<NULL>" || text.empty()) return kMissing;
  int64_t v = 0;
  return ParseDecimal(text, min, max, v) ? v : kMissing;
}

}  // namespace

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  double whole = std::floor(value);
  double fraction = value - whole;
  auto result = int64_t(whole);
  // Example: -2.5 floors to -3 with fraction 0.5. Since -3 is odd, the result is -2. For 2.5, 2 is
  // even, so it stays 2.
  if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
  return result;
}

int64_t DivideRoundHalfEven(int64_t numerator, int64_t denominator) {
  if (denominator <= 0) return 0;
  int64_t q = numerator / denominator;
  int64_t r = numerator % denominator;
  // C++ gives the remainder the numerator's sign. For -7 / 2, q -3 and r -1 become q -4 and r 1.
  if (r < 0) {  // floor division
    --q;
    r += denominator;
  }
  int64_t rest = denominator - r;  // compare 2r with d without overflow
  // Example: 8192 * 10 + 4096 over 8192 gives q 10, r 4096 and rest 4096. At the tie, q is even,
  // so the result stays 10.
  if (r > rest || (r == rest && (q & 1) != 0)) ++q;
  return q;
}

int ProgressPercent(int64_t done, int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // Since done < total here, the result is at most 100. 99.5 rounds to 100.
  int64_t percent = done <= std::numeric_limits<int64_t>::max() / 100
                        ? DivideRoundHalfEven(done * 100, total)
                        : RoundHalfEven(double(done) * 100.0 / double(total));
  return int(percent);
}

std::string_view TrimControl(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

int32_t ParseCatalogInt(std::string_view text) {
  // The narrowing keeps the value, because the range is int32's and -10 fits.
  return int32_t(ParseCatalog(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t ParseCatalogInt64(std::string_view text) {
  return ParseCatalog(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int32_t StrToInt(std::string_view text) {
  int64_t v = 0;
  if (!ParseDecimal(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
    throw ConversionError(std::string(text));
  return int32_t(v);
}

int64_t StrToInt64(std::string_view text) {
  int64_t v = 0;
  if (!ParseDecimal(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v))
    throw ConversionError(std::string(text));
  return v;
}

}  // namespace kelvaro
