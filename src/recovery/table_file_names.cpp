/*
 * Turns table names into file names for a dump. SafeFileStem replaces bytes that file systems
 * reject, caps the length and guards both ends of the name. UniqueFileNames adds the extension,
 * plus a ~n counter where needed, so names stay distinct even on a file system that ignores A-Z
 * case.
 */
#include "recovery/table_file_names.h"

#include <set>

namespace kelvaro {

namespace {

constexpr size_t kMaxStem = 200;

bool Unsafe(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

std::string SafeFileStem(std::string_view tableName) {
  std::string stem;
  stem.reserve(tableName.size() + 2);
  // Works byte by byte, so UTF-8 sequences pass unchanged; "a/b:c" becomes "a_b_c".
  for (char c : tableName) stem += Unsafe(static_cast<unsigned char>(c)) ? '_' : c;
  if (stem.size() > kMaxStem) {
    size_t cut = kMaxStem;
    // Not inside a UTF-8 sequence: back to the byte that starts a character.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  if (stem.empty() || stem.front() == '.') stem.insert(stem.begin(), '_');
  // Runs after the insert above, so stem is never empty here; "x." becomes "x._" and "." becomes
  // "_._".
  if (stem.back() == '.' || stem.back() == ' ') stem += '_';
  return stem;
}

std::vector<std::string> UniqueFileNames(const std::vector<std::string>& tableNames, std::string_view extension) {
  std::vector<std::string> names;
  names.reserve(tableNames.size());
  std::set<std::string> taken;
  for (const std::string& table : tableNames) {
    const std::string stem = SafeFileStem(table);
    std::string name = stem + std::string(extension);
    // The set holds case-folded names, so "Orders" and "orders" with ".csv" give "Orders.csv" and
    // "orders~2.csv".
    for (int n = 2; !taken.insert(FoldCase(name)).second; ++n) {
      name = stem + "~" + std::to_string(n) + std::string(extension);
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace kelvaro
