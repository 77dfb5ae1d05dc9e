/*
 * Turns raw system-table values into the fields the schema readers use: names trimmed at both
 * ends, values found through column positions resolved once per table, and identity numbers
 * decoded from their little-endian bytes.
 */
#include "schema/schema_fields.h"

#include <algorithm>

namespace kelvaro {

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && uint8_t(text[begin]) <= ' ') ++begin;
  while (end > begin && uint8_t(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

RowReader::RowReader(const SystemTableRows& table, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) positions_.push_back(table.Column(name));
  // Positions are looked up once here, so Text and Int only index into each row.
  complete_ = table.read && std::all_of(positions_.begin(), positions_.end(),
                                        [](const std::optional<size_t>& p) { return p.has_value(); });
}

std::string_view RowReader::Text(const RowValues& row, size_t field) const {
  if (field >= positions_.size()) return {};
  const auto& p = positions_[field];
  if (!p || *p >= row.size()) return {};
  return row[*p];
}

std::optional<IdentityNumbers> DecodeIdentityValue(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  // The value is three numbers of one width plus a flag byte, so the width comes from the size: 13
  // bytes give width 4, and 4*3+1 = 13 passes. The seed is read at offset width and the increment
  // at 2*width, skipping the last value at offset 0.
  const size_t width = (bytes.size() - 1) / 3;
  if (bytes.size() != width * 3 + 1 || (width != 1 && width != 2 && width != 4 && width != 8)) return std::nullopt;
  auto number = [&](size_t at) {
    uint64_t u = 0;
    for (size_t i = 0; i < width; ++i) u |= uint64_t(bytes[at + i]) << (8 * i);
    if (width == 1) return std::to_string(u);  // tinyint has no sign
    // Sign-extends a 2- or 4-byte number: width 2 with u = 0xFFFE has bit 15 set, so the upper
    // bits are filled and int64 gives -2.
    if (width < 8 && (u >> (8 * width - 1)) & 1) u |= ~uint64_t(0) << (8 * width);
    return std::to_string(int64_t(u));
  };
  return IdentityNumbers{number(width), number(2 * width)};
}

}  // namespace kelvaro
