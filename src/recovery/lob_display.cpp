/*
 * Turns a fetched large value into the string the viewer shows. LobDisplayFormOf picks
 * hexadecimal, single-byte or two-byte text from the column type. LobDisplayText then renders the
 * bytes in that form through the given TextConverter, cutting after kLobDisplayCap + 1 units when
 * capped and appending RemainingNote.
 */
#include "recovery/lob_display.h"

#include <algorithm>
#include <cstddef>

#include "common/codepage.h"
#include "recovery/lob_fetch.h"

namespace kelvaro {

namespace {

// The count follows "bytes" with no separator; every call passes kLobDisplayCap as shown, so the
// note names the size in bytes minus 10000.
std::string RemainingNote(size_t size, size_t shown) {
  return "...(remaining bytes" + std::to_string(size - shown) + ")";
}

// Grows out once, then writes the high nibble before the low one for each byte, so a byte 0x3A
// becomes "3A".
void AppendHex(const uint8_t* bytes, size_t n, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const size_t at = out.size();
  out.resize(at + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    out[at + 2 * i] = kDigits[bytes[i] >> 4];
    out[at + 2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

}  // namespace

LobDisplayForm LobDisplayFormOf(int32_t columnType) {
  // The large text types as text; every other type (char and nchar are
  // never large values) in hexadecimal.
  const ColumnType* type = FindColumnType(columnType);
  if (type == nullptr || LargeValueOfCode(columnType) == LargeValue::kNone) return LobDisplayForm::kHex;
  switch (type->text) {
    case ValueText::kText: return LobDisplayForm::kSingleByte;
    case ValueText::kUtf16: return LobDisplayForm::kTwoByte;
    default: return LobDisplayForm::kHex;
  }
}

std::string LobHexText(const std::vector<uint8_t>& bytes) {
  std::string out = "0x";
  AppendHex(bytes.data(), bytes.size(), out);
  return out;
}

std::string LobDisplayText(const std::vector<uint8_t>& bytes, LobDisplayForm form, bool cap,
                           const TextConverter& text, int codePage) {
  const size_t size = bytes.size();
  // Units shown: all, or the first cap + 1 when there are more.
  std::string out;
  switch (form) {
    case LobDisplayForm::kHex: {
      out = "0x";
      // The bytes are cut only above cap + 1, but the note is added above cap, so exactly 10001
      // bytes are shown whole and still followed by "...(remaining bytes1)".
      const bool cut = cap && size > kLobDisplayCap + 1;
      AppendHex(bytes.data(), cut ? kLobDisplayCap + 1 : size, out);
      if (cap && size > kLobDisplayCap) out += RemainingNote(size, kLobDisplayCap);
      return out;
    }
    case LobDisplayForm::kSingleByte: {
      const bool cut = cap && size > kLobDisplayCap + 1;
      text.DataToSystem(codePage, bytes.data(), cut ? kLobDisplayCap + 1 : size, out);
      if (cap && size > kLobDisplayCap) out += RemainingNote(size, kLobDisplayCap);
      return out;
    }
    case LobDisplayForm::kTwoByte: {
      // size / 2 rounded to nearest, halves to even.
      size_t chars = size / 2;
      // With 7 bytes, chars is 3: the size and the count are both odd, so it becomes 4. With 5
      // bytes, chars is 2, which is even, so it stays 2.
      if (size % 2 == 1 && chars % 2 == 1) ++chars;
      const bool cut = cap && chars > kLobDisplayCap + 1;
      const size_t shown = cut ? kLobDisplayCap + 1 : chars;
      // Zero-filled to whole units, then at most size bytes are copied in, so the missing second
      // byte of an odd size's last character stays 0.
      std::vector<uint8_t> units(2 * shown, 0);
      const size_t copy = 2 * shown < size ? 2 * shown : size;
      std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(copy), units.begin());
      text.Utf16ToSystem(units.data(), units.size(), out);
      if (cap && chars > kLobDisplayCap) out += RemainingNote(size, kLobDisplayCap);
      return out;
    }
  }
  return out;
}

}  // namespace kelvaro
