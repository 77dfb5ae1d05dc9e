/*
 * Turns reference SQL scripts into expected values. ReadScriptFile loads a file and transcodes it
 * to UTF-8. ParseInsertScripts tokenizes the text with Lexer and collects INSERT ... VALUES rows
 * as ScriptRow, and RowsOf filters them by table name. DecoderForm then maps each literal to a
 * normalized text chosen by the column's xtype. The date helpers convert between civil dates and
 * day counts since 1970-01-01, so date literals can be rounded and reprinted in one fixed layout.
 */
#include "support/reference_data.h"

#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelvaro::testing {

namespace {

// ---- Reading files ----

std::string Convert(const std::string& bytes, const char* from) {
  // Returns an empty string when iconv cannot open the conversion, and ReadScriptFile passes that
  // on unchanged.
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == iconv_t(-1)) return "";
  std::string out;
  // Four output bytes per input byte is enough for UTF-8 made from either CP850 or UTF-16LE input.
  out.resize(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    // On failure the offending input byte is replaced by one "?" and skipped; the loop stops only
    // when the input is used up or the output is full.
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
      // An unconvertible byte: keep a "?" and go on.
      if (outLeft == 0) break;
      *dst++ = '?';
      --outLeft;
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// ---- Tokens ----

struct Token {
  enum Kind { kEnd, kWord, kQuotedName, kNumber, kMoney, kText, kUnicodeText, kBinary, kPunct };
  Kind kind = kEnd;
  std::string text;
};

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  Token Next() {
    SkipSpaceAndComments();
    Token t;
    if (p_ >= s_.size()) return t;
    const char c = s_[p_];
    // N followed by a quote starts a Unicode text literal; the N is consumed and the quote is
    // handed to Quoted.
    if ((c == 'N' || c == 'n') && p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
      ++p_;
      t.kind = Token::kUnicodeText;
      t.text = Quoted('\'');
      return t;
    }
    if (c == '\'') {
      t.kind = Token::kText;
      t.text = Quoted('\'');
      return t;
    }
    if (c == '"') {
      t.kind = Token::kQuotedName;
      t.text = Quoted('"');
      return t;
    }
    // Bracketed names end at a single ]; a doubled ]] inside stands for one ].
    if (c == '[') {
      t.kind = Token::kQuotedName;
      ++p_;
      while (p_ < s_.size()) {
        if (s_[p_] == ']') {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == ']') {
            t.text += ']';
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        t.text += s_[p_++];
      }
      return t;
    }
    // Hex literals keep only the digits, uppercased, so 0xab and 0XAB both give the text "AB".
    if (c == '0' && p_ + 1 < s_.size() && (s_[p_ + 1] == 'x' || s_[p_ + 1] == 'X')) {
      p_ += 2;
      t.kind = Token::kBinary;
      while (p_ < s_.size() && std::isxdigit(uint8_t(s_[p_]))) t.text += char(std::toupper(uint8_t(s_[p_++])));
      return t;
    }
    // A leading sign is never part of a number token: it arrives as punctuation, and ParseInsert
    // folds it in. Inside the token, + or - is accepted only right after e or E, so 1.5e-3 stays
    // one token.
    if (c == '$' || std::isdigit(uint8_t(c)) || (c == '.' && p_ + 1 < s_.size() && std::isdigit(uint8_t(s_[p_ + 1])))) {
      t.kind = c == '$' ? Token::kMoney : Token::kNumber;
      if (c == '$') ++p_;
      while (p_ < s_.size() && (std::isdigit(uint8_t(s_[p_])) || s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E' ||
                                ((s_[p_] == '-' || s_[p_] == '+') && (s_[p_ - 1] == 'e' || s_[p_ - 1] == 'E')))) {
        t.text += s_[p_++];
      }
      return t;
    }
    // Bytes of 0x80 and above join words, so UTF-8 letters in identifiers stay inside one token.
    if (std::isalpha(uint8_t(c)) || c == '_' || c == '@' || c == '#' || uint8_t(c) >= 0x80) {
      t.kind = Token::kWord;
      while (p_ < s_.size() && (std::isalnum(uint8_t(s_[p_])) || s_[p_] == '_' || s_[p_] == '@' || s_[p_] == '#' ||
                                s_[p_] == '$' || uint8_t(s_[p_]) >= 0x80)) {
        t.text += s_[p_++];
      }
      return t;
    }
    t.kind = Token::kPunct;
    t.text = std::string(1, c);
    ++p_;
    return t;
  }

 private:
  void SkipSpaceAndComments() {
    while (p_ < s_.size()) {
      const char c = s_[p_];
      if (std::isspace(uint8_t(c))) {
        ++p_;
      } else if (c == '-' && p_ + 1 < s_.size() && s_[p_ + 1] == '-') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '*') {
        const size_t end = s_.find("*/", p_ + 2);
        p_ = end == std::string_view::npos ? s_.size() : end + 2;
      } else if (uint8_t(c) == 0xEF && s_.substr(p_, 3) == "\xEF\xBB\xBF") {
        p_ += 3;  // byte-order mark
      } else {
        break;
      }
    }
  }

  // Starts at the opening quote; a doubled quote yields one quote, and an unterminated literal
  // runs to the end of the input.
  std::string Quoted(char quote) {
    std::string text;
    ++p_;
    while (p_ < s_.size()) {
      if (s_[p_] == quote) {
        if (p_ + 1 < s_.size() && s_[p_ + 1] == quote) {
          text += quote;
          p_ += 2;
          continue;
        }
        ++p_;
        break;
      }
      text += s_[p_++];
    }
    return text;
  }

  std::string_view s_;
  size_t p_ = 0;
};

// Compares case-insensitively against word, which must therefore be passed in lowercase.
bool IsWord(const Token& t, std::string_view word) {
  if (t.kind != Token::kWord || t.text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(uint8_t(t.text[i])) != word[i]) return false;
  }
  return true;
}
bool IsPunct(const Token& t, char c) { return t.kind == Token::kPunct && t.text.size() == 1 && t.text[0] == c; }
bool IsName(const Token& t) { return t.kind == Token::kWord || t.kind == Token::kQuotedName; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(uint8_t(c)));
  return out;
}

// Parses the rest of an INSERT after its keyword; false when it is no
// INSERT ... VALUES statement. `t` holds the token after the last one used.
bool ParseInsert(Lexer& lex, Token& t, ScriptRow& row) {
  t = lex.Next();
  if (IsWord(t, "into")) t = lex.Next();
  if (!IsName(t) || IsWord(t, "values")) return false;
  row.table = t.text;
  t = lex.Next();
  while (IsPunct(t, '.')) {  // schema.name: keep the last part
    t = lex.Next();
    if (!IsName(t)) return false;
    row.table = t.text;
    t = lex.Next();
  }
  if (IsPunct(t, '(')) {
    for (;;) {
      t = lex.Next();
      if (!IsName(t)) return false;
      row.columns.push_back(t.text);
      t = lex.Next();
      if (IsPunct(t, ')')) break;
      if (!IsPunct(t, ',')) return false;
    }
    t = lex.Next();
  }
  if (!IsWord(t, "values")) return false;
  t = lex.Next();
  if (!IsPunct(t, '(')) return false;
  // Only this first parenthesized list becomes the row; any further lists are passed over by
  // ParseInsertScripts' token scan.
  for (;;) {
    t = lex.Next();
    ScriptValue v;
    std::string sign;
    // Each minus flips the sign and each plus is ignored, so "- -5" reads as 5 and "-+5" as -5.
    while (IsPunct(t, '-') || IsPunct(t, '+')) {
      if (t.text == "-") sign = sign == "-" ? "" : "-";
      t = lex.Next();
    }
    switch (t.kind) {
      case Token::kNumber: v.kind = ScriptValue::kNumber; v.text = sign + t.text; break;
      case Token::kMoney: v.kind = ScriptValue::kMoney; v.text = sign + t.text; break;
      case Token::kText: v.kind = ScriptValue::kText; v.text = t.text; break;
      case Token::kUnicodeText: v.kind = ScriptValue::kUnicodeText; v.text = t.text; break;
      case Token::kBinary: v.kind = ScriptValue::kBinary; v.text = t.text; break;
      case Token::kWord:
        if (IsWord(t, "null")) {
          v.kind = ScriptValue::kNull;
          break;
        }
        // A call is kept only as its lowercased name; its arguments are skipped by counting
        // parentheses, and running out of input fails the statement.
        v.kind = ScriptValue::kFunction;
        v.text = Lower(t.text);
        t = lex.Next();
        if (!IsPunct(t, '(')) return false;
        for (int depth = 1; depth > 0;) {
          t = lex.Next();
          if (t.kind == Token::kEnd) return false;
          if (IsPunct(t, '(')) ++depth;
          if (IsPunct(t, ')')) --depth;
        }
        break;
      default:
        return false;
    }
    // A sign before anything but a number or money literal rejects the statement.
    if (v.kind != ScriptValue::kNumber && v.kind != ScriptValue::kMoney && !sign.empty()) return false;
    row.values.push_back(std::move(v));
    t = lex.Next();
    if (IsPunct(t, ')')) break;
    if (!IsPunct(t, ',')) return false;
  }
  // Leaves t on the token after the closing parenthesis, which the caller examines next.
  t = lex.Next();
  return true;
}

