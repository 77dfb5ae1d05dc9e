#pragma once
// Bounds-checked little-endian reads from untrusted bytes.
//
// Every multi-byte field of a data or log file is little-endian. ByteView is a
// non-owning view of a buffer (a page, a record, a value); its readers return
// false (or a fallback) instead of reading past the end, so code that takes a
// page apart never touches memory outside it.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvaro {

inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t LoadI16(const uint8_t* p) { return int16_t(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32(p)); }
inline uint64_t LoadU64(const uint8_t* p) { return uint64_t(LoadU32(p)) | (uint64_t(LoadU32(p + 4)) << 32); }
inline int64_t LoadI64(const uint8_t* p) { return int64_t(LoadU64(p)); }
// IEEE single and double values, stored little-endian.
inline float LoadF32(const uint8_t* p) {
  const uint32_t raw = LoadU32(p);
  float f;
  std::memcpy(&f, &raw, 4);
  return f;
}
inline double LoadF64(const uint8_t* p) {
  const uint64_t raw = LoadU64(p);
  double d;
  std::memcpy(&d, &raw, 8);
  return d;
}

// A view of `size` bytes at `data`. Reads at an offset succeed only when the
// whole field lies inside the view.
struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  bool Has(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && uint64_t(offset) <= size && uint64_t(length) <= size - uint64_t(offset);
  }
  bool U8(int64_t off, uint8_t& v) const { if (!Has(off, 1)) return false; v = data[off]; return true; }
  bool U16(int64_t off, uint16_t& v) const { if (!Has(off, 2)) return false; v = LoadU16(data + off); return true; }
  bool I16(int64_t off, int16_t& v) const { if (!Has(off, 2)) return false; v = LoadI16(data + off); return true; }
  bool U32(int64_t off, uint32_t& v) const { if (!Has(off, 4)) return false; v = LoadU32(data + off); return true; }
  bool I32(int64_t off, int32_t& v) const { if (!Has(off, 4)) return false; v = LoadI32(data + off); return true; }
  bool I64(int64_t off, int64_t& v) const { if (!Has(off, 8)) return false; v = LoadI64(data + off); return true; }
  ByteView Sub(int64_t off, int64_t length) const {
    if (!Has(off, length)) return {};
    return {data + off, size_t(length)};
  }
};

}  // namespace kelvaro
