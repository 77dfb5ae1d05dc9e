#pragma once
// DecodeColumnValue: the stored bytes of one column of one record to the text
// the result grid shows and the exports write.
//
// The decoder knows nothing about pages: it looks only at the bytes it is
// given and at the column's descriptor (xtype, xusertype, length, xscale,
// bitpos). NULL columns never reach it (callers write "<NULL>"). `n` is the
// stored length of a variable-length value (0 for a fixed-length column,
// whose length is the descriptor's), `c` the complex flag of the variable
// column's end offset: when set, the bytes are a pointer to a value kept off
// the row. 8-bit text is read in the code page of the column's collation
// (record/collation.h). `value` holds the bytes; reads never go past value.size. The
// result replaces `out`'s contents; a call allocates only when `out` must
// grow (so a cell string reused from row to row soon stops allocating) and
// keeps no state. The stored layout of every type and the number forms are
// described in docs/formats/values.md.
//
// Every call yields a text; the decoder raises nothing of its own for any
// input (only a failing allocation could). A value that
// cannot be decoded from what is given, because fewer bytes are given than
// the type needs or the descriptor describes a layout no server writes (a
// scale beyond the type's maximum, a bit position outside 0..7, a decimal
// magnitude wider than 128 bits), yields "<NULL>", the text of an absent
// value: no digits are ever made up from missing bytes. A variable-length
// value with n larger than value.size is decoded from the bytes present.
// The types of the table of column types (column_types.h) that are not
// decoded yet (xml, the CLR types but hierarchyid: ValueText kUndecoded)
// yield "0x" and their stored bytes, like a varbinary; type codes no type
// has yield the empty text (the record layout never hands such a column
// over).

#include <cstdint>
#include <string>
#include <string_view>

#include "record/column_descriptor.h"
#include "record/column_types.h"
#include "record/value_forms.h"
#include "common/bytes.h"

namespace kelvaro {

class TextConverter;

// Begins the cell of a value kept off the row; the pointer bytes follow in
// upper-case hexadecimal, two digits per byte, in stored order.
inline constexpr std::string_view LobMarker = "dbclick more:0x";
inline constexpr std::string_view kLobMarker = LobMarker;  // same text, older spelling

// The text of an absent value.
inline constexpr std::string_view kAbsentValueText = "<NULL>";

void DecodeColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                       const TextConverter& text, std::string& out);

// The decoder writing in place, for a writer that puts the texts of a whole
// row into one buffer: the same text as DecodeColumnValue, written at `p`,
// which has room for ColumnValueRoom(value.size) bytes; returns the end of
// the text. Only for a converter that converts without iconv
// (WritesColumnValuesDirectly); with any other the texts must go through
// DecodeColumnValue.
bool WritesColumnValuesDirectly(const TextConverter& text);
// The same for a row of `columns`: also every code page of their 8-bit text
// columns (record/collation.h) converts without iconv.
bool WritesColumnValuesDirectly(const TextConverter& text, const ColumnDescriptors& columns);
// Enough for every text of a value of `size` bytes, twice over (so a writer
// may quote or escape the text in place): 8-bit text takes at most 4 bytes
// per byte, the hexadecimal forms 2 per byte and a marker, every other form
// fewer than 128.
inline constexpr size_t ColumnValueRoom(size_t size) { return 8 * size + 128; }
// `readableEnd`, when given, is how far the bytes after the value may be
// read (the end of the page it lies in): a text's last bytes are then read
// in blocks like the rest.
char* WriteAnyColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                          const TextConverter& text, char* p, const uint8_t* readableEnd);
inline char* WriteColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                              const TextConverter& text, char* p, const uint8_t* readableEnd = nullptr) {
  // The integer types, the most common of all, without a call.
  if (value.data != nullptr) {
    switch (column.xtype) {
      case kTypeInt:
        if (value.size >= 4) return WriteSignedDigits32(LoadI32(value.data), p);
        break;
      case kTypeSmallInt:
        if (value.size >= 2) return WriteSignedDigits32(LoadI16(value.data), p);
        break;
      case kTypeTinyInt:
        if (value.size >= 1) return WriteUnsignedDigits32(value.data[0], p);
        break;
      case kTypeBigInt:
        if (value.size >= 8) return WriteSignedDigits(LoadI64(value.data), p);
        break;
      default:
        break;
    }
  }
  return WriteAnyColumnValue(column, n, c, value, text, p, readableEnd);
}

}  // namespace kelvaro
