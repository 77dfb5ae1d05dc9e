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
// page cannot hold become "?", and so does input that is not valid in its own
// encoding (a lone UTF-16 surrogate, a byte the data code page leaves
// undefined, such as 0x81 in CP1252); conversion then goes on with the next
// character. The decoder calls it per value, so the common cases avoid iconv:
// pure ASCII is copied (ASCII-compatible code pages), UTF-16 to a UTF-8
// system is converted by hand, a single-byte data code page goes through a
// 256-entry table built once, and data equal to the system code page is
// copied byte for byte.
// A code page name iconv does not know turns every non-ASCII character into
// "?" rather than failing. It is not thread-safe (one per thread); it never
// throws on bad input. Construction opens several iconv descriptors
// and builds a table: make one and reuse it, never one per value.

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

// Reads the locale (calls setlocale(LC_ALL, ""), then puts LC_NUMERIC back
// to "C" so that number texts keep the decimal point) and the two environment
// variables $KELVARO_CODEPAGE and $KELVARO_DATA_CODEPAGE; a name iconv does
// not know is ignored. The C locale's ASCII character set counts as UTF-8.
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
  // The same two conversions written at `p`, for a writer that has the room
  // ready: only where no iconv conversion is involved (WritesUtf16Directly,
  // WritesDataDirectly). WriteUtf16UpToZero converts the units before the
  // first U+0000 (all of them when there is none) and needs room for
  // Utf16Room(length) bytes; WriteData needs DataRoom(length). Each returns
  // the end of what it wrote. A caller of WriteUtf16UpToZero that may read
  // `readable` bytes at `data` (more than `length`) and has 8 bytes of room
  // more than Utf16Room lets it take the last units of a text eight at a
  // time too.
  bool WritesUtf16Directly() const;
  static constexpr size_t Utf16Room(size_t length) { return length / 2 * 3; }
  char* WriteUtf16UpToZero(const uint8_t* data, size_t length, char* p, size_t readable = 0) const;
  bool WritesDataDirectly() const;
  static constexpr size_t DataRoom(size_t length) { return length * 4; }
  char* WriteData(const uint8_t* data, size_t length, char* p) const;
  // UTF-8 (the program's own literals, e.g. the trace prefix) to the system
  // code page, appended.
  void Utf8ToSystem(std::string_view text, std::string& out) const;
  std::string Utf8ToSystem(std::string_view text) const;
  // System code page to UTF-8 (for front ends that show texts), appended.
  void SystemToUtf8(std::string_view text, std::string& out) const;
  std::string SystemToUtf8(std::string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro
