#include "record/decode_datetime.h"

#include <cstring>

#include "record/value_forms.h"

namespace kelvaro {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint64_t kMillisecondsPerDay = 86400000;
constexpr uint32_t kTicksPerDay = 86400 * 300;

// Two digits of `value` (below 100) at `p`.
inline void WriteDigitPair(uint32_t value, char* p) {
  std::memcpy(p, &value_forms_detail::kDigitPairs[size_t(value) * 2], 2);
}

constexpr uint64_t kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Little-endian unsigned integer of `count` (0 to 7) bytes at `p`.
uint64_t LoadUnsigned(const uint8_t* p, int32_t count) {
  uint64_t v = 0;
  for (int32_t i = count - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t LoadU24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }

// The time part of time, datetime2 and datetimeoffset: a count of 10^-scale
// second units over `count` bytes.
struct TimePart {
  uint64_t seconds = 0;
  uint64_t fraction = 0;
  int32_t scale = 0;
};

// False for a layout no server writes: a scale above 7, or a count field of
// no bytes or wider than 7 bytes (the server uses 3 to 5; 7 bytes keep every
// sum below in 64 bits). A negative scale (a missing
// catalog value) counts as scale 0.
bool ReadTimePart(const uint8_t* p, int32_t count, int32_t scale, TimePart& part) {
  if (scale > 7 || count < 1 || count > 7) return false;
  if (scale < 0) scale = 0;
  const uint64_t units = LoadUnsigned(p, count);
  part.scale = scale;
  part.seconds = units / kPowersOfTen[scale];
  part.fraction = units % kPowersOfTen[scale];
  return true;
}

// "hh:mm:ss." and the fraction zero-padded to the scale ("0" at scale 0),
// written at `p`. Hours are not folded into days: a count of a day or more
// (never written by the server) shows as 24 hours or more.
char* WriteTimeText(uint64_t seconds, uint64_t fraction, int32_t scale, char* p) {
  p = WriteTwoDigit(seconds / 3600, p);
  *p++ = ':';
  p = WriteTwoDigit(seconds % 3600 / 60, p);
  *p++ = ':';
  p = WriteTwoDigit(seconds % 60, p);
  *p++ = '.';
  if (scale == 0) {
    *p++ = '0';
    return p;
  }
  for (int32_t i = scale - 1; i >= 0; --i) {
    p[i] = char('0' + fraction % 10);
    fraction /= 10;
  }
  return p + scale;
}

}  // namespace

char* WriteSmallDateTime(ByteView value, char* p) {
  if (!value.Has(0, 4)) return nullptr;
  const uint16_t minutes = LoadU16(value.data);
  const uint16_t days = LoadU16(value.data + 2);
  p = WriteCalendarDate(kDaysTo1900 + days, p);
  *p++ = ' ';
  p = WriteTwoDigit(minutes / 60, p);
  *p++ = ':';
  p = WriteTwoDigit(minutes % 60, p);
  std::memcpy(p, ":00", 3);
  return p + 3;
}

char* WriteDateTime(ByteView value, char* p) {
  if (!value.Has(0, 8)) return nullptr;
  const uint32_t ticks = LoadU32(value.data);
  int64_t days = LoadI32(value.data + 4);
  // Ticks of 1/300 s to milliseconds, rounded to the nearest (ticks × 10 / 3
  // is never a half): 1 tick is 3 ms, 2 ticks 7 ms, 299 ticks 997 ms. A
  // whole second is exactly 300 ticks, so the rounding never reaches 1000 ms
  // inside a second; a tick count of a day or more (only in a damaged value)
  // carries into the date like any other overflow of the clock.
  if (ticks < kTicksPerDay) {
    // The clock of a sound value, in 32-bit arithmetic: whole seconds are
    // 300 ticks each, the rest rounds to milliseconds as above.
    p = WriteCalendarDate(kDaysTo1900 + days, p);
    if (ticks == 0) {  // midnight: the commonest clock, the date alone stored
      std::memcpy(p, " 00:00:00.000", 13);
      return p + 13;
    }
    const uint32_t seconds = ticks / 300;
    const uint32_t milli = ((ticks % 300) * 10 + 1) / 3;
    p[0] = ' ';
    WriteDigitPair(seconds / 3600, p + 1);
    p[3] = ':';
    WriteDigitPair(seconds / 60 % 60, p + 4);
    p[6] = ':';
    WriteDigitPair(seconds % 60, p + 7);
    p[9] = '.';
    p[10] = char('0' + milli / 100);
    WriteDigitPair(milli % 100, p + 11);
    return p + 13;
  }
  const uint64_t total_ms = (uint64_t(ticks) * 10 + 1) / 3;
  days += int64_t(total_ms / kMillisecondsPerDay);
  const uint64_t ms = total_ms % kMillisecondsPerDay;
  const uint64_t seconds = ms / 1000;
  const uint32_t milli = uint32_t(ms % 1000);
  p = WriteCalendarDate(kDaysTo1900 + days, p);
  *p++ = ' ';
  p = WriteTwoDigit(seconds / 3600, p);
  *p++ = ':';
  p = WriteTwoDigit(seconds % 3600 / 60, p);
  *p++ = ':';
  p = WriteTwoDigit(seconds % 60, p);
  p[0] = '.';
  p[1] = char('0' + milli / 100);
  p[2] = char('0' + milli / 10 % 10);
  p[3] = char('0' + milli % 10);
  return p + 4;
}

char* WriteDate(ByteView value, char* p) {
  if (!value.Has(0, 3)) return nullptr;
  return WriteCalendarDate(LoadU24(value.data), p);
}

char* WriteTime(ByteView value, int32_t length, int32_t scale, char* p) {
  if (!value.Has(0, length)) return nullptr;
  TimePart part;
  if (!ReadTimePart(value.data, length, scale, part)) return nullptr;
  return WriteTimeText(part.seconds, part.fraction, part.scale, p);
}

char* WriteDateTime2(ByteView value, int32_t length, int32_t scale, char* p) {
  if (length < 3 || !value.Has(0, length)) return nullptr;
  TimePart part;
  if (!ReadTimePart(value.data, length - 3, scale, part)) return nullptr;
  p = WriteCalendarDate(LoadU24(value.data + length - 3), p);
  *p++ = ' ';
  return WriteTimeText(part.seconds, part.fraction, part.scale, p);
}

char* WriteDateTimeOffset(ByteView value, int32_t length, int32_t scale, char* p) {
  if (length < 5 || !value.Has(0, length)) return nullptr;
  TimePart part;
  if (!ReadTimePart(value.data, length - 5, scale, part)) return nullptr;
  int64_t days = LoadU24(value.data + length - 5);
  const int16_t offset = LoadI16(value.data + length - 2);
  // The stored moment is UTC; the local clock is offset minutes later.
  int64_t seconds = int64_t(part.seconds) + int64_t(offset) * 60;
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    ++days;
  } else if (seconds < 0) {
    // One day back for any offset the server allows (up to 14 hours); an
    // offset beyond a day (a damaged value) moves back as many days as it
    // takes to reach a time of day.
    const int64_t back = (-seconds + kSecondsPerDay - 1) / kSecondsPerDay;
    seconds += back * kSecondsPerDay;
    days -= back;
  }
  const int32_t magnitude = offset < 0 ? -int32_t(offset) : int32_t(offset);
  p = WriteCalendarDate(days, p);
  *p++ = ' ';
  p = WriteTimeText(uint64_t(seconds), part.fraction, part.scale, p);
  *p++ = ' ';
  *p++ = offset < 0 ? '-' : '+';
  p = WriteTwoDigit(uint64_t(magnitude / 60), p);
  *p++ = ':';
  return WriteTwoDigit(uint64_t(magnitude % 60), p);
}

}  // namespace kelvaro