// ---- Value forms ----

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Treats March as the first month so the leap day falls at the end of the year. Example:
  // 1970-01-01 gives y = 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Inverse of DaysFromCivil, using the same March-based year and 400-year eras of 146097 days.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

struct Moment {
  int64_t days = 0;  // since 1970-01-01
  int64_t ms = 0;    // of the day
};

bool ReadUnsigned(std::string_view s, size_t& p, int64_t& v, size_t& digits) {
  v = 0;
  digits = 0;
  while (p < s.size() && std::isdigit(uint8_t(s[p]))) {
    v = v * 10 + (s[p++] - '0');
    ++digits;
  }
  return digits > 0;
}

// Accepts yyyy-mm-dd or m/d/y, optionally followed by spaces or T and then h:mm[:ss[.fff]] with an
// optional am/pm; month must be 1-12 and day 1-31.
std::optional<Moment> ParseMoment(std::string_view s) {
  size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  int64_t a = 0, b = 0, c = 0;
  size_t na = 0, nb = 0, nc = 0;
  if (!ReadUnsigned(s, p, a, na)) return std::nullopt;
  int64_t year = 0, month = 0, day = 0;
  if (p < s.size() && s[p] == '-') {  // yyyy-mm-dd
    ++p;
    if (!ReadUnsigned(s, p, b, nb) || p >= s.size() || s[p] != '-') return std::nullopt;
    ++p;
    if (!ReadUnsigned(s, p, c, nc)) return std::nullopt;
    year = a, month = b, day = c;
  } else if (p < s.size() && s[p] == '/') {  // m/d/y
    ++p;
    if (!ReadUnsigned(s, p, b, nb) || p >= s.size() || s[p] != '/') return std::nullopt;
    ++p;
    if (!ReadUnsigned(s, p, c, nc)) return std::nullopt;
    // Example: 3/4/49 is read as 2049-03-04 and 3/4/50 as 1950-03-04; a year with three or more
    // digits is kept as written.
    month = a, day = b, year = c;
    if (nc <= 2) year += year < 50 ? 2000 : 1900;  // the server's two-digit year cutoff
  } else {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  Moment m;
  m.days = DaysFromCivil(year, unsigned(month), unsigned(day));
  while (p < s.size() && (s[p] == ' ' || s[p] == 'T')) ++p;
  if (p < s.size()) {
    int64_t h = 0, mi = 0, sec = 0, frac = 0;
    size_t n = 0;
    if (!ReadUnsigned(s, p, h, n) || p >= s.size() || s[p] != ':') return std::nullopt;
    ++p;
    if (!ReadUnsigned(s, p, mi, n)) return std::nullopt;
    if (p < s.size() && s[p] == ':') {
      ++p;
      if (!ReadUnsigned(s, p, sec, n)) return std::nullopt;
      if (p < s.size() && s[p] == '.') {
        ++p;
        size_t digits = 0;
        int64_t f = 0;
        // Example: .5 becomes 500 ms and .1234 becomes 123 ms; a dot with no digits after it
        // counts as zero.
        ReadUnsigned(s, p, f, digits);
        // milliseconds from the first three digits
        while (digits < 3) f *= 10, ++digits;
        while (digits > 3) f /= 10, --digits;
        frac = f;
      }
    }
    while (p < s.size() && s[p] == ' ') ++p;
    if (p < s.size()) {
      std::string rest = Lower(s.substr(p));
      // 12 pm stays 12 and 12 am becomes 0; any trailing text other than am or pm rejects the
      // literal.
      if (rest == "pm" && h < 12) h += 12;
      else if (rest == "am" && h == 12) h = 0;
      else if (rest != "am" && rest != "pm") return std::nullopt;
    }
    m.ms = ((h * 60 + mi) * 60 + sec) * 1000 + frac;
  }
  return m;
}

// Without milliseconds the seconds are always printed as 00, which suits values already rounded to
// the minute.
std::string FormatMoment(int64_t days, int64_t ms, bool withMillis) {
  int64_t y;
  unsigned mo, d;
  CivilFromDays(days, y, mo, d);
  const int64_t sec = ms / 1000;
  char buf[64];
  if (withMillis) {
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%03lld", (long long)y, mo, d,
                  (long long)(sec / 3600), (long long)(sec / 60 % 60), (long long)(sec % 60), (long long)(ms % 1000));
  } else {
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:00", (long long)y, mo, d, (long long)(sec / 3600),
                  (long long)(sec / 60 % 60));
  }
  return buf;
}

