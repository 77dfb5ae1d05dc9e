#pragma once
// Texts and code pages, in one place that the decoder and every front end use.
//
// Every text of the program (messages, decoded values, names) is an 8-bit
// string in the *system code page*: the locale's character set
// (setlocale(LC_ALL, ""), nl_langinfo(CODESET)), or $KELVARO_CODEPAGE.
// 8-bit column data (char, varchar, text) is stored in a legacy *data code
// page*: $KELVARO_DATA_CODEPAGE, by default CP1252 when the system code page
// is UTF-8, else the system code page itself (then the conversion is the
// identity, byte for byte).
//
// TextConverter holds the iconv conversions. Characters that the system code
// page cannot hold become "?". It is not thread-safe (one per thread).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvaro {

struct CodePages {
  std::string system;  // iconv name, e.g. "UTF-8", "CP1252"
  std::string data;    // iconv name of 8-bit column data
};

// Reads the locale and the two environment variables.
CodePages DetectCodePages();

class TextConverter {
 public:
  explicit TextConverter(const CodePages& pages);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  const CodePages& pages() const;

  // UTF-16LE bytes (an odd last byte is ignored) to the system code page,
  // appended to `out`. Unmappable characters become "?".
  void Utf16ToSystem(const uint8_t* data, size_t length, std::string& out) const;
  // 8-bit column data in the data code page to the system code page, appended.
  void DataToSystem(const uint8_t* data, size_t length, std::string& out) const;
  // UTF-8 (the program's own literals, e.g. the trace prefix) to the system
  // code page, appended.
  void Utf8ToSystem(std::string_view text, std::string& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro
