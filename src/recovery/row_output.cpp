#include "recovery/row_output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/codepage.h"
#include "common/utf16_to_utf8.h"
#include "record/column_types.h"
#include "record/decode_datetime.h"
#include "record/value_decoder.h"
#include "record/value_forms.h"

namespace kelvaro {

namespace {

// Bytes that make a csv field quoted, and bytes a tsv field escapes.
constexpr std::array<bool, 256> MakeByteSet(std::string_view bytes) {
  std::array<bool, 256> set{};
  for (char c : bytes) set[uint8_t(c)] = true;
  return set;
}
constexpr std::array<bool, 256> kCsvSpecial = MakeByteSet(",\"\r\n");
constexpr std::array<bool, 256> kTsvSpecial = MakeByteSet("\\\t\r\n");

char* Copy(const char* data, size_t n, char* p) {
  std::memcpy(p, data, n);
  return p + n;
}

// Room a field can take in the worst case (every byte doubled, two quotes).
size_t FieldRoom(std::string_view value) { return 2 * value.size() + 2; }

// A short text is copied as one fixed block of kShortCopy bytes, the bytes
// after the text included: a std::string's buffer always holds at least
// capacity() + 1 >= 16 bytes, and a row is given kShortCopy bytes of room
// beyond its fields. A fixed-size copy is a pair of moves where a copy of
// the exact length is a call.
constexpr size_t kShortCopy = 16;

inline char* CopyText(const std::string& value, char* p) {
  const size_t n = value.size();
  if (n <= kShortCopy && value.capacity() + 1 >= kShortCopy) {
    std::memcpy(p, value.data(), kShortCopy);
    return p + n;
  }
  return Copy(value.data(), n, p);
}

template <char* (*Write)(std::string_view, char*)>
void AppendWith(std::string_view value, std::string& out) {
  const size_t start = out.size();
  out.resize(start + FieldRoom(value));
  char* end = Write(value, out.data() + start);
  out.resize(size_t(end - out.data()));
}

}  // namespace

bool ParseRowFormat(std::string_view text, RowFormat& format) {
  if (text == "csv") {
    format = RowFormat::kCsv;
    return true;
  }
  if (text == "tsv") {
    format = RowFormat::kTsv;
    return true;
  }
  return false;
}

namespace {

// True when any byte of the 8 in `word` equals `c`.
inline bool HasByte(uint64_t word, uint8_t c) {
  const uint64_t x = word ^ (0x0101010101010101ull * c);
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The four bytes of each form that a field cannot hold as they stand (the
// same as kCsvSpecial and kTsvSpecial).
constexpr uint8_t kCsvBytes[4] = {',', '"', '\r', '\n'};
constexpr uint8_t kTsvBytes[4] = {'\\', '\t', '\r', '\n'};
constexpr utf16_to_utf8::UnitMarks kCsvUnits{kCsvBytes};
constexpr utf16_to_utf8::UnitMarks kTsvUnits{kTsvBytes};

// Copies `value` to `p` while looking for a byte of `set` (the bytes of
// `bytes`); returns the end of the copy, or null with `stop` at the first
// such byte (the bytes before it are already at p). Eight bytes at a time
// while none of them is special.
inline char* CopyUntil(std::string_view value, const std::array<bool, 256>& set, const uint8_t (&bytes)[4],
                       char* p, size_t& stop) {
  const char* d = value.data();
  const size_t n = value.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, d + i, 8);
    if (HasByte(word, bytes[0]) || HasByte(word, bytes[1]) || HasByte(word, bytes[2]) || HasByte(word, bytes[3]))
      break;
    std::memcpy(p + i, &word, 8);
  }
  for (; i < n; ++i) {
    const char c = d[i];
    if (set[uint8_t(c)]) {
      stop = i;
      return nullptr;
    }
    p[i] = c;
  }
  return p + n;
}

// A short text (at most kShortCopy bytes, in a std::string whose buffer
// holds kShortCopy bytes, see CopyText) that holds none of the four bytes
// of `bytes` is copied as one block: returns the end of the copy, or null
// when the text is longer or holds such a byte (nothing is counted written).
inline char* CopyShortPlain(const std::string& value, const uint8_t (&bytes)[4], char* p) {
  const size_t n = value.size();
  if (n > kShortCopy || value.capacity() + 1 < kShortCopy) return nullptr;
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data()));
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(char(bytes[0]))), _mm_cmpeq_epi8(block, _mm_set1_epi8(char(bytes[1])))),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(char(bytes[2]))), _mm_cmpeq_epi8(block, _mm_set1_epi8(char(bytes[3])))));
  const uint32_t mask = uint32_t(_mm_movemask_epi8(hits)) & ((uint32_t(1) << n) - 1);
  if (mask != 0) return nullptr;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
  return p + n;
#else
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = uint8_t(value[i]);
    if (c == bytes[0] || c == bytes[1] || c == bytes[2] || c == bytes[3]) return nullptr;
  }
  std::memcpy(p, value.data(), kShortCopy);
  return p + n;
#endif
}

inline char* CsvText(std::string_view value, char* p) {
  if (value.empty()) {
    p[0] = '"';
    p[1] = '"';
    return p + 2;
  }
  size_t stop = 0;
  if (char* end = CopyUntil(value, kCsvSpecial, kCsvBytes, p, stop)) return end;
  // Quoted: move what was copied one place on, then double the quotes.
  std::memmove(p + 1, p, stop);
  p[0] = '"';
  p += 1 + stop;
  for (size_t i = stop; i < value.size(); ++i) {
    if (value[i] == '"') *p++ = '"';
    *p++ = value[i];
  }
  *p++ = '"';
  return p;
}

inline char* CsvValue(std::string_view value, char* p) {
  // NULL: the empty unquoted field.
  if (value.size() == kAbsentValueText.size() && std::memcmp(value.data(), kAbsentValueText.data(), value.size()) == 0)
    return p;
  return CsvText(value, p);
}

inline char* TsvValue(std::string_view value, char* p) {
  size_t stop = 0;
  if (char* end = CopyUntil(value, kTsvSpecial, kTsvBytes, p, stop)) return end;
  p += stop;
  for (size_t i = stop; i < value.size(); ++i) {
    switch (value[i]) {
      case '\\': *p++ = '\\'; *p++ = '\\'; break;
      case '\t': *p++ = '\\'; *p++ = 't'; break;
      case '\n': *p++ = '\\'; *p++ = 'n'; break;
      case '\r': *p++ = '\\'; *p++ = 'r'; break;
      default: *p++ = value[i]; break;
    }
  }
  return p;
}

}  // namespace

char* WriteCsvHeaderField(std::string_view name, char* p) { return CsvText(name, p); }
char* WriteCsvField(std::string_view value, char* p) { return CsvValue(value, p); }
char* WriteTsvField(std::string_view value, char* p) { return TsvValue(value, p); }

void AppendCsvHeaderField(std::string_view name, std::string& out) { AppendWith<WriteCsvHeaderField>(name, out); }
void AppendCsvField(std::string_view value, std::string& out) { AppendWith<WriteCsvField>(value, out); }
void AppendTsvField(std::string_view value, std::string& out) { AppendWith<WriteTsvField>(value, out); }

void RowTextSink::WriteHeader(const ColumnDescriptors& columns) {
  size_t room = 1;
  for (const ColumnDescriptor& c : columns) room += FieldRoom(c.name) + 1;
  char* p = output_.Reserve(room);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (format_ == RowFormat::kCsv) {
      if (c > 0) *p++ = ',';
      p = WriteCsvHeaderField(columns[c].name, p);
    } else {
      if (c > 0) *p++ = '\t';
      p = WriteTsvField(columns[c].name, p);
    }
  }
  *p++ = '\n';
  output_.Advance(p);
  output_.Commit();
}

// Columns whose decoded texts never hold a comma, quote, backslash, TAB, CR
// or LF: every type but the text types (numbers, dates and times, and every
// type written in hexadecimal, large-value pointers included).
bool IsPlainTextColumn(const ColumnDescriptor& column) {
  const ColumnType* type = ColumnTypeOf(column);
  return type != nullptr && !IsCharacterText(type->text);
}

