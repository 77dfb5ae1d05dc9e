// Decoding speed of column values: a mix of the common types, as one table
// row after another would present them, and each family on its own.
// Reports values per second and value bytes per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "record/value_decoder.h"
#include "common/codepage.h"

namespace kelvaro {
namespace {

// One value to decode: its column, `n` (0 for fixed-length samples, the byte count for variable
// ones) and its stored bytes.
struct Sample {
  ColumnDescriptor column;
  int32_t n = 0;
  std::vector<uint8_t> bytes;
};

// Sets only the type code, stored length and scale; every other descriptor field keeps its
// default.
ColumnDescriptor Column(int32_t xtype, int32_t length, int32_t scale = 0) {
  ColumnDescriptor c;
  c.xtype = xtype;
  c.length = length;
  c.xscale = scale;
  return c;
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
  std::vector<uint8_t> out(count);
  for (auto& b : out) b = uint8_t(random());
  return out;
}

// Little-endian: the low `count` bytes of `value`, least significant first. Le(0x0102, 3) gives 02
// 01 00.
std::vector<uint8_t> Le(uint64_t value, size_t count) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = uint8_t(value >> (8 * i));
  return out;
}

Sample Fixed(ColumnDescriptor column, std::vector<uint8_t> bytes) { return {std::move(column), 0, std::move(bytes)}; }

// Variable-length samples carry their byte count in `n`, where Fixed passes 0.
Sample Variable(ColumnDescriptor column, std::vector<uint8_t> bytes) {
  const int32_t n = int32_t(bytes.size());
  return {std::move(column), n, std::move(bytes)};
}

std::vector<uint8_t> Ascii(std::mt19937& random, size_t count) {
  std::vector<uint8_t> out(count);
  for (auto& b : out) b = uint8_t('a' + random() % 26);
  return out;
}

// Two bytes per character: an upper-case letter in the low byte and a zero high byte left from the
// vector's zero fill. Five characters give 10 bytes.
std::vector<uint8_t> Utf16(std::mt19937& random, size_t count) {
  std::vector<uint8_t> out(count * 2);
  for (size_t i = 0; i < count; ++i) out[2 * i] = uint8_t('A' + random() % 26);
  return out;
}

// Copies the double's bit pattern and lays it out little-endian through Le, so the bytes do not
// depend on the host's byte order.
std::vector<uint8_t> Double(double d) {
  uint64_t raw;
  std::memcpy(&raw, &d, 8);
  return Le(raw, 8);
}

// One family of samples (or all of them, `family` < 0), 1000 values.
std::vector<Sample> MakeSamples(int family) {
  // The seed is fixed, so every run and every benchmark builds the same samples and the results
  // compare.
  std::mt19937 random(42);
  std::vector<Sample> out;
  // The size is tested only after a whole case, so the count can pass 1000. In the mix, a round of
  // six cases adds 19; 52 rounds give 988, then cases 0 to 3 add 4, 3, 3 and 4 to reach 1002.
  // Family 1 also ends at 1002, family 0 at exactly 1000.
  for (int i = 0; out.size() < 1000; ++i) {
    // With a negative `family`, the cases rotate 0 to 5 by iteration.
    const int f = family >= 0 ? family : i % 6;
    switch (f) {
      case 0:  // integers and bits
        out.push_back(Fixed(Column(56, 4), Le(random(), 4)));
        out.push_back(Fixed(Column(127, 8), Le((uint64_t(random()) << 32) | random(), 8)));
        out.push_back(Fixed(Column(52, 2), Le(random(), 2)));
        out.push_back(Fixed(Column(104, 1), Le(random(), 1)));
        break;
      case 1:  // exact numbers
        out.push_back(Fixed(Column(106, 9, 2), [&] {
          auto b = Le((uint64_t(random()) << 20) | random(), 9);
          b[0] = 1;
          return b;
        }()));
        out.push_back(Fixed(Column(106, 17, 6), [&] {
          auto b = RandomBytes(random, 17);
          b[0] = uint8_t(random() % 2);
          b[16] &= 0x3F;
          return b;
        }()));
        out.push_back(Fixed(Column(60, 8), Le(uint64_t(random()) * 97, 8)));
        break;
      case 2:  // binary floating point
        out.push_back(Fixed(Column(62, 8), Double(double(random() % 100000) / 100)));
        out.push_back(Fixed(Column(62, 8), Double(double(random()) / 7.0)));
        out.push_back(Fixed(Column(59, 4), Le(0x3DCCCCCD + random() % 1000, 4)));
        break;
      case 3:  // dates and times
        out.push_back(Fixed(Column(61, 8), [&] {
          // Eight bytes: four from one bounded random value, then four from another, matching the
          // column's length of 8.
          auto b = Le(random() % 25920000, 4);
          auto d = Le(30000 + random() % 20000, 4);
          b.insert(b.end(), d.begin(), d.end());
          return b;
        }()));
        out.push_back(Fixed(Column(42, 8, 7), [&] {
          auto b = Le(uint64_t(random()) * 200, 5);
          auto d = Le(730000 + random() % 10000, 3);
          b.insert(b.end(), d.begin(), d.end());
          return b;
        }()));
        out.push_back(Fixed(Column(58, 4), Le(random() % 1440 | (uint64_t(random() % 60000) << 16), 4)));
        out.push_back(Fixed(Column(40, 3), Le(730000 + random() % 10000, 3)));
        break;
      case 4:  // character data
        // 5 to 34 characters, within the column lengths: at most 34 bytes against 50, and 68
        // UTF-16 bytes against 100.
        out.push_back(Variable(Column(167, 50), Ascii(random, 5 + random() % 30)));
        out.push_back(Variable(Column(231, 100), Utf16(random, 5 + random() % 30)));
        // Exactly 10 bytes, equal to the column length.
        out.push_back(Fixed(Column(175, 10), Ascii(random, 10)));
        break;
      case 5:  // binary data
        out.push_back(Fixed(Column(36, 16), RandomBytes(random, 16)));
        // 8 to 47 random bytes against a length of 100.
        out.push_back(Variable(Column(165, 100), RandomBytes(random, 8 + random() % 40)));
        break;
    }
  }
  return out;
}

void Run(benchmark::State& state, int family, const CodePages& pages) {
  // The samples and the byte total are made before the timed loop, so only decoding is measured.
  const std::vector<Sample> samples = MakeSamples(family);
  TextConverter text(pages);
  int64_t bytes = 0;
  for (const Sample& s : samples) bytes += int64_t(s.bytes.size());
  std::string out;
  for (auto _ : state) {
    for (const Sample& s : samples) {
      DecodeColumnValue(s.column, s.n, 0, ByteView{s.bytes.data(), s.bytes.size()}, text, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Items are the samples decoded and bytes are the stored value bytes, so one iteration of the
  // mix counts 1002 values.
  state.SetItemsProcessed(state.iterations() * int64_t(samples.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The two code-page pairs differ only in their first name; the SameCodePage benchmarks repeat a
// run with both names equal.
const CodePages kUtf8System{"UTF-8", "CP1252"};
const CodePages kSameCodePage{"CP1252", "CP1252"};

void BM_Mix(benchmark::State& state) { Run(state, -1, kUtf8System); }
void BM_MixSameCodePage(benchmark::State& state) { Run(state, -1, kSameCodePage); }
void BM_Integers(benchmark::State& state) { Run(state, 0, kUtf8System); }
void BM_ExactNumbers(benchmark::State& state) { Run(state, 1, kUtf8System); }
void BM_Floats(benchmark::State& state) { Run(state, 2, kUtf8System); }
void BM_DatesAndTimes(benchmark::State& state) { Run(state, 3, kUtf8System); }
void BM_Characters(benchmark::State& state) { Run(state, 4, kUtf8System); }
void BM_CharactersSameCodePage(benchmark::State& state) { Run(state, 4, kSameCodePage); }
void BM_Binary(benchmark::State& state) { Run(state, 5, kUtf8System); }

BENCHMARK(BM_Mix);
BENCHMARK(BM_MixSameCodePage);
BENCHMARK(BM_Integers);
BENCHMARK(BM_ExactNumbers);
BENCHMARK(BM_Floats);
BENCHMARK(BM_DatesAndTimes);
BENCHMARK(BM_Characters);
BENCHMARK(BM_CharactersSameCodePage);
BENCHMARK(BM_Binary);

}  // namespace
}  // namespace kelvaro

BENCHMARK_MAIN();
