#pragma once
// DecodeColumnValue: the stored bytes of one column of one record to the text
// the result grid shows and the exports write.
//
// The decoder knows nothing about pages: it looks only at the bytes it is
// given and at the column's descriptor. NULL columns never reach it (callers
// write "<NULL>"). `n` is the stored length of a variable-length value (0 for
// a fixed-length column, whose length is the descriptor's), `c` the complex
// flag of the variable column's end offset. `value` holds the bytes; reads
// never go past value.size. The result replaces `out`'s contents.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/column_descriptor.h"
#include "common/bytes.h"

namespace kelvaro {

class TextConverter;

// Begins the cell of a value kept off the row; the pointer bytes follow in hex.
inline constexpr std::string_view kLobMarker = "dbclick more:0x";

void DecodeColumnValue(const ColumnDescriptor& column, int32_t n, int32_t c, ByteView value,
                       const TextConverter& text, std::string& out);

}  // namespace kelvaro
