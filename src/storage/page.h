#pragma once
// A data-file page: 8192 bytes; page n of a file starts at byte n * 8192.

#include <array>
#include <cstdint>

namespace kelvaro {

constexpr int kPageSize = 8192;
using PageBuffer = std::array<uint8_t, kPageSize>;

}  // namespace kelvaro
