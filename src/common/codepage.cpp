#include "common/codepage.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/utf16_to_utf8.h"

namespace kelvaro {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// Upper case without '-' and '_', "WINDOWS-1252" spelled "CP1252": enough to
// tell that two iconv names mean the same code page in the common spellings.
std::string NormalisedName(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    n.push_back((c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c);
  }
  if (n.rfind("WINDOWS", 0) == 0) n = "CP" + n.substr(7);
  if (n == "ANSIX3.41968" || n == "USASCII") n = "ASCII";
  return n;
}

bool CanConvert(const std::string& to, const char* from) {
  iconv_t cd = iconv_open(to.c_str(), from);
  if (cd == kNoConversion) return false;
  iconv_close(cd);
  return true;
}

bool IsUtf8Name(const std::string& name) { return NormalisedName(name) == "UTF8"; }

// One iconv conversion from `from` to `to` with the "?" rule: a character the
// target cannot hold, and input that is not valid in the source (a lone
// surrogate, a byte the code page leaves undefined), each become one
// `replacement` and conversion goes on.
class Channel {
 public:
  Channel(const std::string& to, const std::string& from, size_t unit, std::string replacement)
      : unit_(unit), replacement_(std::move(replacement)) {
    cd_ = iconv_open(to.c_str(), from.c_str());
    probe_ = iconv_open("UTF-32LE", from.c_str());
  }
  ~Channel() {
    if (cd_ != kNoConversion) iconv_close(cd_);
    if (probe_ != kNoConversion) iconv_close(probe_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void Convert(const uint8_t* data, size_t length, std::string& out) const {
    if (length == 0) return;
    if (cd_ == kNoConversion) {
      // No converter for this pair: every unit is one "?" (never garbage).
      for (size_t i = 0; i + unit_ <= length; i += unit_) out += replacement_;
      return;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
    size_t in_left = length;
    size_t start = out.size();
    size_t capacity = length * 2 + 16;
    out.resize(start + capacity);
    size_t used = 0;
    for (;;) {
      char* dst = out.data() + start + used;
      size_t dst_left = capacity - used;
      size_t r = iconv(cd_, &in, &in_left, &dst, &dst_left);
      used = capacity - dst_left;
      if (r != size_t(-1)) {
        // Flush the shift state of stateful targets.
        dst = out.data() + start + used;
        dst_left = capacity - used;
        if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == size_t(-1) && errno == E2BIG) {
          Grow(out, start, capacity);
          continue;
        }
        used = capacity - dst_left;
        break;
      }
      if (errno == E2BIG) {
        Grow(out, start, capacity);
        continue;
      }
      if (errno == EINVAL) {  // truncated character at the end
        Append(out, start, capacity, used, replacement_);
        in_left = 0;
        continue;
      }
      // EILSEQ: unmappable or invalid; skip one character or one unit.
      size_t skip = CharacterLength(reinterpret_cast<const uint8_t*>(in), in_left);
      Append(out, start, capacity, used, replacement_);
      if (skip == 0) break;
      in += skip;
      in_left -= skip;
    }
    out.resize(start + used);
  }

  bool ok() const { return cd_ != kNoConversion; }

 private:
  static void Grow(std::string& out, size_t start, size_t& capacity) {
    capacity = capacity * 2 + 16;
    out.resize(start + capacity);
  }
  static void Append(std::string& out, size_t start, size_t& capacity, size_t& used,
                     const std::string& text) {
    while (capacity - used < text.size()) Grow(out, start, capacity);
    std::memcpy(out.data() + start + used, text.data(), text.size());
    used += text.size();
  }

  // Length of the valid character at `p`, or one unit when it is invalid.
  size_t CharacterLength(const uint8_t* p, size_t left) const {
    size_t fallback = unit_ <= left ? unit_ : left;
    if (probe_ == kNoConversion) return fallback;
    iconv(probe_, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(p));
    size_t in_left = left;
    char buffer[4];
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    iconv(probe_, &in, &in_left, &dst, &dst_left);
    size_t consumed = left - in_left;
    return consumed > 0 ? consumed : fallback;
  }

  iconv_t cd_ = kNoConversion;
  iconv_t probe_ = kNoConversion;
  size_t unit_;
  std::string replacement_;
};

// True when the 128 ASCII characters are the same single bytes in `name`.
bool IsAsciiCompatible(const std::string& name) {
  iconv_t cd = iconv_open(name.c_str(), "UTF-32LE");
  if (cd == kNoConversion) return false;
  uint8_t in_bytes[128 * 4];
  for (int c = 0; c < 128; ++c) {
    in_bytes[c * 4] = uint8_t(c);
    in_bytes[c * 4 + 1] = in_bytes[c * 4 + 2] = in_bytes[c * 4 + 3] = 0;
  }
  char out_bytes[512];
  char* in = reinterpret_cast<char*>(in_bytes);
  size_t in_left = sizeof in_bytes;
  char* dst = out_bytes;
  size_t dst_left = sizeof out_bytes;
  size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == size_t(-1) || in_left != 0 || sizeof out_bytes - dst_left != 128) return false;
  for (int c = 0; c < 128; ++c)
    if (uint8_t(out_bytes[c]) != c) return false;
  return true;
}

}  // namespace

CodePages DetectCodePages() {
  std::setlocale(LC_ALL, "");
  // Number texts (decimal point, no grouping) never depend on the locale.
  std::setlocale(LC_NUMERIC, "C");
  CodePages pages;
  const char* forced = std::getenv("KELVARO_CODEPAGE");
  if (forced != nullptr && *forced != '\0' && CanConvert(forced, "UTF-16LE")) {
    pages.system = forced;
  } else {
    const char* codeset = nl_langinfo(CODESET);
    pages.system = (codeset != nullptr && *codeset != '\0') ? codeset : "UTF-8";
    // The C locale's ASCII means "no locale chosen" (batch jobs, containers):
    // read it as UTF-8 rather than turning every non-ASCII letter into "?".
    if (NormalisedName(pages.system) == "ASCII" || !CanConvert(pages.system, "UTF-16LE")) pages.system = "UTF-8";
  }
  const char* data = std::getenv("KELVARO_DATA_CODEPAGE");
  if (data != nullptr && *data != '\0' && CanConvert(pages.system, data)) {
    pages.data = data;
    pages.dataForced = true;
  } else if (IsUtf8Name(pages.system)) {
    pages.data = "CP1252";
  } else {
    pages.data = pages.system;
  }
  return pages;
}

// How the text of one data code page becomes the system code page: copied
// byte for byte (the same page), through a 256-entry table (a single-byte
// page), or through iconv (a multi-byte page). Built once per code page and
// converter, never per value.
struct DataPage {
  DataPage(const std::string& system, const std::string& data, const std::string& question)
      : identity(NormalisedName(system) == NormalisedName(data)),
        ascii(IsAsciiCompatible(data)),
        channel(system, data, 1, question) {
    if (!identity) byte_table = BuildByteTable(system, data, question, byte_map, byte_length);
  }

  // For a single-byte data code page, the system form of each of the 256
  // bytes ("?" for a byte it cannot hold or that is undefined), so that
  // column data converts without iconv. False for multi-byte or stateful data
  // code pages (a byte on its own is then an incomplete character).
  static bool BuildByteTable(const std::string& system, const std::string& data, const std::string& question,
                             char (&map)[256][4], uint8_t (&length)[256]) {
    if (question.size() > 4) return false;
    iconv_t cd = iconv_open(system.c_str(), data.c_str());
    if (cd == kNoConversion) return false;
    bool ok = true;
    for (int b = 0; b < 256 && ok; ++b) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char in_byte = char(b);
      char* in = &in_byte;
      size_t in_left = 1;
      char buffer[16];
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      std::string_view form;
      if (iconv(cd, &in, &in_left, &dst, &dst_left) != size_t(-1) &&
          iconv(cd, nullptr, nullptr, &dst, &dst_left) != size_t(-1) && in_left == 0) {
        form = std::string_view(buffer, sizeof buffer - dst_left);
      } else if (errno == EILSEQ) {
        form = question;
      } else {
        ok = false;  // EINVAL: the byte starts a longer character
      }
      if (form.size() > 4) ok = false;
      if (!ok) break;
      std::memcpy(map[b], form.data(), form.size());
      length[b] = uint8_t(form.size());
    }
    iconv_close(cd);
    return ok;
  }

  bool identity;
  bool ascii;
  bool byte_table = false;
  char byte_map[256][4] = {};
  uint8_t byte_length[256] = {};
  Channel channel;
};

struct TextConverter::Impl {
  explicit Impl(const CodePages& p)
      : pages(p),
        question(MakeQuestionMark(p.system)),
        system_ascii(IsAsciiCompatible(p.system)),
        default_data(p.system, p.data, question),
        from_utf16(p.system, "UTF-16LE", 2, question),
        from_utf8(p.system, "UTF-8", 1, question),
        to_utf8("UTF-8", p.system, 1, "?") {
    system_utf8 = IsUtf8Name(p.system);
  }

  static std::string MakeQuestionMark(const std::string& system) {
    std::string q;
    iconv_t cd = iconv_open(system.c_str(), "UTF-8");
    if (cd != kNoConversion) {
      char in_byte = '?';
      char* in = &in_byte;
      size_t in_left = 1;
      char buffer[16];
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      if (iconv(cd, &in, &in_left, &dst, &dst_left) != size_t(-1) &&
          iconv(cd, nullptr, nullptr, &dst, &dst_left) != size_t(-1))
        q.assign(buffer, sizeof buffer - dst_left);
      iconv_close(cd);
    }
    return q.empty() ? std::string("?") : q;
  }

  // The conversion of data in Windows code page `number` (0: the default
  // data code page). The override, a page iconv does not know and a page
  // equal to the default all give the default's; any other page is built on
  // first use and kept for the converter's life.
  const DataPage& Data(int number) const {
    if (number == 0 || pages.dataForced) return default_data;
    if (number == last_number) return *last_page;
    const DataPage* found = nullptr;
    for (const auto& [n, page] : by_number)
      if (n == number) found = page ? page.get() : &default_data;
    if (found == nullptr) {
      const std::string name = CodePageName(number);
      std::unique_ptr<DataPage> page;
      if (NormalisedName(name) != NormalisedName(pages.data) && CanConvert(pages.system, name.c_str()))
        page = std::make_unique<DataPage>(pages.system, name, question);
      found = page ? page.get() : &default_data;
      by_number.emplace_back(number, std::move(page));
    }
    last_number = number;
    last_page = found;
    return *found;
  }

  CodePages pages;
  std::string question;
  bool system_ascii;
  bool system_utf8 = false;
  DataPage default_data;
  // The other data code pages met so far (null: read as the default), and
  // the last one asked for.
  mutable std::vector<std::pair<int, std::unique_ptr<DataPage>>> by_number;
  mutable int last_number = 0;
  mutable const DataPage* last_page = nullptr;
  Channel from_utf16;
  Channel from_utf8;
  Channel to_utf8;
};

TextConverter::TextConverter(const CodePages& pages) : impl_(std::make_unique<Impl>(pages)) {}
TextConverter::~TextConverter() = default;

const CodePages& TextConverter::pages() const { return impl_->pages; }

namespace {

void Utf16ToUtf8(const uint8_t* data, size_t length, std::string& out) {
  const size_t start = out.size();
  out.resize(start + length / 2 * 3);
  const char* end = utf16_to_utf8::Utf16ToUtf8At<false>(data, length, length, out.data() + start);
  out.resize(size_t(end - out.data()));
}

}  // namespace

void TextConverter::Utf16ToSystem(const uint8_t* data, size_t length, std::string& out) const {
  length &= ~size_t(1);
  if (impl_->system_utf8) {
    Utf16ToUtf8(data, length, out);
    return;
  }
  size_t i = 0;
  if (impl_->system_ascii) {
    // ASCII units go straight to bytes; iconv only sees the rest.
    size_t start = out.size();
    out.resize(start + length / 2);
    char* dst = out.data() + start;
    while (i < length && data[i + 1] == 0 && data[i] < 0x80) *dst++ = char(data[i]), i += 2;
    out.resize(start + i / 2);
  }
  if (i < length) impl_->from_utf16.Convert(data + i, length - i, out);
}

bool TextConverter::WritesUtf16Directly() const { return impl_->system_utf8; }

char* TextConverter::WriteUtf16UpToZero(const uint8_t* data, size_t length, char* p, size_t readable) const {
  length &= ~size_t(1);
  return utf16_to_utf8::Utf16ToUtf8At<true>(data, length, readable > length ? readable : length, p);
}

std::string CodePageName(int codePage) {
  if (codePage == 65001) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

bool TextConverter::ReadsDataCodePage(int codePage) const {
  if (codePage == 0 || impl_->pages.dataForced) return false;
  const DataPage& page = impl_->Data(codePage);
  return &page != &impl_->default_data || NormalisedName(CodePageName(codePage)) == NormalisedName(impl_->pages.data);
}

bool TextConverter::WritesDataDirectly(int codePage) const {
  const DataPage& page = impl_->Data(codePage);
  return page.identity || page.byte_table;
}

char* TextConverter::WriteData(int codePage, const uint8_t* data, size_t length, char* p) const {
  const DataPage& page = impl_->Data(codePage);
  if (page.identity) {
    std::memcpy(p, data, length);
    return p + length;
  }
  const bool ascii = impl_->system_ascii && page.ascii;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = data[i];
    if (b < 0x80 && ascii) {
      *p++ = char(b);
    } else {
      std::memcpy(p, page.byte_map[b], 4);
      p += page.byte_length[b];
    }
  }
  return p;
}

void TextConverter::DataToSystem(int codePage, const uint8_t* data, size_t length, std::string& out) const {
  const DataPage& page = impl_->Data(codePage);
  if (page.identity) {
    out.append(reinterpret_cast<const char*>(data), length);
    return;
  }
  size_t i = 0;
  if (impl_->system_ascii && page.ascii)
    while (i < length && data[i] < 0x80) ++i;
  out.append(reinterpret_cast<const char*>(data), i);
  if (i == length) return;
  if (page.byte_table) {
    size_t start = out.size();
    out.resize(start + (length - i) * 4);
    char* dst = out.data() + start;
    for (; i < length; ++i) {
      uint8_t b = data[i];
      std::memcpy(dst, page.byte_map[b], 4);
      dst += page.byte_length[b];
    }
    out.resize(size_t(dst - out.data()));
    return;
  }
  page.channel.Convert(data + i, length - i, out);
}

void TextConverter::Utf8ToSystem(std::string_view text, std::string& out) const {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  if (impl_->system_ascii)
    while (i < text.size() && data[i] < 0x80) ++i;
  out.append(text.data(), i);
  // Also when the system code page is UTF-8: invalid sequences become "?".
  if (i < text.size()) impl_->from_utf8.Convert(data + i, text.size() - i, out);
}

void TextConverter::SystemToUtf8(std::string_view text, std::string& out) const {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  if (impl_->system_ascii)
    while (i < text.size() && data[i] < 0x80) ++i;
  out.append(text.data(), i);
  if (i < text.size()) impl_->to_utf8.Convert(data + i, text.size() - i, out);
}

std::string TextConverter::Utf8ToSystem(std::string_view text) const {
  std::string out;
  Utf8ToSystem(text, out);
  return out;
}

std::string TextConverter::SystemToUtf8(std::string_view text) const {
  std::string out;
  SystemToUtf8(text, out);
  return out;
}

}  // namespace kelvaro
