#pragma once
// Whole files as bytes, for tests that damage copies of real data files:
// read a file, change bytes at offsets, write the copy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro::testing {

// The bytes of `path` (empty when it cannot be read).
std::vector<char> ReadAll(const std::string& path);
// Writes `bytes` as `path`, replacing what was there.
void WriteAll(const std::string& path, const std::vector<char>& bytes);
// The little-endian 16-bit value at `at`, and its replacement.
uint16_t U16At(const std::vector<char>& bytes, size_t at);
void PutU16(std::vector<char>& bytes, size_t at, uint16_t value);

}  // namespace kelvaro::testing
