#pragma once
// How a fetched large value is shown: as hexadecimal, as single-byte text or
// as two-byte text, optionally capped.
//
//  - hexadecimal: "0x" and two upper-case digits per byte;
//  - single-byte text: the bytes in the code page of the column's collation
//    (record/collation.h; 0 the default data code page), converted to the
//    system code page;
//  - two-byte text: size / 2 characters rounded to nearest, halves to even
//    (so 7 bytes show 4 characters, 5 bytes 2); character i is the
//    little-endian unit at byte 2i, and the missing second byte of an odd
//    size's last character is 0; converted to the system code page.
// The cap: once unit i (a byte, or a character of the two-byte text, from 0)
// has been added and i is kLobDisplayCap or more, "...(remaining bytes" +
// (size - i) + ")" follows and nothing more: 10001 units are shown and the
// note names the size in bytes minus 10000.
// Which form a column type takes: text and varchar single-byte, ntext and
// nvarchar two-byte, image, varbinary and every other type (xml, the CLR
// types) hexadecimal.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro {

class TextConverter;

inline constexpr size_t kLobDisplayCap = 10000;

enum class LobDisplayForm : uint8_t { kHex, kSingleByte, kTwoByte };

// The form of a column type: text and varchar single-byte, ntext and
// nvarchar two-byte text, every other type hexadecimal.
LobDisplayForm LobDisplayFormOf(int32_t columnType);

// The text of `bytes` in `form`, in the system code page; capped when `cap`.
// `codePage` is the code page of single-byte text (ColumnCodePage).
std::string LobDisplayText(const std::vector<uint8_t>& bytes, LobDisplayForm form, bool cap,
                           const TextConverter& text, int codePage = 0);

// "0x" and the upper-case hexadecimal of every byte.
std::string LobHexText(const std::vector<uint8_t>& bytes);

}  // namespace kelvaro
