#pragma once
// VlfHeader: the fields of one virtual log file (VLF) header, and the checks
// that a header must pass before its VLF is listed.
//
// The header is the first 512 bytes of its VLF (layout in
// docs/formats/transaction-log.md). Every header of every real log read so
// far (SQL Server 2000 to 2016) passes all of CheckVlfHeader; a header that
// fails one is damaged, or is no header at all.

#include <array>
#include <cstdint>
#include <string>

namespace kelvaro {

constexpr int64_t kVlfHeaderBytes = 512;
constexpr uint8_t kVlfHeaderMark = 0xAB;
// VLFs are laid out in whole 8192-byte pages: the header's page, then the
// log blocks.
constexpr int64_t kVlfPage = 8192;
constexpr uint8_t kParityFirst = 0x40;   // odd uses
constexpr uint8_t kParitySecond = 0x80;  // even uses

struct VlfHeader {
  uint8_t mark = 0;       // byte 0: 0xAB
  uint8_t parity = 0;     // byte 1: 0x40 or 0x80 in use, 0 never used
  int32_t sequence = 0;   // bytes 4-7: sequence number of its current use, 0 never used
  uint32_t uses = 0;      // bytes 12-15: how often the VLF was put to use
  uint64_t size = 0;      // bytes 16-23: length of the VLF in bytes, header included
  uint64_t start = 0;     // bytes 24-31: file offset of the VLF (where the header lies)
};

VlfHeader ReadVlfHeader(const std::array<uint8_t, kVlfHeaderBytes>& bytes);

// Why a header does not hold; kNone when it does.
enum class VlfHeaderFault {
  kNone,
  kNoMark,         // byte 0 is not 0xAB
  kNotAtStart,     // start is not the offset the header was read at
  kSizeNotPages,   // size is not a whole number of pages, or has no page for blocks
  kPastEnd,        // start + size reaches past the end of the file
  kParity,         // parity other than 0, 0x40 and 0x80
  kUseState,       // parity, uses and sequence disagree (a used VLF with sequence 0, ...)
};

// The checks of a header read at `offset` in a file of `fileSize` bytes, in
// the order of VlfHeaderFault: the first that fails.
VlfHeaderFault CheckVlfHeader(const VlfHeader& header, int64_t offset, int64_t fileSize);

// True when the bytes at `offset` are meant as a VLF header even though they
// may fail a check: they carry the mark with a plausible size and parity, or
// their start names `offset`. Tells a damaged header from a place where no
// header lies.
bool LooksLikeVlfHeader(const VlfHeader& header, int64_t offset);

// The words for a fault, with the values that fail ("start 0 is not where the
// header lies (offset 262144)").
std::string VlfHeaderFaultText(VlfHeaderFault fault, const VlfHeader& header, int64_t offset);

}  // namespace kelvaro
