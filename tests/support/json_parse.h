#pragma once
// A strict JSON reader for tests of the machine-readable output.
//
// ParseJson accepts exactly one JSON text (RFC 8259) and nothing else: no
// trailing commas, no comments, no control character or invalid UTF-8 byte
// inside a string, no lone surrogate escape, no leading zeros, only
// whitespace around the value. Escapes are decoded to UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::testing {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  bool integral = false;  // a number without fraction or exponent that fits int64
  int64_t integer = 0;
  std::string string;  // a string, or a number's text
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in document order

  bool IsNull() const { return kind == Kind::kNull; }
  bool Has(std::string_view key) const;
  // The member `key` of an object; a null value when there is none.
  const JsonValue& operator[](std::string_view key) const;
};

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error = nullptr);

}  // namespace kelvaro::testing
