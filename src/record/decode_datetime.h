#pragma once
// Texts of the date and time types (smalldatetime, datetime, date, time,
// datetime2, datetimeoffset), written at `p`, which has room for
// kDateTimeTextRoom characters. Each returns the end of what it wrote, or
// null (with nothing of use at `p`) when the value cannot be decoded from the
// bytes given (too few bytes, a scale above 7, a time count field of no bytes
// or wider than 7); the value decoder then reports the value absent.
// Layouts: docs/formats/values.md.

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "record/value_forms.h"

namespace kelvaro {

// Room for any text below: a date, a time of up to 20-digit hours, an offset.
inline constexpr size_t kDateTimeTextRoom = kCalendarDateRoom + 3 * kTwoDigitRoom + 32;

// "yyyy-mm-dd hh:mm:00" from 4 bytes.
char* WriteSmallDateTime(ByteView value, char* p);
// "yyyy-mm-dd hh:mm:ss.fff" from 8 bytes, milliseconds rounded from 1/300 s.
char* WriteDateTime(ByteView value, char* p);
// "yyyy-mm-dd" from 3 bytes.
char* WriteDate(ByteView value, char* p);
// "hh:mm:ss.f…" from `length` bytes at `scale` (fraction padded to `scale`
// digits; scale 0, or a negative scale, writes ".0").
char* WriteTime(ByteView value, int32_t length, int32_t scale, char* p);
// "yyyy-mm-dd hh:mm:ss.f…" from `length` bytes (time part, then 3 day bytes).
char* WriteDateTime2(ByteView value, int32_t length, int32_t scale, char* p);
// "yyyy-mm-dd hh:mm:ss.f… +hh:mm" from `length` bytes (time part, 3 day bytes,
// 2 offset bytes); date and time are the stored UTC moment moved by the offset.
char* WriteDateTimeOffset(ByteView value, int32_t length, int32_t scale, char* p);

}  // namespace kelvaro
