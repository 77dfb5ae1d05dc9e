#include "common/output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvaro {

OutputBuffer::OutputBuffer(int fd, size_t capacity)
    : fd_(fd), capacity_(capacity == 0 ? 1 : capacity), data_(new char[capacity_ + 64 * 1024]),
      size_(capacity_ + 64 * 1024) {}

OutputBuffer::~OutputBuffer() { Flush(); }

void OutputBuffer::Grow(size_t n, size_t kept) {
  if (used_ > 0 && fd_ != kInMemory) {
    char* const unfinished = data_.get() + used_;
    Flush();
    std::memmove(data_.get(), unfinished, kept);
  }
  if (size_ - used_ >= n) return;
  // One row larger than the whole block: a block that holds it. In memory:
  // twice the block, so that growing costs a copy per doubling.
  size_t size = used_ + n;
  if (fd_ == kInMemory && size < 2 * size_) size = 2 * size_;
  std::unique_ptr<char[]> bigger(new char[size]);
  std::memcpy(bigger.get(), data_.get(), used_ + kept);
  data_ = std::move(bigger);
  size_ = size;
}

void OutputBuffer::Append(std::string_view bytes) {
  if (fd_ != kInMemory && bytes.size() >= capacity_) {
    // A block of its own (the rows of a run of pages): written from where it
    // lies, after what was collected before it, instead of copied first.
    Flush();
    WriteAll(bytes.data(), bytes.size());
    return;
  }
  char* p = Reserve(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  Advance(p + bytes.size());
}

bool OutputBuffer::Flush() {
  if (fd_ == kInMemory) return true;
  WriteAll(data_.get(), used_);
  used_ = 0;
  return !failed_;
}

void OutputBuffer::WriteAll(const char* p, size_t size) {
  size_t left = failed_ ? 0 : size;
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    p += n;
    left -= size_t(n);
    written_ += n;
  }
}

}  // namespace kelvaro
