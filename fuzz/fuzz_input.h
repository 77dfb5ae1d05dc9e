#pragma once
// InputReader: the fields of a fuzzer input, read front to back. Past the
// end every byte reads as 0 and every text as empty, so any input is a
// complete set of fields.
//
// A text is a length byte and that many bytes; a length byte of 250 or more
// makes a huge text instead: the next byte gives a piece length (1 to 32),
// that piece is read and repeated to (length byte - 249) * 2 KiB bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaro::fuzz {

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::string Text() {
    const uint8_t length = Byte();
    if (length < 250) return Bytes(length);
    const std::string piece = Bytes(size_t(Byte() % 32) + 1);
    std::string text;
    if (piece.empty()) return text;
    const size_t want = size_t(length - 249) * 2 * 1024;
    text.reserve(want + piece.size());
    while (text.size() < want) text += piece;
    return text;
  }

  size_t left() const { return size_ - at_; }

 private:
  std::string Bytes(size_t n) {
    if (n > size_ - at_) n = size_ - at_;
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace kelvaro::fuzz
