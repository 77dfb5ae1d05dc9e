#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/codepage.h"
#include "common/utf16_to_utf8.h"

namespace kelvaro {
namespace {

// Code pages as the program would detect them with both variables set.
CodePages PagesFromEnvironment(const char* system, const char* data) {
  setenv("KELVARO_CODEPAGE", system, 1);
  if (data != nullptr)
    setenv("KELVARO_DATA_CODEPAGE", data, 1);
  else
    unsetenv("KELVARO_DATA_CODEPAGE");
  CodePages pages = DetectCodePages();
  unsetenv("KELVARO_CODEPAGE");
  unsetenv("KELVARO_DATA_CODEPAGE");
  return pages;
}

std::vector<uint8_t> Utf16(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

std::string FromUtf16(const TextConverter& tc, std::u16string_view text) {
  auto bytes = Utf16(text);
  std::string out;
  tc.Utf16ToSystem(bytes.data(), bytes.size(), out);
  return out;
}

std::string FromData(const TextConverter& tc, std::string_view bytes) {
  std::string out;
  tc.DataToSystem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  return out;
}

TEST(CodePages, EnvironmentChoosesSystemAndData) {
  CodePages utf8 = PagesFromEnvironment("UTF-8", nullptr);
  EXPECT_EQ(utf8.system, "UTF-8");
  EXPECT_EQ(utf8.data, "CP1252");  // legacy column data on a UTF-8 system

  CodePages ansi = PagesFromEnvironment("CP1252", nullptr);
  EXPECT_EQ(ansi.system, "CP1252");
  EXPECT_EQ(ansi.data, "CP1252");  // byte for byte

  CodePages chinese = PagesFromEnvironment("UTF-8", "GBK");
  EXPECT_EQ(chinese.data, "GBK");

  // Without an override, the C locale's ASCII reads as UTF-8.
  unsetenv("KELVARO_CODEPAGE");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(DetectCodePages().system, "UTF-8");
  unsetenv("LC_ALL");

  CodePages unknown = PagesFromEnvironment("NO-SUCH-CODEPAGE", "NO-SUCH-EITHER");
  EXPECT_NE(unknown.system, "NO-SUCH-CODEPAGE");
  EXPECT_NE(unknown.data, "NO-SUCH-EITHER");
}

TEST(TextConverter, AnsiSystemTurnsUnmappableCharactersIntoQuestionMarks) {
  TextConverter tc(PagesFromEnvironment("CP1252", nullptr));
  // "A中é€B": the CJK character has no CP1252 form; é and € do.
  EXPECT_EQ(FromUtf16(tc, u"A\u4E2D\u00E9\u20ACB"), "A?\xE9\x80" "B");
  // A character outside the BMP (a surrogate pair) is one "?".
  EXPECT_EQ(FromUtf16(tc, u"x\U0001F600y"), "x?y");
  EXPECT_EQ(FromUtf16(tc, u"plain ascii"), "plain ascii");
}

TEST(TextConverter, InvalidUtf16DoesNotStopConversion) {
  const char16_t lone_low[] = {u'a', char16_t(0xDC00), u'b', 0};
  const char16_t lone_high[] = {u'a', char16_t(0xD800), u'b', 0};
  const char16_t high_at_end[] = {u'a', char16_t(0xD800), 0};
  const char16_t two_highs[] = {char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00), 0};
  // UTF-8 systems convert by hand, others through iconv: same rule for both.
  for (const char* system : {"UTF-8", "CP1252"}) {
    SCOPED_TRACE(system);
    TextConverter tc(PagesFromEnvironment(system, nullptr));
    EXPECT_EQ(FromUtf16(tc, lone_low), "a?b");
    EXPECT_EQ(FromUtf16(tc, lone_high), "a?b");
    EXPECT_EQ(FromUtf16(tc, high_at_end), "a?");
  }
  TextConverter tc(PagesFromEnvironment("UTF-8", nullptr));
  EXPECT_EQ(FromUtf16(tc, two_highs), "?\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf16(tc, u"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // An odd last byte is ignored.
  const uint8_t odd[] = {'h', 0, 'i', 0, 'x'};
  std::string out = "keep:";
  tc.Utf16ToSystem(odd, sizeof odd, out);
  EXPECT_EQ(out, "keep:hi");
}

TEST(TextConverter, Utf8SystemReadsColumnDataInCp1252) {
  TextConverter tc(PagesFromEnvironment("UTF-8", nullptr));
  EXPECT_EQ(FromData(tc, "caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(FromData(tc, "\x80 5"), "\xE2\x82\xAC 5");
  // 0x81 is undefined in CP1252: one "?", and the rest still converts.
  EXPECT_EQ(FromData(tc, "a\x81\xE9z"), "a?\xC3\xA9z");
  EXPECT_EQ(FromData(tc, "ascii only"), "ascii only");
  // A single-byte data code page whose letters the system lacks: one "?" each.
  TextConverter cyrillic(PagesFromEnvironment("CP1252", "CP1251"));
  EXPECT_EQ(FromData(cyrillic, "\xC0\xC1 x\xA0"), "?? x\xA0");
  std::string appended = "x";
  tc.DataToSystem(nullptr, 0, appended);
  EXPECT_EQ(appended, "x");
}

TEST(TextConverter, MultiByteDataCodePage) {
  TextConverter tc(PagesFromEnvironment("UTF-8", "GBK"));
  // "中文" in GBK, then a lone lead byte at the end.
  EXPECT_EQ(FromData(tc, "\xD6\xD0\xCE\xC4!"), "\xE4\xB8\xAD\xE6\x96\x87!");
  EXPECT_EQ(FromData(tc, "ok\xD6"), "ok?");
  // A GBK character that CP1252 cannot hold is one "?", not two.
  TextConverter ansi(PagesFromEnvironment("CP1252", "GBK"));
  EXPECT_EQ(FromData(ansi, "a\xD6\xD0" "b"), "a?b");
}

TEST(TextConverter, EqualCodePagesCopyBytesUnchanged) {
  TextConverter tc(PagesFromEnvironment("CP1252", "CP1252"));
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(char(b));
  EXPECT_EQ(FromData(tc, all), all);  // 0x81 included: taken byte for byte
  TextConverter alias(CodePages{"WINDOWS-1252", "cp1252"});
  EXPECT_EQ(FromData(alias, all), all);
}

TEST(TextConverter, ProgramLiteralsAndFrontEndTexts) {
  TextConverter ansi(PagesFromEnvironment("CP1252", nullptr));
  EXPECT_EQ(ansi.Utf8ToSystem("\xE4\xBF\xA1\xE6\x81\xAF:"), "??:");  // "信息:"
  EXPECT_EQ(ansi.SystemToUtf8("caf\xE9"), "caf\xC3\xA9");
  TextConverter gbk(PagesFromEnvironment("GBK", nullptr));
  EXPECT_EQ(gbk.Utf8ToSystem("\xE4\xBF\xA1\xE6\x81\xAF:"), "\xD0\xC5\xCF\xA2:");
  TextConverter utf8(PagesFromEnvironment("UTF-8", nullptr));
  EXPECT_EQ(utf8.Utf8ToSystem("ok\xFF!"), "ok?!");
}

// The converter's look for four bytes among the units it converts (the csv
// writer's quoting test) against the bytes it wrote: random texts of ASCII
// (marks often), other units, surrogates and U+0000, at every length around
// the blocks of eight units, with bytes readable past the text that hold
// marks and must not count.
// One converter reads the data of every column in the column's own code
// page, the single-byte ones through their tables (written directly too),
// the multi-byte ones through iconv; a page iconv does not know, and code
// page 0, read as the default data code page.
struct DataCase {
  int codePage;
  std::string bytes;
  std::string expected;
};

const std::vector<DataCase>& DataCases() {
  static const std::vector<DataCase> cases = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {1250, "\xA3\xF3\x64\x9F", "Łódź"},
      {1253, "\xD9\xEC\xDD\xE3\xE1", "Ωμέγα"},
      {437, "M\x81nchen", "München"},
      {1252, "caf\xE9", "café"},
      {0, "caf\xE9", "café"},
      {932, "\x93\xFA\x96\x7B", "日本"},
      {936, "\xD6\xD0\xCE\xC4", "中文"},
      {950, "\xA4\xA4\xA4\xE5", "中文"},
      {949, "\xC7\xD1\xB1\xB9", "한국"},
      {65001, "\xE4\xB8\xAD", "中"},
      {932, "\x93", "?"},  // a lead byte without its trail byte
      {99999, "caf\xE9", "café"},  // no such code page: the default
  };
  return cases;
}

TEST(TextConverter, EachDataCodePageOfOneConverter) {
  const TextConverter tc(CodePages{"UTF-8", "CP1252"});
  // Twice round, so that each page is met again after the others.
  for (int round = 0; round < 2; ++round) {
    for (const DataCase& k : DataCases()) {
      std::string out = "<";
      tc.DataToSystem(k.codePage, reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(), out);
      EXPECT_EQ(out, "<" + k.expected) << k.codePage;
      if (tc.WritesDataDirectly(k.codePage)) {
        std::string room(TextConverter::DataRoom(k.bytes.size()), '\0');
        char* end = tc.WriteData(k.codePage, reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(),
                                 room.data());
        EXPECT_EQ(std::string(room.data(), end), k.expected) << k.codePage;
      }
    }
  }
  EXPECT_TRUE(tc.WritesDataDirectly(1251));
  EXPECT_FALSE(tc.WritesDataDirectly(932));
  EXPECT_TRUE(tc.ReadsDataCodePage(1251));
  EXPECT_TRUE(tc.ReadsDataCodePage(1252));
  EXPECT_FALSE(tc.ReadsDataCodePage(0));
  EXPECT_FALSE(tc.ReadsDataCodePage(99999));
}

TEST(TextConverter, ForcedDataCodePageOverridesEveryColumn) {
  setenv("KELVARO_CODEPAGE", "UTF-8", 1);
  setenv("KELVARO_DATA_CODEPAGE", "CP1251", 1);
  const CodePages forced = DetectCodePages();
  unsetenv("KELVARO_DATA_CODEPAGE");
  const CodePages free = DetectCodePages();
  unsetenv("KELVARO_CODEPAGE");
  EXPECT_TRUE(forced.dataForced);
  EXPECT_FALSE(free.dataForced);
  const TextConverter tc(forced);
  EXPECT_EQ(FromData(tc, "\xCF\xF0"), "Пр");
  for (int codePage : {0, 1250, 1252, 932}) {
    std::string out;
    tc.DataToSystem(codePage, reinterpret_cast<const uint8_t*>("\xCF\xF0"), 2, out);
    EXPECT_EQ(out, "Пр") << codePage;
    EXPECT_FALSE(tc.ReadsDataCodePage(codePage));
  }
}

// The parsing threads each make their own converter; the pages a converter
// builds on first use are its own, so threads reading columns of many code
// pages at once agree with one thread.
TEST(TextConverter, ConvertersOfSeveralThreadsReadEveryCodePage) {
  const CodePages pages{"UTF-8", "CP1252"};
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pages, &wrong, t] {
      const TextConverter tc(pages);
      const std::vector<DataCase>& cases = DataCases();
      for (int i = 0; i < 3000; ++i) {
        const DataCase& k = cases[size_t(i * 7 + t) % cases.size()];
        std::string out;
        tc.DataToSystem(k.codePage, reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(), out);
        if (out != k.expected) ++wrong[size_t(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

TEST(Utf16ToUtf8, FindsMarksExactlyAmongTheUnitsWritten) {
  constexpr uint8_t kMarks[4] = {',', '"', '\r', '\n'};
  constexpr utf16_to_utf8::UnitMarks marks{kMarks};
  const char16_t kUnits[] = {u'a', u'Z', u' ', u',', u'"', u'\r', u'\n', u'?', u'\u00E9', u'\u20AC',
                             0xD83D, 0xDE00, 0, 0x2C00, 0x0A0D};
  std::mt19937 random(17);
  for (int round = 0; round < 4000; ++round) {
    const size_t units = random() % 40;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < units; ++i) {
      // Mostly plain letters, so that whole blocks of eight occur.
      const char16_t unit = random() % 3 == 0 ? kUnits[random() % std::size(kUnits)] : char16_t(u'a' + random() % 26);
      bytes.push_back(uint8_t(unit & 0xFF));
      bytes.push_back(uint8_t(unit >> 8));
    }
    const size_t length = bytes.size() - (units > 0 && random() % 5 == 0 ? 1 : 0);  // an odd last byte now and then
    for (int k = 0; k < 20; ++k) bytes.push_back(k % 2 == 0 ? ',' : 0);  // readable, past the text
    for (size_t readable : {length, bytes.size()}) {
      std::vector<char> out(length / 2 * 3 + 16, '#');
      bool found = true;
      const char* end = utf16_to_utf8::Utf16ToUtf8At<true, true>(bytes.data(), length & ~size_t(1), readable,
                                                                  out.data(), &marks, &found);
      const char* plainEnd = utf16_to_utf8::Utf16ToUtf8At<true>(bytes.data(), length & ~size_t(1), readable,
                                                                 out.data(), nullptr, nullptr);
      ASSERT_EQ(end, plainEnd);
      const std::string written(static_cast<const char*>(out.data()), end);
      const bool expected = written.find_first_of(",\"\r\n") != std::string::npos;
      ASSERT_EQ(found, expected) << "round " << round << " readable " << readable << " text " << written;
    }
  }
}

}  // namespace
}  // namespace kelvaro
