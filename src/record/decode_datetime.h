#pragma once
// Texts of the date and time types (smalldatetime, datetime, date, time,
// datetime2, datetimeoffset), appended to `out`. Each returns false, leaving
// `out` as it was, when the value cannot be decoded from the bytes given (too
// few bytes, a scale above 7, a time count field of no bytes or wider than 7); the value
// decoder then reports the value absent. Layouts: docs/formats/values.md.

#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace kelvaro {

// "yyyy-mm-dd hh:mm:00" from 4 bytes.
bool AppendSmallDateTime(ByteView value, std::string& out);
// "yyyy-mm-dd hh:mm:ss.fff" from 8 bytes, milliseconds rounded from 1/300 s.
bool AppendDateTime(ByteView value, std::string& out);
// "yyyy-mm-dd" from 3 bytes.
bool AppendDate(ByteView value, std::string& out);
// "hh:mm:ss.f…" from `length` bytes at `scale` (fraction padded to `scale`
// digits; scale 0, or a negative scale, writes ".0").
bool AppendTime(ByteView value, int32_t length, int32_t scale, std::string& out);
// "yyyy-mm-dd hh:mm:ss.f…" from `length` bytes (time part, then 3 day bytes).
bool AppendDateTime2(ByteView value, int32_t length, int32_t scale, std::string& out);
// "yyyy-mm-dd hh:mm:ss.f… +hh:mm" from `length` bytes (time part, 3 day bytes,
// 2 offset bytes); date and time are the stored UTC moment moved by the offset.
bool AppendDateTimeOffset(ByteView value, int32_t length, int32_t scale, std::string& out);

}  // namespace kelvaro