// Fixed-length types of at most 8 bytes whose texts take long to make
// (floating point, decimal and the newer date and time types; integers,
// money, datetime and smalldatetime are written as quickly as they are
// looked up) and never depend on the code pages.
bool CachesTexts(const ColumnDescriptor& column) {
  if (column.length < 1 || column.length > 8) return false;
  switch (column.xtype) {
    case kTypeDate: case kTypeTime: case kTypeDateTime2: case kTypeDateTimeOffset:
    case kTypeReal: case kTypeFloat: case kTypeDecimal: case kTypeNumeric:
      return true;
    default:
      return false;
  }
}

// How a stored cell of the column is written (SettlePlainColumns).
enum RowTextSink::CellOp : uint8_t {
  kOpAny,           // through the decoder
  kOpInt32,         // int, smallint, tinyint, bigint of a fixed plan at
  kOpInt16,         // least as long as the type: digits, inline
  kOpInt8,
  kOpInt64,
  kOpKept,          // a slow fixed-length type whose texts are kept
  kOpForm,          // money, smallmoney, datetime, smalldatetime: written
                    // each time (as quick as a look-up, and nothing to keep)
  kOpUtf16Stored,   // nvarchar, ntext: UTF-16 text unless complex
  kOpUtf16Fixed,    // nchar: UTF-16 text of the column's length
};

void RowTextSink::SettlePlainColumns(const ColumnDescriptors& columns) {
  if (plainFor_ == columns.data() && plain_.size() == columns.size()) return;
  plain_.assign(columns.size(), 0);
  cells_.assign(columns.size(), CellPlan{});
  fixedRoom_ = 1;
  std::vector<ColumnPlan> plans(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    const ColumnDescriptor& column = columns[c];
    plans[c] = PlanColumn(column);
    plain_[c] = IsPlainTextColumn(column) ? 1 : 0;
    CellPlan& cell = cells_[c];
    cell.plain = plain_[c];
    cell.length = column.length;
    if (plans[c].kind == ColumnPlan::kFixed) {
      cell.fixed = 1;
      cell.offset = plans[c].offset;
      cell.size = plans[c].length;
      fixedRoom_ += ColumnValueRoom(cell.size) + 2;
    }
    switch (column.xtype) {
      case kTypeInt: case kTypeSmallInt: case kTypeTinyInt: case kTypeBigInt: {
        // The bytes of a fixed plan's cell are always the column's length;
        // a column too short for its type goes through the decoder.
        const bool whole = cell.fixed && column.length >= FindColumnType(column.xtype)->fixedBytes;
        cell.op = !whole                           ? kOpAny
                  : column.xtype == kTypeInt      ? kOpInt32
                  : column.xtype == kTypeSmallInt ? kOpInt16
                  : column.xtype == kTypeTinyInt  ? kOpInt8
                                                  : kOpInt64;
        break;
      }
      case kTypeNVarChar: case kTypeNText:
        cell.op = kOpUtf16Stored;
        break;
      case kTypeNChar:
        cell.op = kOpUtf16Fixed;
        break;
      case kTypeMoney: case kTypeSmallMoney: case kTypeDateTime: case kTypeSmallDateTime:
        cell.op = kOpForm;
        break;
      default:
        cell.op = CachesTexts(column) ? kOpKept : kOpAny;
        break;
    }
  }
  cache_.assign(columns.size() * kCacheEntries, CachedText{});
  uses_.assign(columns.size(), KeptUse{});
  reach_ = ReachOf(plans.data(), plans.size());
  plainFor_ = columns.data();
}

// Room made for a row before its first cell; most rows take less.
constexpr size_t kRowRoom = 4096;

RecordRowWriter* RowTextSink::DirectRowWriter(const TextConverter& text) {
  return WritesColumnValuesDirectly(text) ? this : nullptr;
}

