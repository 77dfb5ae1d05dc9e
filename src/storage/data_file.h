#pragma once
// DataFile: one data file (.mdf/.ndf) open for reading only, shared with
// other readers.
//
// Open() opens the file read-only and takes a shared, non-blocking advisory
// lock on it (flock LOCK_SH | LOCK_NB): any number of readers (this process,
// other runs of the command line, the window) read one file at once, while a
// program that holds the exclusive lock (a writer) keeps them out, and a
// writer asking for it is kept out while they read. Nothing here ever writes
// to the file. The object owns the descriptor: moving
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

  // Opens `path` read-only with a shared lock. On failure the object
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
