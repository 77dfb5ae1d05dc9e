/*
 * Parses JSON with a recursive-descent Parser that walks one string_view with a single byte
 * position. Document reads one value and then requires only whitespace up to the end. Each rule
 * advances pos_ on success or returns false through Fail, which records the first error with its
 * byte offset. ParseJson wraps this and reports the error text, and JsonValue lookups search
 * members linearly.
 */
#include "support/json_parse.h"

#include <cerrno>
#include <cstdlib>

namespace kelvaro::testing {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Document(JsonValue& value) {
    SkipSpace();
    if (!Value(value, 0)) return false;
    SkipSpace();
    if (pos_ != text_.size()) return Fail("text after the value");
    return true;
  }

  std::string error;

 private:
  // It keeps only the first message, so the reported offset is where parsing first stopped. It
  // always returns false so that rules can write return Fail(...).
  bool Fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(pos_);
    return false;
  }
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("bad literal");
    pos_ += word.size();
    return true;
  }
  bool Value(JsonValue& value, int depth) {
    // The top value is at depth 0 and each enclosing object or array adds one, so a value inside
    // more than 200 of them fails instead of recursing further.
    if (depth > 200) return Fail("nesting too deep");
    if (pos_ >= text_.size()) return Fail("value expected");
    const char c = text_[pos_];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return String(value.string);
    }
    if (c == 't') {
      // Kind and flag are set before the word is checked, but a failed literal fails the whole
      // parse. A false value relies on boolean's default, since each caller passes a freshly
      // constructed value.
      value.kind = JsonValue::Kind::kBool;
      value.boolean = true;
      return Literal("true");
    }
    if (c == 'f') {
      value.kind = JsonValue::Kind::kBool;
      return Literal("false");
    }
    if (c == 'n') {
      value.kind = JsonValue::Kind::kNull;
      return Literal("null");
    }
    // Any other first byte is tried as a number, so a stray character is reported as "number
    // expected".
    return Number(value);
  }
  bool Object(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      // Skipping here also covers the space after a comma, so a trailing comma reaches the next
      // check and fails with "member name expected".
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("member name expected");
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' expected");
      ++pos_;
      SkipSpace();
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      // A repeated key is kept again, and operator[] returns its first occurrence.
      value.members.emplace_back(std::move(key), std::move(member));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }
  bool Array(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }
  bool Number(JsonValue& value) {
    const size_t start = pos_;
    const auto digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
    // The grammar is an optional minus, then either a lone 0 or digits starting 1 to 9, then an
    // optional fraction and exponent. For example, -0.5e+3 is accepted, while +1 and 01 are
    // refused.
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (!digit()) return Fail("number expected");
    if (text_[pos_] == '0') {
      ++pos_;
      if (digit()) return Fail("leading zero");
    } else {
      while (digit()) ++pos_;
    }
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      if (!digit()) return Fail("digit expected after '.'");
      while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digit()) return Fail("digit expected in exponent");
      while (digit()) ++pos_;
    }
    value.kind = JsonValue::Kind::kNumber;
    // The text is kept for every number, so fractional values and integers too large for int64 can
    // still be compared as written.
    value.string = std::string(text_.substr(start, pos_ - start));
    if (integral) {
      errno = 0;
      char* end = nullptr;
      const long long n = std::strtoll(value.string.c_str(), &end, 10);
      // strtoll sets ERANGE when the value is out of range, so 9223372036854775808 stays a number
      // with integral false.
      if (errno == 0 && end == value.string.c_str() + value.string.size()) {
        value.integral = true;
        value.integer = n;
      }
    }
    return true;
  }
  bool Hex4(uint32_t& unit) {
    // pos_ never exceeds the size, so the subtraction counts the bytes left without wrapping.
    if (text_.size() - pos_ < 4) return Fail("short \\u escape");
    unit = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[pos_++];
      // Each digit shifts in four bits: 00e9 gives ((0*16+0)*16+14)*16+9 = 233.
      unit <<= 4;
      if (h >= '0' && h <= '9') {
        unit |= uint32_t(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        unit |= uint32_t(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        unit |= uint32_t(h - 'A' + 10);
      } else {
        return Fail("bad hex digit");
      }
    }
    return true;
  }
  static void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  // A raw UTF-8 sequence at pos_, checked as strictly as RFC 3629 says.
  bool Utf8(std::string& out) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text_[k]); };
    const unsigned char lead = byte(pos_);
    size_t length = 0;
    // Only the second byte gets a narrowed range. After E0 it must be A0 or above, which excludes
    // overlong forms. After ED it must be 9F or below, which excludes surrogates. After F0 it must
    // be 90 or above, and after F4 it must be 8F or below, which keeps code points within
    // 0x10FFFF. C0, C1, F5 and above, and continuation bytes are refused as leads.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Fail("invalid UTF-8 lead byte");
    }
    if (text_.size() - pos_ < length) return Fail("cut UTF-8 sequence");
    if (byte(pos_ + 1) < low || byte(pos_ + 1) > high) return Fail("invalid UTF-8 sequence");
    for (size_t k = 2; k < length; ++k) {
      if (byte(pos_ + k) < 0x80 || byte(pos_ + k) > 0xBF) return Fail("invalid UTF-8 sequence");
    }
    // Valid raw bytes are copied unchanged, not decoded and re-encoded.
    out.append(text_.substr(pos_, length));
    pos_ += length;
    return true;
  }
  bool String(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return Fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Raw bytes below 0x20 must be escaped; 0x7F is accepted as it is.
      if (c < 0x20) return Fail("control character in a string");
      if (c >= 0x80) {
        if (!Utf8(out)) return false;
        continue;
      }
      if (c != '\\') {
        out += char(c);
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) return Fail("cut escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("lone low surrogate");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") return Fail("lone high surrogate");
            pos_ += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(unit, out);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
  }

  // The parser only views the text, so the text must outlive it, as it does inside ParseJson.
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool JsonValue::Has(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return true;
  }
  return false;
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
  // The shared default is a null value, returned for a missing key and for any non-object, since
  // those have no members. The reference stays valid for the whole program.
  static const JsonValue kNone;
  for (const auto& [name, value] : members) {
    if (name == key) return value;
  }
  return kNone;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error) {
  Parser parser(text);
  JsonValue value;
  if (!parser.Document(value)) {
    // On success the error string is left untouched.
    if (error != nullptr) *error = parser.error;
    return std::nullopt;
  }
  return value;
}

}  // namespace kelvaro::testing
