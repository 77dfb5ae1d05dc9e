/*
 * Checks DecodeColumnValue, which turns one column's stored bytes and its ColumnDescriptor into
 * the text of a cell. Each Case carries a type code, descriptor length, scale, bytes and expected
 * text. Decode copies those into a descriptor and an exact-size buffer, calls the decoder, and
 * RunCases compares the result per case. The groups cover integers and bits, floating point in the
 * general number form, exact money and decimal, the date and time types, binary and off-row
 * values, character data under two code pages, and short or impossible input. A randomized test
 * then feeds garbage under every type code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "record/value_decoder.h"
#include "common/codepage.h"

namespace kelvaro {
namespace {

using Bytes = std::vector<uint8_t>;

// "01 E2 04" -> {0x01, 0xE2, 0x04}
Bytes Hex(const std::string& text) {
  Bytes out;
  // Holds the pending high nibble, or -1 when none is waiting; an odd final digit never finds a
  // partner and is dropped.
  int high = -1;
  for (char ch : text) {
    int v;
    // Any character that is not a hex digit, such as the separating space, is skipped. So "01 E2"
    // gives '0' as high 0, '1' pushes 0x01, then 'E' as high 14, '2' pushes 14*16+2 = 0xE2.
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else continue;
    // The first digit of a pair only records the high nibble; the second completes the byte and
    // resets the state.
    if (high < 0) {
      high = v;
    } else {
      out.push_back(uint8_t(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

// Produces the double's bit pattern least significant byte first, the order the stored values in
// these tests use.
Bytes DoubleBytes(double d) {
  uint64_t raw;
  // memcpy reads the bits without breaking aliasing rules.
  std::memcpy(&raw, &d, 8);
  Bytes out;
  // Shifting the integer rather than reading memory makes the byte order independent of the host.
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(raw >> (8 * i)));
  return out;
}

// The raw characters of s, with no terminating zero byte.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One decoder input and its expected text; the first six fields are set by aggregate
// initialization, the rest default to zero.
struct Case {
  // Label printed with a failing expectation.
  const char* what;
  // Type code the decoder switches on, e.g. 56 int, 106 decimal, 231 nvarchar as used below.
  int32_t xtype;
  int32_t length;  // descriptor length (fixed types)
  // Copied into the descriptor's xscale; negative values stand for a scale missing from the
  // catalog.
  int32_t scale;
  Bytes bytes;
  std::string expected;
  int32_t n = 0;  // stored length (variable types)
  // Passed as the decoder's flag argument; 1 makes large types show the off-row marker plus the
  // pointer bytes, while sql_variant and hierarchyid ignore it.
  int32_t c = 0;
  // Bit index inside the byte for the bit type (104); only 0 to 7 name a bit.
  int32_t bitpos = 0;
  // Distinguishes the CLR types sharing code 240: 128 hierarchyid, 129 geometry, 130 geography,
  // others as raw bytes.
  int32_t xusertype = 0;
};

// A variable-length case: n is the byte count.
Case Var(const char* what, int32_t xtype, Bytes bytes, std::string expected, int32_t c = 0) {
  // Descriptor length 8000 and scale 0 serve every variable-length case; bytes was copied, not
  // moved, into k, so its size is still valid for n.
  Case k{what, xtype, 8000, 0, bytes, std::move(expected)};
  k.n = int32_t(bytes.size());
  k.c = c;
  return k;
}

std::string Decode(const Case& k, const TextConverter& text) {
  // Fresh descriptor per call, so no field leaks from one case to the next.
  ColumnDescriptor column;
  column.xtype = k.xtype;
  column.length = k.length;
  column.xscale = k.scale;
  column.bitpos = k.bitpos;
  column.xusertype = k.xusertype;
  // An exact-size copy, so a read past the end shows under a sanitizer.
  std::vector<uint8_t> exact(k.bytes);
  // An empty vector gives a null data pointer with size zero, matching what the fuzz test passes.
  ByteView value{exact.empty() ? nullptr : exact.data(), exact.size()};
  // Stale text in the output proves each expectation also checks that the decoder replaces the
  // string; the unknown type code must leave it empty.
  std::string out = "previous cell text";
  DecodeColumnValue(column, k.n, k.c, value, text, out);
  return out;
}

void RunCases(const std::vector<Case>& cases, const TextConverter& text) {
  // EXPECT rather than ASSERT, so every case in a list runs and each failure names its case.
  for (const Case& k : cases) EXPECT_EQ(Decode(k, text), k.expected) << k.what;
}

// System code page UTF-8, 8-bit data in CP1252.
class ValueDecoder : public ::testing::Test {
 protected:
  // The first code page is the one text is written in, the second the one 8-bit column data is
  // read in.
  TextConverter utf8_{CodePages{"UTF-8", "CP1252"}};
};

// Fixed-size integers are little-endian: "FF 7F" reads as 0x7FFF = 32767, while tinyint is
// unsigned so FF gives 255.
TEST_F(ValueDecoder, IntegersAndBits) {
  Case bitpos_high{"bit at position 7", 104, 1, 0, Hex("80"), "1"};
  // Byte 0x80 has only bit 7 set, so position 7 reads as 1.
  bitpos_high.bitpos = 7;
  Case bit_set{"bit 3 set", 104, 1, 0, Hex("08"), "1"};
  bit_set.bitpos = 3;
  // 0xF7 is every bit but bit 3, so the selected bit alone decides the result.
  Case bit_clear{"bit 3 clear among set bits", 104, 1, 0, Hex("F7"), "0"};
  bit_clear.bitpos = 3;
  // Positions outside 0 to 7 give the absent value even when every bit is set.
  Case bit_beyond{"bit position 8 names no bit of the byte", 104, 1, 0, Hex("FF"), "<NULL>"};
  bit_beyond.bitpos = 8;
  Case bit_missing{"bit position missing from the catalog (-10)", 104, 1, 0, Hex("FF"), "<NULL>"};
  bit_missing.bitpos = -10;
  RunCases({
               {"tinyint FF", 48, 1, 0, Hex("FF"), "255"},
               {"smallint FF FF", 52, 2, 0, Hex("FF FF"), "-1"},
               {"smallint max", 52, 2, 0, Hex("FF 7F"), "32767"},
               {"int min", 56, 4, 0, Hex("00 00 00 80"), "-2147483648"},
               {"int 1", 56, 4, 0, Hex("01 00 00 00"), "1"},
               {"bigint min", 127, 8, 0, Hex("00 00 00 00 00 00 00 80"), "-9223372036854775808"},
               {"bigint max", 127, 8, 0, Hex("FF FF FF FF FF FF FF 7F"), "9223372036854775807"},
               bitpos_high, bit_set, bit_clear, bit_beyond, bit_missing,
           },
           utf8_);
}

// real and float in the general number form: 15 significant digits of the
// exact binary value, halves away from zero; plain from 0.0001 up to below
// 10^15, exponent form outside.
TEST_F(ValueDecoder, RealAndFloatInGeneralNumberForm) {
  // Built once so infinity and its negation can be encoded with DoubleBytes.
  const double inf = std::numeric_limits<double>::infinity();
  // Code 59 is a 4-byte real, widened to double before rounding; 62 is an 8-byte float. The
  // exponent form writes "E" with no plus sign or leading zeros, and negative zero prints as "0".
  RunCases({
               {"real 0.1 shows its widened binary value", 59, 4, 0, Hex("CD CC CC 3D"), "0.100000001490116"},
               {"real 1.5", 59, 4, 0, Hex("00 00 C0 3F"), "1.5"},
               {"real -2", 59, 4, 0, Hex("00 00 00 C0"), "-2"},
               {"float 0.1", 62, 8, 0, DoubleBytes(0.1), "0.1"},
               {"float 1/3", 62, 8, 0, DoubleBytes(1.0 / 3), "0.333333333333333"},
               {"float 2/3 rounds up", 62, 8, 0, DoubleBytes(2.0 / 3), "0.666666666666667"},
               {"float 0", 62, 8, 0, DoubleBytes(0.0), "0"},
               {"float -0", 62, 8, 0, DoubleBytes(-0.0), "0"},
               {"float -2.5", 62, 8, 0, DoubleBytes(-2.5), "-2.5"},
               {"float 100", 62, 8, 0, DoubleBytes(100.0), "100"},
               {"float largest plain", 62, 8, 0, DoubleBytes(999999999999999.0), "999999999999999"},
               {"float 10^15 takes the exponent form", 62, 8, 0, DoubleBytes(1e15), "1E15"},
               {"float rounding up to 10^15", 62, 8, 0, DoubleBytes(999999999999999.9), "1E15"},
               {"float 1E20", 62, 8, 0, DoubleBytes(1e20), "1E20"},
               {"float 16 digits", 62, 8, 0, DoubleBytes(1234567890123456.0), "1.23456789012346E15"},
               {"float 0.0001 plain", 62, 8, 0, DoubleBytes(0.0001), "0.0001"},
               {"float 0.00012345 plain", 62, 8, 0, DoubleBytes(0.00012345), "0.00012345"},
               {"float 1.5E-5", 62, 8, 0, DoubleBytes(1.5e-5), "1.5E-5"},
               {"float -1.5E-5", 62, 8, 0, DoubleBytes(-1.5e-5), "-1.5E-5"},
               {"float just below 0.0001 rounds to it", 62, 8, 0, DoubleBytes(0.00009999999999999999), "0.0001"},
               {"float exact half rounds away from zero", 62, 8, 0, DoubleBytes(12345678901234.25), "12345678901234.3"},
               {"float exact half, even neighbour below", 62, 8, 0, DoubleBytes(1234567890123445.0),
                "1.23456789012345E15"},
               {"float just below a half (binary value .3496...)", 62, 8, 0, DoubleBytes(12345678901234.35),
                "12345678901234.3"},
               {"float 123456789.123456789", 62, 8, 0, DoubleBytes(123456789.123456789), "123456789.123457"},
               {"float 0.000123456789012345678", 62, 8, 0, DoubleBytes(0.000123456789012345678),
                "0.000123456789012346"},
               {"float 2^-15", 62, 8, 0, DoubleBytes(3.0517578125e-05), "3.0517578125E-5"},
               {"float near 1E-13", 62, 8, 0, DoubleBytes(1.2345678901234567e-13), "1.23456789012346E-13"},
               {"float near 1E-14", 62, 8, 0, DoubleBytes(1.2345678901234567e-14), "1.23456789012346E-14"},
               {"float near 1E42", 62, 8, 0, DoubleBytes(9.876543210987654e41), "9.87654321098765E41"},
               {"float largest", 62, 8, 0, DoubleBytes(1.7976931348623157e308), "1.79769313486232E308"},
               {"float smallest subnormal", 62, 8, 0, DoubleBytes(5e-324), "4.94065645841247E-324"},
               {"float infinity", 62, 8, 0, DoubleBytes(inf), "INF"},
               {"float minus infinity", 62, 8, 0, DoubleBytes(-inf), "-INF"},
               {"float not a number", 62, 8, 0, DoubleBytes(std::nan("")), "NAN"},
           },
           utf8_);
}

// Exact integer arithmetic for money, smallmoney, decimal and numeric.
TEST_F(ValueDecoder, MoneyAndDecimalAreExact) {
  // Money and smallmoney are signed integers in ten-thousandths: 0x2710 = 10000 gives "1", 0x1E848
  // = 125000 gives "12.5". Decimal and numeric take a sign byte (01 positive, 00 negative), then a
  // little-endian magnitude divided by 10^scale: 01 E2 04 is 0x04E2 = 1250, at scale 2 "12.5".
  // Trailing fraction zeros and a bare point are dropped, and the descriptor length counts the
  // sign byte.
  RunCases({
               {"money 1", 60, 8, 0, Hex("10 27 00 00 00 00 00 00"), "1"},
               {"money 12.5", 60, 8, 0, Hex("48 E8 01 00 00 00 00 00"), "12.5"},
               {"money -0.0001", 60, 8, 0, Hex("FF FF FF FF FF FF FF FF"), "-0.0001"},
               {"money max", 60, 8, 0, Hex("FF FF FF FF FF FF FF 7F"), "922337203685477.5807"},
               {"money min", 60, 8, 0, Hex("00 00 00 00 00 00 00 80"), "-922337203685477.5808"},
               {"money 0", 60, 8, 0, Hex("00 00 00 00 00 00 00 00"), "0"},
               {"smallmoney 0.5", 122, 4, 0, Hex("88 13 00 00"), "0.5"},
               {"smallmoney max", 122, 4, 0, Hex("FF FF FF 7F"), "214748.3647"},
               {"smallmoney min", 122, 4, 0, Hex("00 00 00 80"), "-214748.3648"},

               {"decimal(5,2) 12.50", 106, 5, 2, Hex("01 E2 04 00 00"), "12.5"},
               {"decimal(5,2) -12.50", 106, 5, 2, Hex("00 E2 04 00 00"), "-12.5"},
               {"decimal(5,0) 12345", 106, 5, 0, Hex("01 39 30 00 00"), "12345"},
               {"decimal(5,0) keeps integer zeros", 106, 5, 0, Hex("01 64 00 00 00"), "100"},
               {"decimal(5,3) 0.005", 106, 5, 3, Hex("01 05 00 00 00"), "0.005"},
               {"decimal(5,3) -0.005", 106, 5, 3, Hex("00 05 00 00 00"), "-0.005"},
               {"decimal(5,2) 0.00", 106, 5, 2, Hex("01 00 00 00 00"), "0"},
               {"decimal(5,2) 1.00", 106, 5, 2, Hex("01 64 00 00 00"), "1"},
               {"numeric(9,4) beyond 15 digits", 108, 9, 4, Hex("01 4E F3 30 A6 4B 9B B6 01"),
                "12345678901234.5678"},
               {"decimal(13,0) above 2^64", 106, 13, 0, Hex("01 05 00 00 00 00 00 00 00 01 00 00 00"),
                "18446744073709551621"},
               {"decimal(38,0) max", 106, 17, 0, Hex("01 FF FF FF FF 3F 22 8A 09 7A C4 86 5A A8 4C 3B 4B"),
                "99999999999999999999999999999999999999"},
               {"decimal(38,0) min", 106, 17, 0, Hex("00 FF FF FF FF 3F 22 8A 09 7A C4 86 5A A8 4C 3B 4B"),
                "-99999999999999999999999999999999999999"},
               {"decimal(38,10) max", 106, 17, 10, Hex("01 FF FF FF FF 3F 22 8A 09 7A C4 86 5A A8 4C 3B 4B"),
                "9999999999999999999999999999.9999999999"},
               {"decimal(38,38) min", 106, 17, 38, Hex("00 FF FF FF FF 3F 22 8A 09 7A C4 86 5A A8 4C 3B 4B"),
                "-0.99999999999999999999999999999999999999"},
               {"decimal(38,38) smallest step", 106, 17, 38, Hex("01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
                "0.00000000000000000000000000000000000001"},
               // Lengths no server writes still decode exactly when the
               // magnitude fits 128 bits.
               {"decimal of length 7 (6 magnitude bytes)", 106, 7, 1, Hex("01 FF FF FF FF FF FF"), "28147497671065.5"},
               {"decimal of length 18, 17th magnitude byte zero", 106, 18, 0,
                Hex("01 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "7"},
               {"decimal scale missing from the catalog (-10) reads as scale 0", 106, 5, -10, Hex("01 39 30 00 00"),
                "12345"},
           },
           utf8_);
}

// Datetime stores 1/300-second ticks since midnight, then signed days since 1900-01-01, each in 4
// little-endian bytes. Ticks round to whole milliseconds: 1 tick is 3.33 ms and shows .003, 2
// ticks are 6.67 ms and show .007. A full day, 300*86400 = 0x018B8200 ticks, carries into the next
// date.
TEST_F(ValueDecoder, DatetimeMillisecondsAreRoundedAndThreeDigits) {
  // Smalldatetime has 2 bytes of minutes then 2 unsigned bytes of days, so 0x3C = 60 minutes is
  // 01:00 and day 0xFFFF lands on 2079-06-06.
  RunCases({
               {"datetime 0", 61, 8, 0, Hex("00 00 00 00 00 00 00 00"), "1900-01-01 00:00:00.000"},
               {"datetime 1 tick", 61, 8, 0, Hex("01 00 00 00 00 00 00 00"), "1900-01-01 00:00:00.003"},
               {"datetime 2 ticks", 61, 8, 0, Hex("02 00 00 00 00 00 00 00"), "1900-01-01 00:00:00.007"},
               {"datetime 3 ticks", 61, 8, 0, Hex("03 00 00 00 00 00 00 00"), "1900-01-01 00:00:00.010"},
               {"datetime 150 ticks", 61, 8, 0, Hex("96 00 00 00 00 00 00 00"), "1900-01-01 00:00:00.500"},
               {"datetime 299 ticks", 61, 8, 0, Hex("2B 01 00 00 00 00 00 00"), "1900-01-01 00:00:00.997"},
               {"datetime 300 ticks", 61, 8, 0, Hex("2C 01 00 00 00 00 00 00"), "1900-01-01 00:00:01.000"},
               {"datetime last tick of 1999", 61, 8, 0, Hex("FF 81 8B 01 AB 8E 00 00"), "1999-12-31 23:59:59.997"},
               {"datetime a full day of ticks carries into 2000", 61, 8, 0, Hex("00 82 8B 01 AB 8E 00 00"),
                "2000-01-01 00:00:00.000"},
               {"datetime max", 61, 8, 0, Hex("FF 81 8B 01 7F 24 2D 00"), "9999-12-31 23:59:59.997"},
               {"datetime before 1900", 61, 8, 0, Hex("00 00 00 00 FF FF FF FF"), "1899-12-31 00:00:00.000"},
               {"datetime min (1753-01-01)", 61, 8, 0, Hex("00 00 00 00 46 2E FF FF"), "1753-01-01 00:00:00.000"},
               {"smalldatetime 01:00", 58, 4, 0, Hex("3C 00 00 00"), "1900-01-01 01:00:00"},
               {"smalldatetime 01:01", 58, 4, 0, Hex("3D 00 00 00"), "1900-01-01 01:01:00"},
               {"smalldatetime max", 58, 4, 0, Hex("9F 05 FF FF"), "2079-06-06 23:59:00"},
           },
           utf8_);
}

// Date is 3 bytes of days since 0001-01-01. Time is a little-endian count of 10^-scale seconds, 3
// to 5 bytes long, and its fraction is printed to exactly scale digits, at least one. For time(3),
// 0x0238162B = 37230123 ms gives 10:20:30.123.
TEST_F(ValueDecoder, DateAndTimeTypesPadTheFractionToTheScale) {
  // Datetime2 puts the time bytes before the 3 date bytes. Datetimeoffset stores UTC time and
  // date, then a signed 2-byte offset in minutes, and the text shows local time. 0x01E0 = 480 is
  // +08:00 and 0xFED4 = -300 is -05:00, which moves 02:30 UTC back to the previous day.
  RunCases({
               {"date 0", 40, 3, 0, Hex("00 00 00"), "0001-01-01"},
               {"date 9999-12-31", 40, 3, 0, Hex("DA B9 37"), "9999-12-31"},
               {"date leap day", 40, 3, 0, Hex("AC 2F 0B"), "2008-02-29"},

               {"time(7) whole seconds", 41, 5, 7, Hex("00 2B CF AE 56"), "10:20:30.0000000"},
               {"time(7) 123 units", 41, 5, 7, Hex("7B 2B CF AE 56"), "10:20:30.0000123"},
               {"time(3) 123 ms", 41, 4, 3, Hex("2B 16 38 02"), "10:20:30.123"},
               {"time(3) 5 ms", 41, 4, 3, Hex("B5 15 38 02"), "10:20:30.005"},
               {"time(0)", 41, 3, 0, Hex("6E 91 00"), "10:20:30.0"},
               {"time scale missing from the catalog (-10) reads as scale 0", 41, 3, -10, Hex("6E 91 00"),
                "10:20:30.0"},

               {"datetime2(7)", 42, 8, 7, Hex("7B 2B CF AE 56 C4 32 0B"), "2010-05-01 10:20:30.0000123"},
               {"datetime2(3)", 42, 7, 3, Hex("B5 15 38 02 C4 32 0B"), "2010-05-01 10:20:30.005"},
               {"datetime2(0)", 42, 6, 0, Hex("6E 91 00 C4 32 0B"), "2010-05-01 10:20:30.0"},

               // 02:30:00 UTC (9000 s) on 2010-05-01.
               {"datetimeoffset(0) +08:00", 43, 8, 0, Hex("28 23 00 C4 32 0B E0 01"), "2010-05-01 10:30:00.0 +08:00"},
               {"datetimeoffset(0) -05:00 goes back a day", 43, 8, 0, Hex("28 23 00 C4 32 0B D4 FE"),
                "2010-04-30 21:30:00.0 -05:00"},
               {"datetimeoffset(0) +00:00", 43, 8, 0, Hex("28 23 00 C4 32 0B 00 00"), "2010-05-01 02:30:00.0 +00:00"},
               // 20:00:00 UTC (72000 s) with +05:30 passes midnight.
               {"datetimeoffset(0) +05:30 goes forward a day", 43, 8, 0, Hex("40 19 01 C4 32 0B 4A 01"),
                "2010-05-02 01:30:00.0 +05:30"},
               // 02:30:00.0000123 UTC at scale 7.
               {"datetimeoffset(7)", 43, 10, 7, Hex("7B 04 6B F4 14 C4 32 0B E0 01"), "2010-05-01 10:30:00.0000123 +08:00"},
           },
           utf8_);
}

TEST_F(ValueDecoder, BinaryAndOffRowValues) {
  Bytes pointer(24);
  std::string pointer_hex;
  for (int i = 0; i < 24; ++i) {
    pointer[size_t(i)] = uint8_t(i * 11);
    const char* digits = "0123456789ABCDEF";
    // High nibble first, in upper case, the way the decoder writes hex.
    pointer_hex += digits[(i * 11) >> 4];
    pointer_hex += digits[(i * 11) & 15];
  }
  // xusertype 128 makes code 240 a hierarchyid, shown as its stored bytes.
  Case hierarchy = Var("hierarchyid", 240, Hex("58"), "0x58");
  hierarchy.xusertype = 128;
  // The other CLR types are not decoded yet: their bytes; off the row, the
  // pointer like any large value.
  Case geometry = Var("geometry is written as its bytes", 240, Hex("E6 10 00 00 01 0C"), "0xE6100000010C");
  geometry.xusertype = 129;
  // With the flag set, geography shows the marker and the pointer bytes as any large value does.
  Case geography = Var("geography off the row", 240, pointer, "dbclick more:0x" + pointer_hex, 1);
  geography.xusertype = 130;
  Case clr = Var("a CLR type of the database's own", 240, Hex("01 00 FF"), "0x0100FF");
  clr.xusertype = 257;
  Case hierarchy_complex = Var("hierarchyid ignores the complex flag", 240, Hex("58"), "0x58", 1);
  hierarchy_complex.xusertype = 128;
  // Uniqueidentifier and timestamp print their bytes in stored order. Off-row large values give
  // LobMarker followed by the hex of the pointer, and a type code the decoder does not know gives
  // an empty string.
  RunCases({
               {"uniqueidentifier in stored order", 36, 16, 0, Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"),
                "0x00112233445566778899AABBCCDDEEFF"},
               {"binary(4)", 173, 4, 0, Hex("DE AD BE EF"), "0xDEADBEEF"},
               {"timestamp", 189, 8, 0, Hex("00 00 00 00 00 00 07 D1"), "0x00000000000007D1"},
               Var("varbinary", 165, Hex("01 AB"), "0x01AB"),
               Var("varbinary of no bytes", 165, {}, "0x"),
               Var("varbinary off the row", 165, pointer, "dbclick more:0x" + pointer_hex, 1),
               Var("image in the row", 34, Hex("FF D8"), "0xFFD8"),
               Var("image off the row", 34, pointer, "dbclick more:0x" + pointer_hex, 1),
               Var("varchar off the row", 167, pointer, "dbclick more:0x" + pointer_hex, 1),
               Var("text off the row", 35, pointer, "dbclick more:0x" + pointer_hex, 1),
               Var("nvarchar off the row", 231, pointer, "dbclick more:0x" + pointer_hex, 1),
               Var("ntext off the row", 99, pointer, "dbclick more:0x" + pointer_hex, 1),
               Var("sql_variant ignores the complex flag", 98, Hex("38 01 0A 00 00 00"), "0x38010A000000", 1),
               hierarchy,
               hierarchy_complex,
               geometry,
               geography,
               clr,
               Var("xml is written as its bytes", 241, Hex("DF FF 01 B0 04"), "0xDFFF01B004"),
               Var("xml of no bytes", 241, {}, "0x"),
               Var("xml off the row", 241, pointer, "dbclick more:0x" + pointer_hex, 1),
               {"unknown type code", 0, 4, 0, Hex("01 02 03 04"), ""},
           },
           utf8_);
  // Pins the marker's text, since every off-row expectation above concatenates it by hand.
  EXPECT_EQ(LobMarker, "dbclick more:0x");
}

TEST_F(ValueDecoder, CharacterData) {
  // Single-byte types stop at the first zero byte and convert CP1252 to UTF-8, where é (E9)
  // becomes C3 A9. The n types read UTF-16LE units, stop at U+0000 and drop an odd last byte;
  // U+4E2D becomes E4 B8 AD. Trailing spaces in char and nchar are kept.
  RunCases({
               Var("varchar ends at the zero byte", 167, Hex("41 42 00 43"), "AB"),
               Var("text ends at the zero byte", 35, Hex("41 42 00 43"), "AB"),
               {"char keeps trailing spaces", 175, 4, 0, Text("AB  "), "AB  "},
               {"char ends at the zero byte", 175, 4, 0, Hex("41 00 42 43"), "A"},
               Var("varchar in CP1252 becomes UTF-8", 167, Hex("63 61 66 E9"), "caf\xC3\xA9"),
               {"char in CP1252 becomes UTF-8", 175, 2, 0, Hex("E9 20"), "\xC3\xA9 "},
               Var("varchar of no bytes", 167, {}, ""),
               Var("nvarchar", 231, Hex("41 00 42 00"), "AB"),
               Var("nvarchar ends at U+0000", 231, Hex("41 00 00 00 42 00"), "A"),
               Var("nvarchar ignores an odd last byte", 231, Hex("41 00 42"), "A"),
               Var("nvarchar Chinese in UTF-8", 231, Hex("2D 4E"), "\xE4\xB8\xAD"),
               Var("ntext", 99, Hex("E9 00"), "\xC3\xA9"),
               {"nchar keeps trailing spaces", 239, 6, 0, Hex("41 00 20 00 20 00"), "A  "},
           },
           utf8_);
}

TEST(ValueDecoderCodePages, SingleByteSystemCodePage) {
  // With CP1252 as the output page too, single-byte data passes through unchanged and Unicode text
  // is narrowed.
  TextConverter cp1252{CodePages{"CP1252", "CP1252"}};
  RunCases({
               Var("nvarchar with a character CP1252 lacks", 231, Hex("41 00 2D 4E 42 00"), "A?B"),
               Var("nvarchar with a character CP1252 has", 231, Hex("E9 00"), "\xE9"),
               Var("varchar passes byte for byte", 167, Hex("63 61 66 E9 80"), "caf\xE9\x80"),
           },
           cp1252);
}

// Fewer bytes than the type needs, or a layout no server writes: the value is
// absent ("<NULL>"), never digits made up from bytes that are not there.
TEST_F(ValueDecoder, ShortOrImpossibleValuesAreAbsent) {
  // A stored length larger than the buffer decodes only the bytes present, not the claimed 10.
  Case long_n = Var("varchar with n beyond the bytes decodes what is given", 167, Text("abc"), "abc");
  long_n.n = 10;
  // A negative stored length yields a value of no bytes, written as a bare "0x".
  Case negative_n = Var("varbinary with a negative n", 165, Hex("01 02"), "0x");
  negative_n.n = -3;
  // Any fixed-size type given fewer bytes than it needs comes out absent. So does a decimal with
  // no magnitude, one wider than 128 bits or with scale above 38, a time with scale above 7 or 8
  // count bytes, and a negative descriptor length.
  RunCases({
               {"tinyint with no byte", 48, 1, 0, {}, "<NULL>"},
               {"int with 2 bytes", 56, 4, 0, Hex("01 02"), "<NULL>"},
               {"bigint with 7 bytes", 127, 8, 0, Hex("01 02 03 04 05 06 07"), "<NULL>"},
               {"float with 4 bytes", 62, 8, 0, Hex("00 00 00 00"), "<NULL>"},
               {"money with 4 bytes", 60, 8, 0, Hex("10 27 00 00"), "<NULL>"},
               {"datetime with 7 bytes", 61, 8, 0, Hex("00 00 00 00 00 00 00"), "<NULL>"},
               {"smalldatetime with 3 bytes", 58, 4, 0, Hex("3C 00 00"), "<NULL>"},
               {"date with 2 bytes", 40, 3, 0, Hex("00 00"), "<NULL>"},
               {"decimal(9) with 5 bytes", 106, 9, 0, Hex("01 39 30 00 00"), "<NULL>"},
               {"decimal of length 0", 106, 0, 0, {}, "<NULL>"},
               {"decimal of a sign byte only", 106, 1, 0, Hex("01"), "<NULL>"},
               {"decimal magnitude wider than 128 bits", 106, 18, 0,
                Hex("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"), "<NULL>"},
               {"decimal scale 39", 106, 5, 39, Hex("01 39 30 00 00"), "<NULL>"},
               {"time(7) with 4 of its 5 bytes", 41, 5, 7, Hex("00 2B CF AE"), "<NULL>"},
               {"time scale 8", 41, 5, 8, Hex("00 2B CF AE 56"), "<NULL>"},
               {"time of 8 count bytes", 41, 8, 7, Hex("00 00 00 00 00 00 00 00"), "<NULL>"},
               {"time of no bytes", 41, 0, 0, {}, "<NULL>"},
               {"datetime2 of 2 bytes", 42, 2, 0, Hex("00 00"), "<NULL>"},
               {"datetime2 of a date and no time", 42, 3, 0, Hex("C4 32 0B"), "<NULL>"},
               {"datetimeoffset of 4 bytes", 43, 4, 0, Hex("00 00 00 00"), "<NULL>"},
               {"uniqueidentifier with 10 of 16 bytes", 36, 16, 0, Hex("00 11 22 33 44 55 66 77 88 99"), "<NULL>"},
               {"char(8) with 3 bytes", 175, 8, 0, Text("abc"), "<NULL>"},
               {"binary with a negative length", 173, -10, 0, Hex("01"), "<NULL>"},
               long_n,
               negative_n,
           },
           utf8_);
}

// Random bytes under random descriptors: every call returns a text and, with
// exact-size buffers, stays inside them (checked by sanitizer builds).
TEST_F(ValueDecoder, GarbageNeverEscapesTheBuffer) {
  // A fixed seed keeps the random inputs the same on every run, so a failure can be repeated.
  std::mt19937 random(20261213);
  ColumnDescriptor column;
  // Output is reused across calls without clearing, so the size check also covers leftover text.
  std::string out;
  for (int32_t xtype = 0; xtype < 256; ++xtype) {
    for (int round = 0; round < 40; ++round) {
      column.xtype = xtype;
      // Descriptor fields range a little below zero and past valid values: length -5 to 34, scale
      // -5 to 44, bit position -2 to 9.
      column.length = int32_t(random() % 40) - 5;
      column.xscale = int32_t(random() % 50) - 5;
      column.bitpos = int32_t(random() % 12) - 2;
      column.xusertype = random() % 2 ? 128 : 0;
      // Buffers of 0 to 23 bytes, sized exactly so a sanitizer catches any read past them.
      std::vector<uint8_t> bytes(random() % 24);
      for (auto& b : bytes) b = uint8_t(random());
      ByteView value{bytes.empty() ? nullptr : bytes.data(), bytes.size()};
      // Stored length -5 to 34, independent of the buffer size, so it can claim more or fewer
      // bytes than given.
      const int32_t n = int32_t(random() % 40) - 5;
      DecodeColumnValue(column, n, int32_t(random() % 2), value, utf8_, out);
      // The output must stay below a generous bound; 23 bytes in hex after the marker is well
      // under 200 characters.
      EXPECT_LE(out.size(), 200u) << "xtype " << xtype;
    }
  }
}

}  // namespace
}  // namespace kelvaro