size_t CodePoints(std::string_view utf8) {
  size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes, so "é" (two bytes) counts as one.
  for (char c : utf8) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

// Parses with strtod, optionally narrows to float, and prints 15 significant digits. It then drops
// trailing fraction zeros and rewrites the exponent as E plus a plain integer. Example: 1e20
// prints as "1e+20" and returns "1E20", and 2.50 returns "2.5".
std::optional<std::string> GeneralNumberForm(std::string_view literal, bool single) {
  std::string s(literal);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return std::nullopt;
  // With single set, 0.1 becomes the nearest float and prints as 0.100000001490116.
  if (single) v = double(float(v));
  if (v == 0) return std::string("0");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string text = buf;
  const size_t e = text.find('e');
  std::string mantissa = e == std::string::npos ? text : text.substr(0, e);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  if (e == std::string::npos) return mantissa;
  const int exponent = std::atoi(text.c_str() + e + 1);
  return mantissa + "E" + std::to_string(exponent);
}

}  // namespace

std::string ReadScriptFile(const std::string& path, ScriptEncoding encoding) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, the same as an empty file.
  if (!in) return "";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string raw = bytes.str();
  switch (encoding) {
    case ScriptEncoding::kUtf8:
      return raw;
    case ScriptEncoding::kOem850:
      return Convert(raw, "CP850");
    case ScriptEncoding::kUtf16le:
      return Convert(raw, "UTF-16LE");
  }
  return raw;
}

std::vector<ScriptRow> ParseInsertScripts(std::string_view script) {
  std::vector<ScriptRow> rows;
  Lexer lex(script);
  Token t = lex.Next();
  // After a failed INSERT the loop resumes, without advancing, at the token where parsing stopped,
  // so an INSERT keyword there is still seen.
  while (t.kind != Token::kEnd) {
    if (IsWord(t, "insert")) {
      ScriptRow row;
      if (ParseInsert(lex, t, row)) rows.push_back(std::move(row));
      continue;  // t is the token after what was read
    }
    t = lex.Next();
  }
  return rows;
}

std::vector<ScriptRow> RowsOf(const std::vector<ScriptRow>& rows, std::string_view table) {
  std::vector<ScriptRow> out;
  const std::string want = Lower(table);
  for (const ScriptRow& row : rows) {
    if (Lower(row.table) == want) out.push_back(row);
  }
  return out;
}

std::optional<std::string> DateTimeForm(std::string_view literal) {
  const auto m = ParseMoment(literal);
  if (!m) return std::nullopt;
  // Stored in ticks of 1/300 s, shown rounded back to milliseconds.
  int64_t ticks = (m->ms * 3 + 5) / 10;
  int64_t days = m->days;
  // Example: 23:59:59.999 rounds to exactly 300 * 86400 ticks, which rolls over to 00:00:00.000 of
  // the next day.
  if (ticks >= 300LL * 86400) {
    ticks -= 300LL * 86400;
    ++days;
  }
  const int64_t ms = (ticks * 10 + 1) / 3;
  return FormatMoment(days, ms, true);
}

