// The hand-made seeds of the export statements target (export_seeds.h).
#include "export_seeds.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::fuzz {

namespace {

// Type bytes: indexes into the target's list of type codes.
enum Type : uint8_t {
  // Each value is its code's place in the target's kCodes, which the target reads as kCodes[byte %
  // 31] for bytes below 62, so 9 gives kTypeInt.
  kImage = 0, kText = 1, kDateTime = 13, kFloat = 14, kNText = 16, kDecimal = 18, kInt = 9,
  kVarBinary = 22, kVarChar = 23, kBinary = 24, kCharType = 25, kNVarChar = 27, kNChar = 28,
};
// Cell kinds.
enum Cell : uint8_t { kNull = 0, kEmpty = 1, kPointer = 2, kValue = 3 };

// One column's header and its row cell; `value` is written only for kPointer and kValue, the kinds
// whose text the target reads.
struct Column {
  uint8_t type;
  std::string name;
  uint8_t cell;
  std::string value;
};

// The target takes (modes & 3) % 3 as the if-exists choice and bit 2 as the existence answer, so 4
// | 2 gives choice 2 with the table present.
struct Seed {
  std::string table;
  std::string database;
  uint8_t modes;  // bits 0-1: fail, append, replace; bit 2: the table exists
  std::vector<Column> columns;
};

// Texts must stay under 250 bytes, since the target reads a length byte of 250 or more as a huge
// text.
void PutText(std::string& out, std::string_view text) {
  out += char(text.size());
  out += text;
}

// A huge text: `piece` (1 to 32 bytes) repeated to `blocks` * 2 KiB.
std::string Huge(std::string_view piece, int blocks) {
  std::string out;
  // The target makes (byte - 249) * 2 KiB, so blocks runs 1 to 6: 1 writes 250 for 2048 bytes, and
  // 6 writes 255 for 12288.
  out += char(249 + blocks);
  // The target reads this back as byte % 32 + 1, so the one-byte "]" is written as 0.
  out += char(piece.size() - 1);
  out += piece;
  return out;
}

std::string Encode(const Seed& seed, bool hugeTable = false, bool hugeValue = false) {
  std::string out;
  if (hugeTable) out += Huge("]", 1);
  else PutText(out, seed.table);
  PutText(out, seed.database);
  out += char(seed.modes);
  out += char(seed.columns.size() - 1);  // the target reads 1 + the byte
  for (const Column& c : seed.columns) {
    out += char(c.type);
    out += char(0);    // user type
    out += char(1);    // length 70
    // 0x4A is 74: the target's 74 & 63 gives 10 and 74 >> 5 gives 2.
    out += char(0x4A); // precision 10, scale 2
    PutText(out, c.name);
  }
  for (const Column& c : seed.columns) {
    out += char(c.cell);
    if (c.cell < kPointer) continue;
    if (hugeValue) out += Huge("'", 6);
    else PutText(out, c.value);
  }
  return out;
}

}  // namespace

size_t WriteExportSeeds(const std::filesystem::path& outDir) {
  using namespace std::string_literals;
  const std::vector<Seed> seeds = {
      {"a]b", "d]b", 0,
       {{kInt, "x]y", kValue, "12"},
        {kVarChar, "it's", kValue, "O'Brien'); drop table t;--"},
        {kNVarChar, "\"q\"", kValue, "na\xC3\xAFve ] [ \" '"}}},
      {" sysobjvalues ", "master", 4 | 2,
       {{kNChar, "a\0b"s, kValue, "x\0y'"s},
        {kText, "line\r\nbreak", kValue, "one\r\ntwo'\nthree"},
        {kDateTime, "when", kValue, "1996-07-04 00:00:00.000"}}},
      {"select", "[db]", 4,
       {{kDecimal, "from", kValue, "-0.50"},
        {kCharType, "where", kValue, "null"},
        {kNText, "[order]", kValue, "N'x' /* c */"},
        {kVarChar, "\xC3]\xFF\"", kValue, "\xC3'\xFF"}}},
      {"[t] ; --", "", 1,
       {{kImage, "img", kPointer, "0010AB"},
        {kVarBinary, "bin", kValue, "0x01AB"},
        {kBinary, "fixed", kValue, "0x01),(0x02"},
        {kFloat, "f", kValue, "1.5E-5"},
        {kVarChar, "v", kNull, ""},
        {kVarChar, "e", kEmpty, ""}}},
  };
  size_t written = 0;
  // Names count only successful writes, so after a failed write the next seed reuses its name.
  auto write = [&](const std::string& bytes) {
    std::ofstream out(outDir / ("export-" + std::to_string(written)), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (out) ++written;
  };
  for (const Seed& seed : seeds) write(Encode(seed));
  // Seed 0 is written again, once with its table name as 2048 "]" bytes and once with each of its
  // three values as 12288 "'" bytes.
  write(Encode(seeds[0], true, false));
  write(Encode(seeds[0], false, true));
  return written;
}

}  // namespace kelvaro::fuzz
