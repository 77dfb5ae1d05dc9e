#pragma once
// BlockReadAhead: one read of a data file at a time, done on a thread of its
// own while the caller works on the block read before.
//
// The mount's directory pass reads a file in blocks and checks every page of
// a block (checksums, torn bits) before it reads the next; with the reads on
// this thread the next block is read while the current one is checked, so
// that the checks cost no time beside the read when both fit. The thread
// lives as long as the object (one per directory pass); Start hands it a
// read, Wait returns what that read gave (DataFile::ReadAt: the bytes read
// in full, fewer at the end of the file or on a read error). Only the read
// runs on the thread: everything done with the bytes, and every call of the
// Host, stays on the caller's thread.
//
// Contract: Start and Wait alternate, Start first; the buffer of a started
// read is neither read nor written by the caller until Wait returned. The
// file must stay open until then (DataFile::ReadAt is pread, safe beside
// other reads of the same file).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "storage/data_file.h"

namespace kelvaro {

class BlockReadAhead {
 public:
  BlockReadAhead();
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // Starts reading `length` bytes at `offset` of `file` into `buffer`.
  void Start(const DataFile& file, int64_t offset, uint8_t* buffer, size_t length);
  // Waits for the started read and returns the bytes it read.
  size_t Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  // The read handed over (guarded by mutex_).
  const DataFile* file_ = nullptr;
  int64_t offset_ = 0;
  uint8_t* buffer_ = nullptr;
  size_t length_ = 0;
  size_t got_ = 0;
  bool pending_ = false;  // a read waits for the thread
  bool done_ = false;     // the read is finished, got_ holds its result
  bool stop_ = false;
  std::thread thread_;  // last: started once the fields above exist
};

}  // namespace kelvaro
