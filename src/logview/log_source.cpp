/*
 * Provides the log scan's two byte sources: memory copied with memcpy, and a read-only regular
 * file read with pread, which keeps no shared file position.
 */
#include "logview/log_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace kelvaro {

size_t LogBytes::ReadAt(int64_t offset, uint8_t* buffer, size_t length) const {
  if (offset < 0 || uint64_t(offset) >= size_) return 0;
  // Clamps to the bytes left, so size 100, offset 90 and length 64 copies 10 bytes.
  const size_t count = std::min(length, size_ - size_t(offset));
  std::memcpy(buffer, data_ + offset, count);
  return count;
}

LogFile::~LogFile() { Close(); }

bool LogFile::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Refuses anything but a regular file, closing the descriptor so that a failed Open leaves the
  // object closed.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = int64_t(info.st_size);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

void LogFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

size_t LogFile::ReadAt(int64_t offset, uint8_t* buffer, size_t length) const {
  if (fd_ < 0 || offset < 0) return 0;
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd_, buffer + done, length - done, off_t(offset + int64_t(done)));
    // Retries after a signal; any other error or end of file returns the count read so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

}  // namespace kelvaro