namespace {

// True when one of the four bytes of `bytes` lies in [begin, end). Reads up
// to 15 bytes past `end`, which the caller has room for.
inline bool HoldsAnyOf(const char* begin, const char* end, const uint8_t (&bytes)[4]) {
#if defined(__SSE2__)
  const __m128i b0 = _mm_set1_epi8(char(bytes[0]));
  const __m128i b1 = _mm_set1_epi8(char(bytes[1]));
  const __m128i b2 = _mm_set1_epi8(char(bytes[2]));
  const __m128i b3 = _mm_set1_epi8(char(bytes[3]));
  for (const char* p = begin; p < end; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, b0), _mm_cmpeq_epi8(block, b1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, b2), _mm_cmpeq_epi8(block, b3)));
    uint32_t mask = uint32_t(_mm_movemask_epi8(hits));
    const ptrdiff_t left = end - p;
    if (left < 16) mask &= (uint32_t(1) << left) - 1;
    if (mask != 0) return true;
  }
  return false;
#else
  for (const char* p = begin; p < end; ++p) {
    const uint8_t c = uint8_t(*p);
    if (c == bytes[0] || c == bytes[1] || c == bytes[2] || c == bytes[3]) return true;
  }
  return false;
#endif
}

// The text of a UTF-16 value as the converter writes it when the system
// code page is UTF-8 (the only case the direct writer serves), up to its
// first U+0000; `mayHold` tells whether one of its units is one of the
// bytes of `special`.
[[gnu::always_inline]] inline char* WriteUtf16Cell(ByteView units, const uint8_t* pageEnd,
                                                   const utf16_to_utf8::UnitMarks& special, char* p, bool& mayHold) {
  const size_t length = units.size & ~size_t(1);
  const size_t readable = size_t(pageEnd - units.data);
  return utf16_to_utf8::Utf16ToUtf8At<true, true>(units.data, length, readable > length ? readable : length, p,
                                                  &special, &mayHold);
}

inline bool IsAbsentText(const char* begin, const char* end) {
  return size_t(end - begin) == kAbsentValueText.size() &&
         std::memcmp(begin, kAbsentValueText.data(), kAbsentValueText.size()) == 0;
}

}  // namespace

char* RowTextSink::RewriteField(char* begin, char* end) {
  field_.assign(begin, end);
  return format_ == RowFormat::kCsv ? CsvText(field_, begin) : TsvValue(field_, begin);
}


// The text of a fixed-length value as the decoder writes it, the commonest
// of the slow types (datetime, money, floating point) without its dispatch.
[[gnu::noinline]] char* WriteDecodedValue(const ColumnDescriptor& column, int32_t n, int32_t complex, ByteView bytes,
                                           const TextConverter& text, char* p, const uint8_t* pageEnd) {
  return WriteColumnValue(column, n, complex, bytes, text, p, pageEnd);
}

[[gnu::always_inline]] inline char* WriteFixedForm(const ColumnDescriptor& column, const ColumnBytes& cell,
                                                   const TextConverter& text, char* p, const uint8_t* pageEnd) {
  const ByteView value = cell.bytes;
  if (value.data != nullptr) {
    switch (column.xtype) {
      case kTypeDateTime:
        if (char* end = WriteDateTime(value, p)) return end;
        break;
      case kTypeSmallDateTime:
        if (char* end = WriteSmallDateTime(value, p)) return end;
        break;
      case kTypeMoney:
        if (value.size >= 8) return WriteMoney(LoadI64(value.data), p);
        break;
      case kTypeSmallMoney:
        if (value.size >= 4) return WriteMoney(LoadI32(value.data), p);
        break;
      case kTypeReal:
        if (value.size >= 4) return WriteGeneralNumber(double(LoadF32(value.data)), p);
        break;
      case kTypeFloat:
        if (value.size >= 8) return WriteGeneralNumber(LoadF64(value.data), p);
        break;
      default:
        break;
    }
  }
  return WriteDecodedValue(column, cell.n, cell.complex, cell.bytes, text, p, pageEnd);
}

