/*
 * Reads and writes whole files as byte vectors and reads or replaces 16-bit values at byte offsets
 * within them.
 */
#include "support/file_bytes.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace kelvaro::testing {

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

uint16_t U16At(const std::vector<char>& bytes, size_t at) {
  uint16_t v = 0;
  // There is no bounds check: at + 1 must lie inside bytes. memcpy lets the value sit at any
  // offset, aligned or not.
  std::memcpy(&v, &bytes[at], 2);
  return v;
}

void PutU16(std::vector<char>& bytes, size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }

}  // namespace kelvaro::testing
