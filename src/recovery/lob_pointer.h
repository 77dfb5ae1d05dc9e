#pragma once
// Large-value pointers: the bytes a record keeps in place of a value stored
// off the row, as the result grid shows them (LobMarker, then the bytes in
// hexadecimal), taken apart.
//
// Three shapes are told apart by the length of the hexadecimal text (n) and
// its first byte:
//  - text pointer (n = 32; text, ntext, image): bytes 0-3 value id, 8-11 page
//    id of the root record, 12-13 file id, 14-15 slot;
//  - in-row root of a max-type value (n = 48 beginning "04", or n = 72, 96,
//    120, 144): byte 2 the level, bytes 6-9 the value id, then from byte 12
//    one 12-byte link per child (bytes 4-7 page id, 8-9 file id, 10-11 slot);
//  - row-overflow pointer (n = 48 beginning "02"): the same header with one
//    link, bytes 16-19 page id, 20-21 file id, 22-23 slot.
// Any other text is no pointer. Byte layouts: docs/formats/lob.md.
// Pure functions of their input; nothing here reads a page.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvaro {

// Where a LOB record lies: the page id and file id it claims, and its slot.
struct LobLink {
  int32_t pageId = 0;
  int16_t fileId = 0;
  uint16_t slot = 0;
  bool operator==(const LobLink&) const = default;
};

enum class LobPointerKind : uint8_t {
  kNone,          // not a pointer of any known shape
  kTextPointer,   // text, ntext, image
  kInRowRoot,     // varchar(max), nvarchar(max), varbinary(max) root kept in the row
  kRowOverflow,   // a max-type value moved off the row whole
};

// One pointer taken apart. `id` holds the four bytes that every LOB record
// reached through the pointer repeats at its bytes 4-7.
struct LobPointer {
  LobPointerKind kind = LobPointerKind::kNone;
  std::vector<uint8_t> bytes;        // the decoded pointer
  std::array<uint8_t, 4> id{};       // text pointer bytes 0-3; root bytes 6-9
  uint8_t level = 0;                 // in-row root: byte 2
  std::vector<LobLink> links;        // text pointer / row overflow: the one record; root: its children
};

// True when `cell` begins with LobMarker (a text that merely contains it
// somewhere is a value, not a pointer).
bool IsLobCell(std::string_view cell);

// The hexadecimal text after the marker of a LOB cell, trimmed; empty when
// `cell` is no LOB cell.
std::string_view LobPointerText(std::string_view cell);

// `text` (trimmed of characters 0-32 at both ends) taken apart; kind kNone
// for any other length or first byte, or a character that is no hexadecimal
// digit.
LobPointer ParseLobPointer(std::string_view text);

// Text trimmed of characters with codes 0 to 32 at both ends.
std::string_view TrimControls(std::string_view text);

}  // namespace kelvaro
