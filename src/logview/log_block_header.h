#pragma once
// LogBlockHeader: the fields of a log block's header that the block search
// reads, and the checks a block must pass before it is listed.
//
// A block starts with its flag byte (0x50, 0x58 for parity 0x40; 0x90, 0x98
// for parity 0x80); bytes 6-7 hold its length, bytes 12-15 the sequence
// number of the VLF use that wrote it, bytes 16-19 its place in its VLF in
// 512-byte units. Every block of every real log read so far passes all of
// CheckLogBlockHeader (layout in docs/formats/transaction-log.md).

#include <cstddef>
#include <cstdint>

namespace kelvaro {

constexpr int64_t kLogBlockStep = 512;
constexpr uint32_t kMaxLogBlockBytes = 61440;  // 60 KiB, the longest block a server writes
constexpr size_t kLogBlockHeaderRead = 25;     // the flag byte and block bytes 1 to 24

struct LogBlockHeader {
  uint8_t flag = 0;
  uint16_t length = 0;    // bytes 6 (low) and 7 (high)
  int32_t sequence = 0;   // bytes 12-15
  uint32_t place = 0;     // bytes 16-19: (position - VLF start) / 512
};

// Reads the header from kLogBlockHeaderRead bytes.
LogBlockHeader ReadLogBlockHeader(const uint8_t* bytes);

// The parity a block's flag byte carries; 0 when it is no block flag.
uint8_t LogBlockParity(uint8_t flag);

// A length the block search can step by: non-zero and a multiple of 512.
inline bool IsLogBlockLength(uint32_t length) { return length != 0 && length % uint32_t(kLogBlockStep) == 0; }

// The VLF a block is checked against.
struct BlockVlf {
  uint64_t start = 0;
  uint64_t end = 0;  // start + size
  uint8_t parity = 0;
  int32_t sequence = 0;
};

enum class LogBlockFault {
  kNone,
  kLength,    // not a block length, longer than 60 KiB, or running past its VLF
  kPlace,     // bytes 16-19 do not name the block's place in its VLF
  kSequence,  // a current block not of its VLF's sequence, or a stale one not of an earlier one
};

// The checks of the block whose flag byte lies at `position`, in the order of
// LogBlockFault: the first that fails. A block is current when its parity is
// its VLF's; a stale one was left by an earlier use of the VLF.
LogBlockFault CheckLogBlockHeader(const LogBlockHeader& block, uint64_t position, const BlockVlf& vlf);

}  // namespace kelvaro