// A cell of a kOpKept column: its text copied from the column's kept texts
// when its bytes were met lately, else decoded and kept. A column whose
// values seldom repeat rests from the look-up for a while.
[[gnu::always_inline]] inline char* RowTextSink::WriteKeptValue(size_t c, const ColumnDescriptor& column,
                                                                const ColumnBytes& cell, const TextConverter& text,
                                                                char* p, const uint8_t* pageEnd) {
  KeptUse& use = uses_[c];
  CachedText* entry = nullptr;
  uint64_t key = 0;
  if (use.rest > 0) {
    --use.rest;
  } else if (cell.bytes.size == size_t(column.length)) {
    // The value's bytes (1 to 8 of them, the column's length) as the key.
    if (cell.bytes.data + 8 <= pageEnd) {
      std::memcpy(&key, cell.bytes.data, 8);
      if (cell.bytes.size < 8) key &= (uint64_t(1) << (8 * cell.bytes.size)) - 1;
    } else {
      std::memcpy(&key, cell.bytes.data, cell.bytes.size);
    }
    if (++use.looks == kKeptWindow) {
      if (use.hits < kKeptWindow / 4) use.rest = kKeptRest;
      use.looks = 0;
      use.hits = 0;
    }
    entry = &cache_[c * kCacheEntries + ((key * 0x9E3779B97F4A7C15ull) >> 60)];
    if (entry->size != 0 && entry->key == key) {
      ++use.hits;
      std::memcpy(p, entry->text, sizeof entry->text);
      return p + entry->size;
    }
  }
  char* const end = WriteFixedForm(column, cell, text, p, pageEnd);
  const size_t size = size_t(end - p);
  if (entry != nullptr && size >= 1 && size <= sizeof entry->text) {
    entry->key = key;
    entry->size = uint8_t(size);
    std::memcpy(entry->text, p, sizeof entry->text);
  }
  return end;
}

void RowTextSink::WriteRecord(ByteView page, const RecordLayout& layout, const ColumnDescriptors& columns,
                              const ColumnPlan* plans, const TextConverter& text) {
  if (full()) {
    ++dropped_;
    return;
  }
  if (plainFor_ != columns.data() || plain_.size() != columns.size()) SettlePlainColumns(columns);
  const size_t count = columns.size();
  const bool csv = format_ == RowFormat::kCsv;
  const char separator = csv ? ',' : '\t';
  const uint8_t(&special)[4] = csv ? kCsvBytes : kTsvBytes;
  const utf16_to_utf8::UnitMarks& specialUnits = csv ? kCsvUnits : kTsvUnits;
  const uint8_t* const pageEnd = page.data + page.size;
  // Most records hold every fixed column and no NULL among them: their
  // fixed columns are then taken without a check each, and the room for
  // all of them (fixedRoom_) is made with the row's, so that only the other
  // cells make room for themselves (keeping the fixed room after them).
  const bool plainRecord = HoldsReachPlainly(page, layout, reach_);
  const bool endsInPage = EndOffsetsInPage(page, layout);
  // The row is written in place and counts only once it is complete
  // (Advance); the room kept for each cell keeps the cells already written.
  char* begin = output_.Reserve(kRowRoom > fixedRoom_ ? kRowRoom : fixedRoom_);
  char* p = begin;
  // Held in locals: the row's bytes are written through a char pointer,
  // which may alias any member, so members would be read again per cell.
  const CellPlan* const cellPlans = cells_.data();
  const uint8_t* const record = page.data + layout.start;
  const size_t fixedRoom = fixedRoom_;
  // Each cell is followed by the separator (also when it ends early), the
  // last one's turned into the row's newline.
  for (size_t c = 0; c < count; ++c, *p++ = separator) {
    const CellPlan& plan = cellPlans[c];
    ColumnBytes cell;
    if (plainRecord && plan.fixed) {
      cell.kind = ColumnBytes::kStored;
      cell.bytes = ByteView{record + plan.offset, plan.size};
    } else {
      cell = endsInPage && plans[c].kind == ColumnPlan::kVariable ? LocateVariablePlanInPage(page, layout, plans[c])
                                                                  : LocatePlannedColumn(page, layout, plans[c]);
      const size_t room = ColumnValueRoom(cell.bytes.size) + 2 + fixedRoom;
      if (size_t(output_.limit() - p) < room) p = output_.Extend(begin, p, room);
      if (cell.kind == ColumnBytes::kNull) {
        // csv: the empty unquoted field; tsv: the text of an absent value.
        if (!csv) {
          std::memcpy(p, kAbsentValueText.data(), kAbsentValueText.size());
          p += kAbsentValueText.size();
        }
        continue;
      }
      if (cell.kind == ColumnBytes::kEmpty) {
        if (csv) {
          p[0] = '"';
          p[1] = '"';
          p += 2;
        }
        continue;
      }
    }
    char* const start = p;
    const ByteView value = cell.bytes;
    // Whether the text may hold a byte to quote or escape; the UTF-16
    // converter tells it of the units it converts.
    bool mayHold = false;
    bool written = false;
    switch (plan.op) {
      // Digits need neither quotes nor a look.
      case kOpInt32:
        p = WriteSignedDigits32(LoadI32(value.data), p);
        continue;
      case kOpInt16:
        p = WriteSignedDigits32(LoadI16(value.data), p);
        continue;
      case kOpInt8:
        p = WriteUnsignedDigits32(value.data[0], p);
        continue;
      case kOpInt64:
        p = WriteSignedDigits(LoadI64(value.data), p);
        continue;
      case kOpKept:
        p = WriteKeptValue(c, columns[c], cell, text, start, pageEnd);
        written = true;
        break;
      case kOpForm:
        p = WriteFixedForm(columns[c], cell, text, start, pageEnd);
        written = true;
        break;
      case kOpUtf16Stored:
        if (cell.complex == 0 && value.data != nullptr && value.data < pageEnd) {
          // As the decoder writes it: the n stored bytes, up to a U+0000.
          const ByteView units{value.data, cell.n <= 0                  ? 0
                                           : size_t(cell.n) < value.size ? size_t(cell.n)
                                                                         : value.size};
          p = WriteUtf16Cell(units, pageEnd, specialUnits, p, mayHold);
          written = true;
        }
        break;
      case kOpUtf16Fixed:
        if (value.data != nullptr && value.data < pageEnd && plan.length >= 0 &&
            value.size >= size_t(plan.length)) {
          const ByteView units{value.data, size_t(plan.length)};
          p = WriteUtf16Cell(units, pageEnd, specialUnits, p, mayHold);
          written = true;
        }
        break;
      default:
        break;
    }
    if (!written) {
      p = WriteColumnValue(columns[c], cell.n, cell.complex, value, text, start, pageEnd);
      mayHold = !plan.plain && HoldsAnyOf(start, p, special);
    }
    if (csv) {
      if (p == start) {
        p[0] = '"';
        p[1] = '"';
        p += 2;
        continue;
      }
      if (IsAbsentText(start, p)) {
        p = start;
        continue;
      }
    }
    if (mayHold) p = RewriteField(start, p);
  }
  if (count > 0) --p;
  *p++ = '\n';
  output_.Advance(p);
  ++rows_;
  output_.Commit();
}