std::optional<std::string> ExactNumberForm(std::string_view literal) {
  size_t p = 0;
  bool negative = false;
  // Spaces, + and $ are skipped anywhere before the digits, and each - flips the sign.
  while (p < literal.size() && (literal[p] == '-' || literal[p] == '+' || literal[p] == '$' || literal[p] == ' ')) {
    if (literal[p] == '-') negative = !negative;
    ++p;
  }
  std::string whole, fraction;
  while (p < literal.size() && std::isdigit(uint8_t(literal[p]))) whole += literal[p++];
  if (p < literal.size() && literal[p] == '.') {
    ++p;
    while (p < literal.size() && std::isdigit(uint8_t(literal[p]))) fraction += literal[p++];
  }
  // Any other character, or no digits at all, rejects the literal.
  if (p != literal.size() || (whole.empty() && fraction.empty())) return std::nullopt;
  size_t lead = 0;
  while (lead + 1 < whole.size() && whole[lead] == '0') ++lead;
  whole = whole.substr(lead);
  if (whole.empty()) whole.assign(1, '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  if (negative && out != "0") out = "-" + out;
  return out;
}

std::optional<std::string> GuidForm(std::string_view literal) {
  std::string hex;
  for (char c : literal) {
    if (c == '-' || c == '{' || c == '}') continue;
    if (!std::isxdigit(uint8_t(c))) return std::nullopt;
    hex += char(std::toupper(uint8_t(c)));
  }
  if (hex.size() != 32) return std::nullopt;
  auto byte = [&](int i) { return hex.substr(size_t(2 * i), 2); };
  std::string out = "0x";
  // The first three groups are byte-reversed and the last eight bytes are kept in order. Example:
  // 00112233-4455-6677-8899-AABBCCDDEEFF becomes 0x33221100554477668899AABBCCDDEEFF.
  for (int i : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15}) out += byte(i);
  return out;
}

std::optional<std::string> DecoderForm(const ScriptValue& value, const ColumnDescriptor& column) {
  // NULL literals map to the marker "<NULL>"; function calls carry no fixed value and give
  // nullopt.
  if (value.kind == ScriptValue::kNull) return std::string("<NULL>");
  if (value.kind == ScriptValue::kFunction) return std::nullopt;
  const std::string& v = value.text;
  switch (column.xtype) {
    case 48: case 52: case 56: case 127: {  // integers
      const auto n = ExactNumberForm(v);
      // A literal with a fractional part has no integer form and gives nullopt.
      if (!n || n->find('.') != std::string::npos) return std::nullopt;
      return n;
    }
    case 104: {  // bit: any value but 0 is stored as 1
      const auto n = ExactNumberForm(v);
      if (!n) return std::nullopt;
      // Example: 0.0 normalizes to "0" and stays 0, while 2 or -1 give 1.
      return std::string(*n == "0" ? "0" : "1");
    }
    case 60: case 122: case 106: case 108:
      return ExactNumberForm(v);
    case 59:
      return GeneralNumberForm(v, true);
    case 62:
      return GeneralNumberForm(v, false);
    case 61:
      return DateTimeForm(v);
    case 58: {
      const auto m = ParseMoment(v);
      if (!m) return std::nullopt;
      // Rounded to the minute: 29.998 seconds and more round up.
      int64_t minutes = (m->ms + 30002) / 60000;
      int64_t days = m->days;
      // Times from 23:59:29.998 on reach 1440 minutes and move to midnight of the next day.
      if (minutes >= 1440) minutes -= 1440, ++days;
      return FormatMoment(days, minutes * 60000, false);
    }
    case 36:
      return GuidForm(v);
    case 189:
      return std::nullopt;  // timestamp: set by the server
    case 173: {  // binary(n): zero-padded
      // A literal that is not a hex literal contributes no digits, so the result is zero bytes for
      // the whole column length.
      std::string hex = value.kind == ScriptValue::kBinary ? v : std::string();
      while (hex.size() < size_t(column.length) * 2) hex += "00";
      return "0x" + hex;
    }
    case 165: case 34:
      return "0x" + (value.kind == ScriptValue::kBinary ? v : std::string());
    case 175: {  // char(n): blank-padded to n characters
      std::string text = v;
      const size_t n = CodePoints(text);
      // Padding counts code points, so a two-byte UTF-8 character fills one position; a zero
      // length leaves the text as it is.
      if (column.length > 0 && n < size_t(column.length)) text.append(size_t(column.length) - n, ' ');
      return text;
    }
    case 239: {  // nchar(n): n = length / 2 UTF-16 units
      std::string text = v;
      const size_t n = CodePoints(text);
      // Example: length 10 means 5 units, so "ab" gets three trailing blanks.
      const size_t units = column.length > 0 ? size_t(column.length) / 2 : 0;
      if (n < units) text.append(units - n, ' ');
      return text;
    }
    default:  // varchar, nvarchar, text, ntext and the rest: the text itself
      return v;
  }
}

}  // namespace kelvaro::testing
