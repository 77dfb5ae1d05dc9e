/*
 * Reads the header fields of a log block from its first bytes, maps the flag byte to the parity it
 * carries, and judges a block against its VLF. The length test runs first, then the place test,
 * then the sequence test, and the first failure is returned.
 */
#include "logview/log_block_header.h"

#include "common/bytes.h"

namespace kelvaro {

LogBlockHeader ReadLogBlockHeader(const uint8_t* bytes) {
  LogBlockHeader block;
  block.flag = bytes[0];
  block.length = LoadU16(bytes + 6);
  block.sequence = LoadI32(bytes + 12);
  block.place = LoadU32(bytes + 16);
  return block;
}

uint8_t LogBlockParity(uint8_t flag) {
  switch (flag) {
    case 0x50:
    case 0x58:
      return 0x40;
    case 0x90:
    case 0x98:
      return 0x80;
    default:
      return 0;
  }
}

LogBlockFault CheckLogBlockHeader(const LogBlockHeader& block, uint64_t position, const BlockVlf& vlf) {
  // The test position > vlf.end comes before vlf.end - position, so that unsigned subtraction
  // cannot wrap.
  if (!IsLogBlockLength(block.length) || block.length > kMaxLogBlockBytes || position > vlf.end ||
      vlf.end - position < block.length) {
    return LogBlockFault::kLength;
  }
  // Place 3 means the block lies 3 * 512 = 1536 bytes after the VLF's start.
  if (position < vlf.start || uint64_t(block.place) * uint64_t(kLogBlockStep) != position - vlf.start) {
    return LogBlockFault::kPlace;
  }
  if (LogBlockParity(block.flag) == vlf.parity) {
    if (block.sequence != vlf.sequence) return LogBlockFault::kSequence;
  } else if (block.sequence <= 0 || block.sequence >= vlf.sequence) {
    return LogBlockFault::kSequence;
  }
  return LogBlockFault::kNone;
}

}  // namespace kelvaro
