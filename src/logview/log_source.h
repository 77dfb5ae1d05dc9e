#pragma once
// LogSource: the bytes of a transaction log file, read by position.
//
// The scan reads a log only through this interface, so that it runs the same
// on a file (LogFile) and on bytes held in memory (LogBytes, for tests and
// the fuzz target). ReadAt returns the count of bytes actually read: fewer
// than asked at the end of the source, 0 past it or for a negative offset.
// Nothing here ever writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro {

class LogSource {
 public:
  virtual ~LogSource() = default;
  virtual int64_t SizeBytes() const = 0;
  virtual size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) const = 0;
};

// A log held in memory; the caller keeps the bytes alive.
class LogBytes final : public LogSource {
 public:
  LogBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit LogBytes(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
  int64_t SizeBytes() const override { return int64_t(size_); }
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// A log file opened read-only (no lock: the log is only looked at, and the
// data files' exclusive lock is theirs). Owns the descriptor.
class LogFile final : public LogSource {
 public:
  LogFile() = default;
  ~LogFile() override;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens `path` for reading; false (and closed) when it cannot be opened or
  // is not a regular file.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int64_t SizeBytes() const override { return size_; }
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) const override;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace kelvaro
