/*
 * Recognizes large-value pointers in grid cells and takes them apart. TrimControls and
 * LobPointerText reduce a cell to its hexadecimal text. ParseLobPointer chooses the shape from
 * that text's length and first byte, decodes it with DecodeHex, and reads the value id, level and
 * links from the decoded bytes.
 */
#include "recovery/lob_pointer.h"

#include <algorithm>

#include "common/bytes.h"
#include "record/value_decoder.h"

namespace kelvaro {

namespace {

// Accepts upper- and lower-case digits; -1 marks any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An odd length fails before anything is decoded; on a bad digit, out is left holding the bytes
// decoded before it.
bool DecodeHex(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  if (text.size() % 2 != 0) return false;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi * 16 + lo));
  }
  return true;
}

// A 12-byte link of a root at `at`: bytes 4-7 page id, 8-9 file id, 10-11 slot.
LobLink RootLink(const uint8_t* at) {
  return LobLink{LoadI32(at + 4), LoadI16(at + 8), LoadU16(at + 10)};
}

}  // namespace

// Compares as unsigned so that bytes above 127 are kept; a text made only of such controls ends
// empty.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

bool IsLobCell(std::string_view cell) { return TrimControls(cell).substr(0, LobMarker.size()) == LobMarker; }

std::string_view LobPointerText(std::string_view cell) {
  const std::string_view trimmed = TrimControls(cell);
  if (trimmed.substr(0, LobMarker.size()) != LobMarker) return {};
  // Trimmed again after the marker, so blanks between the marker and the digits are dropped.
  return TrimControls(trimmed.substr(LobMarker.size()));
}

LobPointer ParseLobPointer(std::string_view text) {
  LobPointer pointer;
  text = TrimControls(text);
  const size_t n = text.size();
  LobPointerKind kind = LobPointerKind::kNone;
  if (n == 32) {
    kind = LobPointerKind::kTextPointer;
  } else if (n == 48 && text.substr(0, 2) == "04") {
    kind = LobPointerKind::kInRowRoot;
  } else if (n == 48 && text.substr(0, 2) == "02") {
    kind = LobPointerKind::kRowOverflow;
  } else if (n == 72 || n == 96 || n == 120 || n == 144) {
    kind = LobPointerKind::kInRowRoot;
  }
  // A length of no known shape is never decoded. On a bad digit the partial bytes are cleared, and
  // kind stays kNone because it is only set after this check.
  if (kind == LobPointerKind::kNone || !DecodeHex(text, pointer.bytes)) {
    pointer.bytes.clear();
    return pointer;
  }
  const uint8_t* b = pointer.bytes.data();
  pointer.kind = kind;
  switch (kind) {
    case LobPointerKind::kTextPointer:
      std::copy(b, b + 4, pointer.id.begin());
      pointer.links.push_back(LobLink{LoadI32(b + 8), LoadI16(b + 12), LoadU16(b + 14)});
      break;
    case LobPointerKind::kInRowRoot: {
      std::copy(b + 6, b + 10, pointer.id.begin());
      pointer.level = b[2];
      // n / 24 rounded (n is a multiple of 24 here), minus the header's share.
      const size_t count = n / 24 - 1;
      for (size_t k = 0; k < count; ++k) pointer.links.push_back(RootLink(b + 12 + 12 * k));
      break;
    }
    case LobPointerKind::kRowOverflow:
      std::copy(b + 6, b + 10, pointer.id.begin());
      pointer.links.push_back(RootLink(b + 12));
      break;
    case LobPointerKind::kNone:
      break;
  }
  return pointer;
}

}  // namespace kelvaro
