#pragma once
// UTF-16LE to UTF-8, by hand and inline, for the converter (TextConverter)
// and for writers that put many short texts straight into their output: a
// lone surrogate becomes "?". Reads only the bytes it is told it may read.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvaro::utf16_to_utf8 {

inline uint32_t LoadUnit(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

// Writes the UTF-8 form of the unit at data + i (i + 2 <= length) at dst,
// taking the low surrogate after a high one with it; returns the next unit's
// offset and moves dst past what was written (at most 3 bytes per unit
// read).
inline size_t WriteUnitUtf8(const uint8_t* data, size_t i, size_t length, uint8_t*& dst) {
  uint32_t c = LoadUnit(data + i);
  if (c < 0x80) {
    *dst++ = uint8_t(c);
  } else if (c < 0x800) {
    *dst++ = uint8_t(0xC0 | (c >> 6));
    *dst++ = uint8_t(0x80 | (c & 0x3F));
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    const uint32_t low = i + 4 <= length ? LoadUnit(data + i + 2) : 0;
    if (c >= 0xDC00 || low < 0xDC00 || low > 0xDFFF) {
      *dst++ = '?';
      return i + 2;
    }
    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    *dst++ = uint8_t(0xF0 | (c >> 18));
    *dst++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
    *dst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
    *dst++ = uint8_t(0x80 | (c & 0x3F));
    return i + 4;
  } else {
    *dst++ = uint8_t(0xE0 | (c >> 12));
    *dst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
    *dst++ = uint8_t(0x80 | (c & 0x3F));
  }
  return i + 2;
}

// The UTF-8 form of the `length` bytes (even) of UTF-16LE at `data`, written
// at `p` (room for length / 2 * 3 bytes); with StopAtZero the text ends
// before the first U+0000 unit. Eight units at a time while they are all
// ASCII (and, with StopAtZero, none is zero); a block that is not goes unit
// by unit, and the next block is tried whole again.
//
// `readable` (at least `length`) is how many bytes may be read at `data`:
// when 16 of them are, a last block of fewer than eight units is taken
// whole too, its units past `length` ignored, and eight bytes are stored
// for it (the room must then hold 8 bytes more than the text).
//
// With Find, `*found` is set to whether one of the units converted is one
// of the four bytes of `marks` (units past the text, or after its first
// U+0000, are not looked at).
// Four ASCII bytes looked for among the units a text is converted from,
// each also as eight 16-bit units for the block-wise look.
struct UnitMarks {
  constexpr explicit UnitMarks(const uint8_t (&marks)[4]) : bytes{marks[0], marks[1], marks[2], marks[3]}, units{} {
    for (int k = 0; k < 4; ++k)
      for (uint16_t& unit : units[k]) unit = marks[k];
  }
  constexpr bool Holds(uint8_t c) const { return c == bytes[0] || c == bytes[1] || c == bytes[2] || c == bytes[3]; }

  uint8_t bytes[4];
  alignas(16) uint16_t units[4][8];
};

template <bool StopAtZero, bool Find = false>
inline char* Utf16ToUtf8At(const uint8_t* data, size_t length, size_t readable, char* p,
                           const UnitMarks* marks = nullptr, bool* found = nullptr) {
  auto* dst = reinterpret_cast<uint8_t*>(p);
  size_t i = 0;
  bool seen = false;
  while (i < length) {
#if defined(__SSE2__)
    if (i + 16 <= readable) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      __m128i odd = _mm_and_si128(units, _mm_set1_epi16(int16_t(0xFF80)));
      if constexpr (StopAtZero) odd = _mm_or_si128(odd, _mm_cmpeq_epi16(units, _mm_setzero_si128()));
      const size_t bytes = length - i < 16 ? length - i : 16;  // even
      const uint32_t lanes = (uint32_t(1) << bytes) - 1;
      if ((uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(odd, _mm_setzero_si128()))) & lanes) == lanes) {
        if constexpr (Find) {
          const auto* m = reinterpret_cast<const __m128i*>(marks->units);
          const __m128i hits =
              _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_load_si128(m)), _mm_cmpeq_epi16(units, _mm_load_si128(m + 1))),
                           _mm_or_si128(_mm_cmpeq_epi16(units, _mm_load_si128(m + 2)), _mm_cmpeq_epi16(units, _mm_load_si128(m + 3))));
          seen |= (uint32_t(_mm_movemask_epi8(hits)) & lanes) != 0;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(units, units));
        dst += bytes / 2;
        i += bytes;
        continue;
      }
    }
#else
    (void)readable;
    if (i + 16 <= length) {
      uint64_t a, b;
      std::memcpy(&a, data + i, 8);
      std::memcpy(&b, data + i + 8, 8);
      bool plain = ((a | b) & 0xFF80FF80FF80FF80ull) == 0;
      if constexpr (StopAtZero) {
        plain = plain && ((a - 0x0001000100010001ull) & ~a & 0x8000800080008000ull) == 0 &&
                ((b - 0x0001000100010001ull) & ~b & 0x8000800080008000ull) == 0;
      }
      if (plain) {
        for (size_t k = 0; k < 16; k += 2) {
          if constexpr (Find) {
            const uint8_t c = data[i + k];
            seen |= marks->Holds(c);
          }
          *dst++ = data[i + k];
        }
        i += 16;
        continue;
      }
    }
#endif
    // Unit by unit to the end of this block of eight.
    const size_t block_end = i + 16 < length ? i + 16 : length;
    while (i < block_end) {
      if (data[i + 1] == 0 && data[i] < 0x80) {
        const uint8_t c = data[i];
        if (StopAtZero && c == 0) {
          if constexpr (Find) *found = seen;
          return reinterpret_cast<char*>(dst);
        }
        if constexpr (Find) seen |= marks->Holds(c);
        *dst++ = c;
        i += 2;
      } else {
        i = WriteUnitUtf8(data, i, length, dst);
      }
    }
  }
  if constexpr (Find) *found = seen;
  return reinterpret_cast<char*>(dst);
}

}  // namespace kelvaro::utf16_to_utf8
