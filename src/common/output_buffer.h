#pragma once
// OutputBuffer: buffered output on a file descriptor, with room handed out
// for writers that put their bytes in place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kelvaro {

// A write buffer on a file descriptor. Bytes collect in one block and are
// written once the block holds `capacity` bytes or more (Commit), or on
// Flush. Short writes and EINTR are retried; after a failed write (a closed
// pipe, a full disk) everything further is dropped and failed() is true. The
// destructor flushes. The descriptor is not closed. Not thread-safe.
// With kInMemory as the descriptor nothing is ever written: the block grows
// to hold every byte (pending()) until Clear.
class OutputBuffer {
 public:
  static constexpr int kInMemory = -1;
  explicit OutputBuffer(int fd, size_t capacity = size_t(1) << 20);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Room for `n` more bytes: write up to n bytes at the returned pointer,
  // then hand the end of what was written to Advance.
  char* Reserve(size_t n) {
    if (size_ - used_ < n) Grow(n);
    return data_.get() + used_;
  }
  void Advance(char* end) { used_ = size_t(end - data_.get()); }
  // While writing at `p`, somewhere in the room of the last Reserve: room
  // for `n` more bytes from p, keeping what was written since that Reserve.
  // Returns where p is now (the bytes may have moved) and sets `begin`, the
  // start of those bytes, to their new place.
  char* Extend(char*& begin, char* p, size_t n) {
    if (size_t(data_.get() + size_ - p) >= n) return p;
    const size_t kept = size_t(p - begin);
    Grow(kept + n, kept);
    begin = data_.get() + used_;
    return begin + kept;
  }
  // The end of the room handed out.
  const char* limit() const { return data_.get() + size_; }
  void Append(std::string_view bytes);
  // Writes the collected bytes once they reach the capacity.
  void Commit() {
    if (used_ >= capacity_) Flush();
  }
  bool Flush();
  // Drops the bytes collected (the in-memory block after it was handed on).
  void Clear() { used_ = 0; }
  // The bytes collected and not yet written.
  std::string_view pending() const { return {data_.get(), used_}; }
  bool failed() const { return failed_; }
  int64_t bytesWritten() const { return written_; }

 private:
  // write(2) of `size` bytes, retried until all are written or one fails.
  void WriteAll(const char* p, size_t size);
  // Room for n bytes after the collected ones, of which the first `kept`
  // (written, not yet advanced over) are kept.
  void Grow(size_t n, size_t kept = 0);

  int fd_;
  size_t capacity_;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;  // allocated bytes
  size_t used_ = 0;  // collected bytes
  bool failed_ = false;
  int64_t written_ = 0;
};

}  // namespace kelvaro
