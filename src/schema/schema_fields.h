#pragma once
// Helpers shared by the schema readers of every version: the fields of a
// system table read whole (by column name), trimmed names, and the identity
// value layout that SQL Server 2000's syscolumns.autoval and the later
// syscolpars.idtval have in common.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/system_table_rows.h"

namespace kelvaro {

// `text` without the bytes up to and including space at both ends.
std::string Trim(std::string_view text);

// Column values of one system table by name: Text gives "" for a column the
// table lacks or a row too short; Int gives nullopt for those and for
// "<NULL>" or anything not a whole number. complete() is false when the
// table was not read or lacks one of the names.
class RowReader {
 public:
  RowReader(const SystemTableRows& table, std::initializer_list<std::string_view> names);
  bool complete() const { return complete_; }
  std::string_view Text(const RowValues& row, size_t field) const;
  std::optional<int64_t> Int(const RowValues& row, size_t field) const { return IntegerValue(Text(row, field)); }

 private:
  std::vector<std::optional<size_t>> positions_;
  bool complete_ = false;
};

// The seed and increment of an identity column as decimal texts.
struct IdentityNumbers {
  std::string seed;
  std::string increment;
};

// An identity value: the last value, the seed and the increment, each as
// wide as the column's integer (1, 2, 4 or 8 bytes, little-endian; 1 byte
// has no sign), then one byte of flags. nullopt for any other size (a
// decimal identity, a cut or damaged value).
std::optional<IdentityNumbers> DecodeIdentityValue(const std::vector<uint8_t>& bytes);

}  // namespace kelvaro
