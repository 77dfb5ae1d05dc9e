#pragma once
// PageBuilder: data pages made byte by byte for tests of the page readers.
//
// A builder starts from a zeroed 8192-byte page with a 96-byte header, lays
// records one after the other from offset 96 and adds a slot entry for each
// (slot k at 8190 - 2k). Records are described by RecordSpec and encoded by
// EncodeRecord in the on-disk layout of docs/formats/record.md; the overrides
// of RecordSpec and the raw pokes of PageBuilder make malformed pages. The
// header fields are written where the page directory reads them
// (docs/formats/page-header.md), and DirectoryEntry() returns the entry a
// mount would record for the page.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/page.h"
#include "storage/page_directory.h"

namespace kelvaro::testing {

using Bytes = std::vector<uint8_t>;

struct PageHeaderSpec {
  uint8_t headerVersion = 1;
  uint8_t type = 1;  // 1 data page
  uint8_t typeFlags = 0;
  uint8_t level = 0;
  uint16_t flagBits = 0;
  uint16_t indexId = 0;
  int32_t objectId = 0;
  int32_t pageId = 0;
  int16_t fileId = 1;
  // When set, written as the slot count instead of the number of slots added.
  std::optional<uint16_t> slotCount;
};

// One variable-length column: its bytes and the complex flag (bit 7 of the
// high byte of its end offset).
struct VariableColumn {
  Bytes bytes;
  bool complex = false;
};

// One record: status byte A, status byte B, the fixed part after the 4-byte
// header (so M = 4 + fixed.size()), the column count N, the null bitmap
// (ceil(N / 8) bytes; shorter input is padded with zeros) and the variable
// columns. The variable-column count and end-offset array are written when
// the record has variable columns or `writeVariableCount` is set.
struct RecordSpec {
  uint8_t statusA = 0x30;
  uint8_t statusB = 0;
  Bytes fixed;
  uint16_t columnCount = 0;
  Bytes nullBitmap;
  std::vector<VariableColumn> variables;
  bool writeVariableCount = false;
  // Overrides for malformed records.
  std::optional<uint16_t> fixedEnd;       // M as stored
  std::optional<uint16_t> variableCount;  // V as stored (the array keeps its real size)
};

// The bytes of one record as stored.
Bytes EncodeRecord(const RecordSpec& record);

class PageBuilder {
 public:
  explicit PageBuilder(const PageHeaderSpec& header = {});

  // Lays the record at the next free offset and adds a slot pointing at it;
  // returns the record's offset.
  uint16_t AddRecord(const RecordSpec& record);
  // The same for bytes given as they are.
  uint16_t AddRawRecord(const Bytes& bytes);
  // Lays bytes at the next free offset without a slot (free-space leftovers).
  uint16_t AddLooseBytes(const Bytes& bytes);
  // Adds a slot entry holding `offset` as it is.
  void AddSlot(uint16_t offset);
  // Overwrites slot entry k.
  void SetSlot(int k, uint16_t offset);

  void PokeU8(int offset, uint8_t value);
  void PokeU16(int offset, uint16_t value);
  void PokeU32(int offset, uint32_t value);
  void PokeBytes(int offset, const Bytes& bytes);

  // Offset where the next record would go.
  uint16_t freeOffset() const { return freeOffset_; }
  uint16_t slotCount() const;
  // The finished page (header slot count and free pointers up to date).
  const PageBuffer& page();
  // The entry a mount would write for this page.
  PageDirectoryEntry DirectoryEntry();

 private:
  void Finish();

  PageHeaderSpec header_;
  PageBuffer page_{};
  uint16_t freeOffset_ = 96;
  int slots_ = 0;
};

// Little-endian encodings for record contents.
Bytes U8Bytes(uint8_t v);
Bytes I16Bytes(int16_t v);
Bytes I32Bytes(int32_t v);
Bytes I64Bytes(int64_t v);
// UTF-16LE of an ASCII text (nvarchar/nchar contents).
Bytes Utf16Bytes(std::string_view ascii);
// The bytes of an 8-bit text.
Bytes TextBytes(std::string_view text);
// Concatenation.
Bytes Join(std::initializer_list<Bytes> parts);

}  // namespace kelvaro::testing
