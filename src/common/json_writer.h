#pragma once
// JsonWriter: builds one JSON text (RFC 8259) in memory, compact, on one
// line, for the machine-readable output of the front ends.
//
// Strings come from untrusted files (object and column names, paths), so
// AppendJsonString makes any byte sequence a valid JSON string: the quote,
// the backslash and every control character (U+0000..U+001F and U+007F) are
// escaped, well-formed UTF-8 passes as it is, and each byte that does not
// start or continue a well-formed UTF-8 sequence (a stray continuation
// byte, a cut sequence, an overlong form, a surrogate, a code point past
// U+10FFFF, the bytes C0, C1, F5..FF) becomes U+FFFD, written as "\ufffd".
//
// The writer places the commas and colons; the caller keeps the nesting
// right (Key only inside an object, every Begin matched by its End).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// Appends `text` to `out` as a JSON string, quotes included.
void AppendJsonString(std::string_view text, std::string& out);

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object.
  void Key(std::string_view name);
  void String(std::string_view value);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();

  // Nothing written yet.
  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  // Puts the comma before a value or a key that is not the first of its
  // object or array.
  void Separate();

  std::string text_;
  std::vector<bool> first_;  // per open object or array: nothing in it yet
  bool afterKey_ = false;
};

}  // namespace kelvaro
