/*
 * Checks the number helpers: half-to-even rounding of doubles and of integer division, progress
 * percentages, trimming of control codes, catalog number parsing that gives -10 on failure, and
 * integer conversion that throws ConversionError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/number_forms.h"

namespace kelvaro {
namespace {

// 10.4999 lies below the half and rounds down; a NaN gives 0.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(10.5), 10);
  EXPECT_EQ(RoundHalfEven(10.6), 11);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(10.4999), 10);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(-3.5), -4);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);

  // 21/2 is 10.5, so the tie goes to even 10; 23/2 is 11.5 and goes to 12; -5/2 is -2.5 and goes
  // to -2.
  EXPECT_EQ(DivideRoundHalfEven(21, 2), 10);
  EXPECT_EQ(DivideRoundHalfEven(23, 2), 12);
  EXPECT_EQ(DivideRoundHalfEven(-5, 2), -2);
  // 10.5 pages round to 10 and 11.5 to 12; one byte past the half, 11.5 plus 1/8192, still gives
  // 12.
  EXPECT_EQ(DivideRoundHalfEven(8192 * 10 + 4096, 8192), 10);  // page counts
  EXPECT_EQ(DivideRoundHalfEven(8192 * 11 + 4096, 8192), 12);
  EXPECT_EQ(DivideRoundHalfEven(8192 * 11 + 4097, 8192), 12);
  // The largest int64 over 2 is 2^62 minus a half, a tie that goes to even 2^62.
  EXPECT_EQ(DivideRoundHalfEven(std::numeric_limits<int64_t>::max(), 2), int64_t(1) << 62);
}

// Halves go to even here too: 12.5 gives 12, 37.5 gives 38. A zero total gives 0, counts past the
// total stop at 100, and near-limit values give 50.
TEST(Rounding, ProgressPercent) {
  EXPECT_EQ(ProgressPercent(1, 8), 12);   // 12.5
  EXPECT_EQ(ProgressPercent(3, 8), 38);   // 37.5
  EXPECT_EQ(ProgressPercent(1, 200), 0);  // 0.5
  EXPECT_EQ(ProgressPercent(3, 200), 2);  // 1.5
  EXPECT_EQ(ProgressPercent(2, 3), 67);
  EXPECT_EQ(ProgressPercent(8, 8), 100);
  EXPECT_EQ(ProgressPercent(5, 0), 0);
  EXPECT_EQ(ProgressPercent(9, 8), 100);
  EXPECT_EQ(ProgressPercent(std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::max() - 1), 50);
}

// The string_view length keeps the leading byte 0, which is trimmed as well.
TEST(Trimming, StripsCodesZeroToThirtyTwo) {
  EXPECT_EQ(TrimControl(std::string_view("\0\t name \r\n", 10)), "name");
  EXPECT_EQ(TrimControl("a b"), "a b");
  EXPECT_EQ(TrimControl(" \x01 "), "");
  EXPECT_EQ(TrimControl("\xE9x\xA0"), "\xE9x\xA0");  // bytes above 127 stay
}

// "-10" itself parses to -10, the same value as a failure. Values past the int32 range fail only
// in the 32-bit parse.
TEST(CatalogNumbers, MissingOrUnparsableIsMinusTen) {
  struct Case {
    const char* text;
    int64_t int32_result;
    int64_t int64_result;
  } cases[] = {
      {"<NULL>", -10, -10},
      {"", -10, -10},
      {"abc", -10, -10},
      {"12x", -10, -10},
      {"-", -10, -10},
      {"1.5", -10, -10},
      {"0x10", -10, -10},
      {"<null>", -10, -10},
      {"42", 42, 42},
      {"-7", -7, -7},
      {"+7", 7, 7},
      {" 12 ", 12, 12},
      {"-10", -10, -10},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483648", -2147483647 - 1, -2147483648LL},
      {"2147483648", -10, 2147483648LL},
      {"72057594039697408", -10, 72057594039697408LL},
      {"9223372036854775807", -10, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", -10, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", -10, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCatalogInt(c.text), c.int32_result);
    EXPECT_EQ(ParseCatalogInt64(c.text), c.int64_result);
  }
}

// Surrounding spaces are accepted, and the error text quotes the input, even when it is empty.
TEST(IntegerConversion, InvalidTextRaisesThePlatformError) {
  EXPECT_EQ(StrToInt(" -15 "), -15);
  EXPECT_EQ(StrToInt64("72057594039697408"), 72057594039697408LL);
  try {
    StrToInt("abc");
    FAIL() << "no error raised";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
  try {
    StrToInt64("");
    FAIL() << "no error raised";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt("2147483648"), ConversionError);
  EXPECT_THROW(StrToInt("<NULL>"), ConversionError);
  EXPECT_THROW(StrToInt64("9223372036854775808"), ConversionError);
}

}  // namespace
}  // namespace kelvaro