void RowTextSink::AddWritten(std::string_view lines, int64_t rows) {
  output_.Append(lines);
  rows_ += rows;
  output_.Commit();
}

void RowTextSink::StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) { ++catalogRows_; }

void RowTextSink::AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) {
  if (full()) {
    ++dropped_;
    return;
  }
  if (plainFor_ != columns.data() || plain_.size() != columns.size()) SettlePlainColumns(columns);
  const size_t count = values.size();
  size_t room = 1 + kShortCopy;
  for (const std::string& v : values) room += FieldRoom(v) + 1;
  char* p = output_.Reserve(room);
  if (format_ == RowFormat::kCsv) {
    for (size_t c = 0; c < count; ++c) {
      if (c > 0) *p++ = ',';
      const std::string& v = values[c];
      if (c < plain_.size() && plain_[c] && !v.empty()) {
        if (v != kAbsentValueText) p = CopyText(v, p);
      } else if (v.empty() || v == kAbsentValueText) {
        p = CsvValue(v, p);
      } else if (char* end = CopyShortPlain(v, kCsvBytes, p)) {
        p = end;
      } else {
        p = CsvText(v, p);
      }
    }
  } else {
    for (size_t c = 0; c < count; ++c) {
      if (c > 0) *p++ = '\t';
      const std::string& v = values[c];
      if (c < plain_.size() && plain_[c]) {
        p = CopyText(v, p);
      } else if (char* end = CopyShortPlain(v, kTsvBytes, p)) {
        p = end;
      } else {
        p = TsvValue(v, p);
      }
    }
  }
  *p++ = '\n';
  output_.Advance(p);
  ++rows_;
  output_.Commit();
}

}  // namespace kelvaro
