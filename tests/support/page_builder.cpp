/*
 * Builds page images byte by byte. EncodeRecord serializes a RecordSpec, and PageBuilder lays
 * records upward from offset 96 and slot entries downward from the page end. Finish stamps the
 * header fields and free-space values from that state. page() and DirectoryEntry() both call
 * Finish first, so the header is rewritten from the spec on every read. The free helpers produce
 * little-endian field contents to put into records.
 */
#include "support/page_builder.h"

#include <algorithm>
#include <stdexcept>

namespace kelvaro::testing {

namespace {

void PutU16(Bytes& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

Bytes EncodeRecord(const RecordSpec& record) {
  Bytes out;
  out.push_back(record.statusA);
  out.push_back(record.statusB);
  PutU16(out, record.fixedEnd.value_or(uint16_t(4 + record.fixed.size())));
  out.insert(out.end(), record.fixed.begin(), record.fixed.end());
  PutU16(out, record.columnCount);
  const size_t bitmapBytes = (size_t(record.columnCount) + 7) / 8;
  for (size_t i = 0; i < bitmapBytes; ++i) out.push_back(i < record.nullBitmap.size() ? record.nullBitmap[i] : 0);

  // Example: four fixed bytes, three columns and the variables "ab" and "cde" put the count at
  // offset 11, so the data starts at 13 + 4 = 17 and the stored ends are 19 and 22.
  if (!record.variables.empty() || record.writeVariableCount || record.variableCount) {
    const size_t count = record.variables.size();
    PutU16(out, record.variableCount.value_or(uint16_t(count)));
    // End offsets count from the record start, so they depend on where the
    // data begins: right after the 2-byte entries.
    size_t end = out.size() + 2 * count;
    for (const VariableColumn& column : record.variables) {
      end += column.bytes.size();
      // Bit 15 carries the complex flag, so an end offset must fit in 15 bits.
      if (end > 0x7FFF) throw std::invalid_argument("variable data too long for an end offset");
      PutU16(out, uint16_t(end | (column.complex ? 0x8000 : 0)));
    }
    for (const VariableColumn& column : record.variables) out.insert(out.end(), column.bytes.begin(), column.bytes.end());
  }
  return out;
}

PageBuilder::PageBuilder(const PageHeaderSpec& header) : header_(header) {}

uint16_t PageBuilder::AddLooseBytes(const Bytes& bytes) {
  // Keep the slot array (and one spare entry) clear of the records.
  const size_t limit = size_t(kPageSize) - 2 * size_t(slots_ + 1);
  if (freeOffset_ + bytes.size() > limit) throw std::length_error("page full");
  const uint16_t at = freeOffset_;
  std::copy(bytes.begin(), bytes.end(), page_.begin() + at);
  freeOffset_ = uint16_t(freeOffset_ + bytes.size());
  return at;
}

uint16_t PageBuilder::AddRawRecord(const Bytes& bytes) {
  const uint16_t at = AddLooseBytes(bytes);
  AddSlot(at);
  return at;
}

uint16_t PageBuilder::AddRecord(const RecordSpec& record) { return AddRawRecord(EncodeRecord(record)); }

void PageBuilder::AddSlot(uint16_t offset) {
  // Caps the slot count at what fits between the 96-byte header and the page end.
  if (slots_ >= (kPageSize - 96) / 2) throw std::length_error("slot array full");
  ++slots_;
  SetSlot(slots_ - 1, offset);
}

// Slot k sits at kPageSize - 2 - 2k, so the array grows downward; an index that falls outside the
// page is caught by PokeU8's bounds check.
void PageBuilder::SetSlot(int k, uint16_t offset) { PokeU16(kPageSize - 2 - 2 * k, offset); }

void PageBuilder::PokeU8(int offset, uint8_t value) {
  // Every poke goes through this check, so wider writes are checked byte by byte in little-endian
  // order.
  if (offset < 0 || offset >= kPageSize) throw std::out_of_range("poke outside the page");
  page_[size_t(offset)] = value;
}

void PageBuilder::PokeU16(int offset, uint16_t value) {
  PokeU8(offset, uint8_t(value));
  PokeU8(offset + 1, uint8_t(value >> 8));
}

void PageBuilder::PokeU32(int offset, uint32_t value) {
  PokeU16(offset, uint16_t(value));
  PokeU16(offset + 2, uint16_t(value >> 16));
}

void PageBuilder::PokeBytes(int offset, const Bytes& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) PokeU8(offset + int(i), bytes[i]);
}

// The override changes only the reported count; the slot entries and the free-space figure still
// use the slots actually added.
uint16_t PageBuilder::slotCount() const { return header_.slotCount.value_or(uint16_t(slots_)); }

void PageBuilder::Finish() {
  // Runs on every page() and DirectoryEntry() call, so pokes into bytes 0-7 and 22-37 are
  // overwritten by the spec values; other header bytes keep what was poked.
  page_[0] = header_.headerVersion;
  page_[1] = header_.type;
  page_[2] = header_.typeFlags;
  page_[3] = header_.level;
  PokeU16(4, header_.flagBits);
  PokeU16(6, header_.indexId);
  PokeU16(22, slotCount());
  PokeU32(24, uint32_t(header_.objectId));
  // Clamped at zero when loose bytes and slots together exceed the page.
  const int freeCount = kPageSize - freeOffset_ - 2 * slots_;
  PokeU16(28, uint16_t(freeCount < 0 ? 0 : freeCount));
  PokeU16(30, freeOffset_);
  PokeU32(32, uint32_t(header_.pageId));
  PokeU16(36, uint16_t(header_.fileId));
}

const PageBuffer& PageBuilder::page() {
  Finish();
  return page_;
}

PageDirectoryEntry PageBuilder::DirectoryEntry() {
  Finish();
  PageDirectoryEntry entry;
  entry.headerVersion = header_.headerVersion;
  entry.pageType = header_.type;
  entry.objectId = header_.objectId;
  entry.pageid = header_.pageId;
  entry.fileId = header_.fileId;
  entry.slotcn = slotCount();
  entry.indexId = header_.indexId;
  entry.typeFlags = header_.typeFlags;
  return entry;
}

Bytes U8Bytes(uint8_t v) { return {v}; }
Bytes I16Bytes(int16_t v) { return {uint8_t(v), uint8_t(uint16_t(v) >> 8)}; }
Bytes I32Bytes(int32_t v) {
  const uint32_t u = uint32_t(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
Bytes I64Bytes(int64_t v) {
  // Writes the low 32 bits first, then the high 32, giving eight little-endian bytes.
  Bytes out = I32Bytes(int32_t(uint64_t(v)));
  Bytes high = I32Bytes(int32_t(uint64_t(v) >> 32));
  out.insert(out.end(), high.begin(), high.end());
  return out;
}
Bytes Utf16Bytes(std::string_view ascii) {
  Bytes out;
  for (char c : ascii) {
    out.push_back(uint8_t(c));
    out.push_back(0);
  }
  return out;
}
Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace kelvaro::testing
