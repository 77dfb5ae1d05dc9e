// Per-value cost of the text conversions the decoder runs on every nchar and
// char column: pure ASCII (no iconv), text with a few non-ASCII letters
// (iconv), and 8-bit data whose code page is the system's (identity); 8-bit
// data in a column's own code page: a single-byte page (its table), three
// pages taken in turn (columns of three collations in one row), and a
// multi-byte page (iconv).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/codepage.h"

namespace {

std::vector<uint8_t> Utf16(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

void RunUtf16(benchmark::State& state, std::u16string_view text) {
  kelvaro::TextConverter tc(kelvaro::CodePages{"UTF-8", "CP1252"});
  auto bytes = Utf16(text);
  std::string out;
  for (auto _ : state) {
    out.clear();
    tc.Utf16ToSystem(bytes.data(), bytes.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
}

void RunData(benchmark::State& state, const char* system, std::string_view text) {
  kelvaro::TextConverter tc(kelvaro::CodePages{system, "CP1252"});
  std::string out;
  for (auto _ : state) {
    out.clear();
    tc.DataToSystem(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
}

void RunColumnPages(benchmark::State& state, std::vector<int> codePages, std::string_view text) {
  kelvaro::TextConverter tc(kelvaro::CodePages{"UTF-8", "CP1252"});
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    out.clear();
    tc.DataToSystem(codePages[i], reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    if (++i == codePages.size()) i = 0;
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Utf16Ascii(benchmark::State& s) { RunUtf16(s, u"Customer name 0001 Street"); }
void BM_Utf16Accented(benchmark::State& s) { RunUtf16(s, u"Jos\u00E9 M\u00FCller, Stra\u00DFe 12"); }
void BM_Utf16Chinese(benchmark::State& s) { RunUtf16(s, u"\u5317\u4EAC\u5E02\u671D\u9633\u533A"); }
void BM_DataAscii(benchmark::State& s) { RunData(s, "UTF-8", "Customer name 0001 Street"); }
void BM_DataCp1252ToUtf8(benchmark::State& s) { RunData(s, "UTF-8", "Jos\xE9 M\xFCller, Stra\xDF" "e 12"); }
void BM_DataIdentity(benchmark::State& s) { RunData(s, "CP1252", "Jos\xE9 M\xFCller, Stra\xDF" "e 12"); }
void BM_DataColumnCp1251(benchmark::State& s) {
  RunColumnPages(s, {1251}, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 12");
}
void BM_DataColumnsOfThreePages(benchmark::State& s) {
  RunColumnPages(s, {1251, 1250, 1252}, "Jos\xE9 M\xFCller, Stra\xDF" "e 12");
}
void BM_DataColumnCp932(benchmark::State& s) {
  RunColumnPages(s, {932}, "\x93\x8C\x8B\x9E\x93\x73\x8D\x60\x8B\xE6 12");
}

BENCHMARK(BM_Utf16Ascii);
BENCHMARK(BM_Utf16Accented);
BENCHMARK(BM_Utf16Chinese);
BENCHMARK(BM_DataAscii);
BENCHMARK(BM_DataCp1252ToUtf8);
BENCHMARK(BM_DataIdentity);
BENCHMARK(BM_DataColumnCp1251);
BENCHMARK(BM_DataColumnsOfThreePages);
BENCHMARK(BM_DataColumnCp932);

}  // namespace

BENCHMARK_MAIN();
