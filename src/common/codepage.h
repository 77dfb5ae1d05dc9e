#pragma once
// Texts and code pages, in one place that the decoder and every front end use.
//
// Every text of the program (messages, decoded values, names) is an 8-bit
// string in the *system code page*: the locale's character set
// (setlocale(LC_ALL, ""), nl_langinfo(CODESET)), or $KELVARO_CODEPAGE.
// 8-bit column data (char, varchar, text) is stored in the code page of its
// column's collation (a Windows code page number, which the record layer
// finds from the collation id, record/collation.h). The *default data code
// page* reads the columns whose code page is not known (0): by default CP1252
// when the system code page is UTF-8, else the system code page itself (then
// the conversion is the identity, byte for byte). $KELVARO_DATA_CODEPAGE,
// when set, is the data code page of every column whatever its collation.
//
// TextConverter holds the iconv conversions. Characters that the system code
// page cannot hold become "?", and so does input that is not valid in its own
// encoding (a lone UTF-16 surrogate, a byte the data code page leaves
// undefined, such as 0x81 in CP1252); conversion then goes on with the next
// character. The decoder calls it per value, so the common cases avoid iconv:
// pure ASCII is copied (ASCII-compatible code pages), UTF-16 to a UTF-8
// system is converted by hand, a single-byte data code page goes through a
// 256-entry table built once per code page (on the first value of that page
// the converter meets; multi-byte pages go through iconv), and data equal to
// the system code page is copied byte for byte.
// A code page name iconv does not know turns every non-ASCII character into
// "?" rather than failing. It is not thread-safe, not even its const calls
// (iconv keeps state, and the conversion of a code page is built on its first
// use): one per thread, as every parsing worker makes its own from pages().
// It never throws on bad input. Construction opens several iconv descriptors
// and builds a table: make one and reuse it, never one per value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvaro {

struct CodePages {
  std::string system;  // iconv name, e.g. "UTF-8", "CP1252"
  std::string data;    // iconv name of the default data code page
  // $KELVARO_DATA_CODEPAGE named `data`: every column is read in it.
  bool dataForced = false;
};

// The iconv name of Windows code page `codePage` ("CP1251"; 65001 "UTF-8").
std::string CodePageName(int codePage);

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
  // 8-bit column data in Windows code page `codePage` to the system code
  // page, appended. Code page 0, a page iconv does not know, and every page
  // when the data code page is forced read as the default data code page.
  void DataToSystem(int codePage, const uint8_t* data, size_t length, std::string& out) const;
  void DataToSystem(const uint8_t* data, size_t length, std::string& out) const {
    DataToSystem(0, data, length, out);
  }
  // True when data of `codePage` is read in that code page: not 0, not
  // overridden by a forced data code page, and known to iconv.
  bool ReadsDataCodePage(int codePage) const;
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
  bool WritesDataDirectly(int codePage = 0) const;
  static constexpr size_t DataRoom(size_t length) { return length * 4; }
  char* WriteData(int codePage, const uint8_t* data, size_t length, char* p) const;
  char* WriteData(const uint8_t* data, size_t length, char* p) const { return WriteData(0, data, length, p); }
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
