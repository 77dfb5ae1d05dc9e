/*
 * Runs each handed-over read on a worker thread. Start stores the request and sets pending_; Run
 * copies it, reads without holding the lock, then sets got_ and done_; Wait blocks until done_ is
 * set. All of these fields are guarded by mutex_ and signalled through the one condition variable.
 */
#include "storage/block_read_ahead.h"

namespace kelvaro {

BlockReadAhead::BlockReadAhead() : thread_([this] { Run(); }) {}

BlockReadAhead::~BlockReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BlockReadAhead::Start(const DataFile& file, int64_t offset, uint8_t* buffer, size_t length) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = &file;
    offset_ = offset;
    buffer_ = buffer;
    length_ = length;
    got_ = 0;
    done_ = false;
    pending_ = true;
  }
  changed_.notify_all();
}

size_t BlockReadAhead::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  // Clearing done_ makes the next Wait block until the next read finishes.
  done_ = false;
  return got_;
}

void BlockReadAhead::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stop_; });
    // stop_ is tested before pending_, so a read started but not yet taken is abandoned on
    // destruction.
    if (stop_) return;
    pending_ = false;
    const DataFile* file = file_;
    const int64_t offset = offset_;
    uint8_t* buffer = buffer_;
    const size_t length = length_;
    // The mutex is not held across the file read.
    lock.unlock();
    const size_t got = file->ReadAt(offset, buffer, length);
    lock.lock();
    got_ = got;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace kelvaro
