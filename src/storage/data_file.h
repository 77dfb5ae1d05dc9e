#pragma once
// DataFile: one data file (.mdf/.ndf) open for reading only, with no sharing.
//
// Open() opens the file read-only and takes an exclusive, non-blocking
// advisory lock on it (flock LOCK_EX | LOCK_NB), so a second mount of the same
// file, by this process or another, fails while this one holds it. Nothing
// here ever writes to the file. The object owns the descriptor: moving
// transfers it, destruction or Close() releases lock and descriptor.
// ReadAt() is a positional read (pread) at a 64-bit offset that retries short
// reads and interrupted calls; it returns the bytes actually read, which is
// fewer than asked at the end of the file or on a read error.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaro {

class DataFile {
 public:
  DataFile() = default;
  ~DataFile();
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Opens `path` read-only and locks it exclusively. On failure the object
  // stays closed and false is returned.
  bool Open(const std::string& path);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Size in bytes at the time of Open().
  int64_t SizeBytes() const { return size_; }
  // Reads up to `length` bytes at `offset`; returns the count read (0 when
  // closed, the offset is negative, or nothing could be read).
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) const;
  // Tells the system the file will be read from start to end.
  void AdviseSequential() const;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  std::string path_;
};

}  // namespace kelvaro
