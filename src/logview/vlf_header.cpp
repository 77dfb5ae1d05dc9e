/*
 * Decodes the fixed fields of a 512-byte VLF header and judges them. CheckVlfHeader runs its
 * checks in a fixed order and reports only the first fault. LooksLikeVlfHeader takes a looser
 * view, to tell a damaged header from a place where no header lies. VlfHeaderFaultText turns a
 * fault into words that carry the failing values.
 */
#include "logview/vlf_header.h"

#include "common/bytes.h"

namespace kelvaro {

VlfHeader ReadVlfHeader(const std::array<uint8_t, kVlfHeaderBytes>& bytes) {
  VlfHeader header;
  header.mark = bytes[0];
  header.parity = bytes[1];
  // Bytes 2-3 and 8-11 are skipped.
  header.sequence = LoadI32(bytes.data() + 4);
  header.uses = LoadU32(bytes.data() + 12);
  header.size = LoadU64(bytes.data() + 16);
  header.start = LoadU64(bytes.data() + 24);
  return header;
}

namespace {

// Needs at least two pages, the header's page and one for log blocks: 16384 passes, while 8192 and
// 12288 fail.
bool SizeIsPages(uint64_t size) { return size % uint64_t(kVlfPage) == 0 && size >= 2 * uint64_t(kVlfPage); }

bool KnownParity(uint8_t parity) { return parity == 0 || parity == kParityFirst || parity == kParitySecond; }

// Never used: parity, uses and sequence all 0. In use: the parity flips with
// every use, starting at 0x40, so odd counts carry 0x40; each use took a
// sequence number of its own, so the count never passes the sequence.
bool UseStateAgrees(const VlfHeader& h) {
  if (h.parity == 0) return h.uses == 0 && h.sequence == 0;
  // Parity 0x40 with uses 3 and sequence 5 agrees, while uses 6 with sequence 5 fails.
  if (h.sequence <= 0 || h.uses == 0 || h.uses > uint32_t(h.sequence)) return false;
  return (h.uses % 2 == 1) == (h.parity == kParityFirst);
}

}  // namespace

VlfHeaderFault CheckVlfHeader(const VlfHeader& header, int64_t offset, int64_t fileSize) {
  if (header.mark != kVlfHeaderMark) return VlfHeaderFault::kNoMark;
  if (offset < 0 || header.start != uint64_t(offset)) return VlfHeaderFault::kNotAtStart;
  if (!SizeIsPages(header.size)) return VlfHeaderFault::kSizeNotPages;
  // Compares size with the room left after start instead of adding, so start + size cannot wrap:
  // start 8192 and size 16384 pass in a file of 24576 bytes.
  if (fileSize < 0 || header.start > uint64_t(fileSize) || header.size > uint64_t(fileSize) - header.start) {
    return VlfHeaderFault::kPastEnd;
  }
  if (!KnownParity(header.parity)) return VlfHeaderFault::kParity;
  if (!UseStateAgrees(header)) return VlfHeaderFault::kUseState;
  return VlfHeaderFault::kNone;
}

bool LooksLikeVlfHeader(const VlfHeader& header, int64_t offset) {
  // A start that names the offset counts as an intended header even with no mark or a bad size.
  if (offset >= 0 && header.start == uint64_t(offset)) return true;
  return header.mark == kVlfHeaderMark && SizeIsPages(header.size) && KnownParity(header.parity);
}

std::string VlfHeaderFaultText(VlfHeaderFault fault, const VlfHeader& header, int64_t offset) {
  switch (fault) {
    case VlfHeaderFault::kNone:
      return {};
    case VlfHeaderFault::kNoMark:
      return "byte 0 is " + std::to_string(header.mark) + ", not the header mark 171";
    case VlfHeaderFault::kNotAtStart:
      return "start " + std::to_string(header.start) + " is not where the header lies (" + std::to_string(offset) +
             ")";
    case VlfHeaderFault::kSizeNotPages:
      return "size " + std::to_string(header.size) + " is not a whole number of 8192-byte pages of at least 2";
    case VlfHeaderFault::kPastEnd:
      return "size " + std::to_string(header.size) + " reaches past the end of the file";
    case VlfHeaderFault::kParity:
      return "parity " + std::to_string(header.parity) + " is none of 0, 64 and 128";
    case VlfHeaderFault::kUseState:
      return "parity " + std::to_string(header.parity) + ", use count " + std::to_string(header.uses) +
             " and sequence " + std::to_string(header.sequence) + " disagree";
  }
  // Reached only for a value outside the enum.
  return {};
}

}  // namespace kelvaro
