/*
 * Recovers deleted rows of one table from a data page in two passes. Parse walks the slot array,
 * records the byte extent of each record of kinds 0, 1 and 6, and hands on the ghost records; in
 * kCollectHeaders mode it only adds each such record's first four bytes to a RecordHeaderList.
 * FreeSpacePass then scans the gaps between those extents for positions whose bytes pass the
 * mode's tests (a signature status and fixed length fitting the table's shape, or a header in that
 * list), lays each out strictly and hands it on. HandOn decodes every column into the reused
 * values_ and routes the row to the sink, turning decode exceptions into dropped rows and damage
 * notes. The kRestricted and kEasy scans read the list that kCollectHeaders calls filled.
 */
#include "record/deleted_record_parser.h"

#include <algorithm>
#include <exception>

#include "record/value_decoder.h"
#include "storage/page.h"

namespace kelvaro {

namespace {

// Cell text for a column whose null bit is set; a stored value of no bytes becomes the empty text
// instead.
constexpr std::string_view kNullText = "<NULL>";
// Size of the page header: a slot offset below it is rejected, and the free-space scan begins
// here.
constexpr uint32_t kHeaderEnd = 96;
// The last offset a slot entry may hold: a record needs its status byte and
// one more before the first slot entry of a one-slot page.
constexpr uint32_t kLastSlotOffset = 8188;
// Record kind of a ghost row; only this kind is handed on by the slot pass.
constexpr int kGhostDataKind = 6;
constexpr uint16_t kMostVariables = 255;

// Kinds 0, 1 and 6 are laid out and their bytes marked as occupied; a slot of any other kind is
// passed over without a note.
bool IsSlotPassKind(uint8_t status) {
  const int kind = RecordKind(status);
  return kind == 0 || kind == 1 || kind == kGhostDataKind;
}

// Start of the slot array of a page with `slotCount` slots (0 when the array
// would cover the whole page).
uint32_t SlotArrayStart(uint16_t slotCount) {
  // Each slot entry takes 2 bytes at the page's end: on a page of 8192 bytes with 3 slots the
  // array starts at 8186.
  const int64_t start = int64_t(kPageSize) - 2 * int64_t(slotCount);
  return start < 0 ? 0u : uint32_t(start);
}

// Kept cold and out of line so the per-record loops stay small; a null report keeps no notes.
[[gnu::noinline, gnu::cold]] void Note(DamageReport* damage, DamageReason reason, int32_t page, int32_t at,
                                       int32_t objectId) {
  if (damage != nullptr) damage->Add(reason, page, at, objectId);
}

// What a free-space start is tested against.
struct StartTest {
  const std::array<bool, 256>& signatureStatus;
  // Bounds on the fixed data length, read as the header's bytes 2 and 3 less 4.
  int64_t fixedLow;
  int64_t fixedHigh;
  const RecordHeaderList& headers;
};

// The first position from p to stop whose 4 bytes qualify under the mode,
// or stop + 1. One loop per mode keeps the per-byte work to the mode's own
// tests.
template <bool kSignature, bool kRestricted>
int64_t NextStart(const uint8_t* bytes, int64_t p, int64_t stop, const StartTest& test) {
  for (; p <= stop; ++p) {
    const uint8_t* b = bytes + p;
    if constexpr (kSignature) {
      // Example: bytes 30 00 0C 00 give 12 - 4 = 8, accepted when 0x30 is a signature status and 8
      // lies within [fixedLow, fixedHigh].
      if (b[1] == 0 && test.signatureStatus[b[0]]) {
        const int64_t fixed = int64_t(LoadU16(b + 2)) - 4;
        if (fixed >= test.fixedLow && fixed <= test.fixedHigh) return p;
      }
    }
    if constexpr (kRestricted) {
      if (test.headers.Matches(b)) return p;
    }
  }
  // Ends as stop + 1 when no position qualifies, or as p itself when p began past stop.
  return p;
}

using NextStartFn = int64_t (*)(const uint8_t*, int64_t, int64_t, const StartTest&);

// kEasy runs both tests and accepts a position passing either; kCollectHeaders gets the scan with
// no tests, which finds no candidate.
NextStartFn NextStartFor(DeletedScanMode mode) {
  switch (mode) {
    case DeletedScanMode::kRestricted:
      return &NextStart<false, true>;
    case DeletedScanMode::kSignature:
      return &NextStart<true, false>;
    case DeletedScanMode::kEasy:
      return &NextStart<true, true>;
    case DeletedScanMode::kCollectHeaders:
      break;
  }
  return &NextStart<false, false>;
}

}  // namespace

std::string_view DeletedRowPlaceText(DeletedRowPlace place) {
  switch (place) {
    case DeletedRowPlace::kGhost:
      return "ghost";
    case DeletedRowPlace::kFree:
      return "free";
    case DeletedRowPlace::kUnallocated:
      return "unallocated";
  }
  // An out-of-range value reads as "free".
  return "free";
}

void RecordHeaderList::Add(const Header& header) {
  // A header already present is ignored, so each distinct one is kept once.
  if (std::find(headers_.begin(), headers_.end(), header) != headers_.end()) return;
  headers_.push_back(header);
  // m is the fixed-end field (little-endian bytes 2 and 3); it sets bit m % 64 of word m / 64, so
  // 12 sets bit 12 of word 0.
  const uint32_t m = uint32_t(header[2]) | (uint32_t(header[3]) << 8);
  fixedEnds_[m >> 6] |= uint64_t(1) << (m & 63);
  statuses_[header[0]] = true;
  // These two statuses are marked on every add, whatever the added header's own status.
  statuses_[0x1C] = true;
  statuses_[0x3C] = true;
}

RowRoute ChooseDeletedRowRoute(SqlVersion sqlVersion, bool catalogMode, int32_t objectId) {
  // Under the 2005 layout, object 4's deleted rows never take the catalog route, whatever
  // catalogMode says.
  if (sqlVersion == SqlVersion::k2005 && objectId == 4) {
    return ChooseRowRoute(sqlVersion, false, objectId);
  }
  return ChooseRowRoute(sqlVersion, catalogMode, objectId);
}

DeletedRecordParser::DeletedRecordParser(const ColumnDescriptors& columns, const TableShape& shape,
                                         const TextConverter& text, RowRoute route, int32_t objectId,
                                         RowSink& sink, DamageReport* damage)
    : columns_(columns), shape_(shape), text_(text), route_(route), objectId_(objectId), sink_(sink),
      damage_(damage) {
  // Plans are built once here so each record only locates its columns.
  plans_.reserve(columns.size());
  for (const ColumnDescriptor& column : columns) plans_.push_back(PlanColumn(column));
  values_.resize(columns.size());
  static constexpr uint8_t kWithVariables[] = {0x30, 0x32, 0x3C, 0x70, 0x7C};
  static constexpr uint8_t kFixedOnly[] = {0x10, 0x12, 0x1C, 0x50, 0x5C};
  // Which status bytes count as signatures depends on whether the table has any variable-length
  // columns.
  for (uint8_t status : shape.VariableColumnCount > 0 ? kWithVariables : kFixedOnly) {
    signatureStatus_[status] = true;
  }
}

DeletedRecordParser::Layout DeletedRecordParser::LayOut(ByteView page, uint32_t start, uint32_t limit, bool strict,
                                                        RecordLayout& layout) const {
  // Cleared first, so fields a failing or variable-free layout never reaches are zero.
  layout = RecordLayout{};
  layout.start = start;
  const int64_t r = start;
  const int64_t end = limit;
  if (r + 4 > end) return Layout::kBounds;
  layout.status = page.data[r];
  layout.fixedEnd = LoadU16(page.data + r + 2);
  // fixedEnd counts from the record's start, and the column count lies there.
  const int64_t countAt = r + layout.fixedEnd;
  if (countAt + 2 > end) return Layout::kBounds;
  layout.columnCount = LoadU16(page.data + countAt);
  // Strict checks apply to free-space candidates, which have no slot to vouch for them: 1 to
  // columns + 6 columns.
  if (strict && (layout.columnCount == 0 || size_t(layout.columnCount) > columns_.size() + 6)) return Layout::kShape;
  // Example: start 96, fixedEnd 12 puts the count at 108; 5 columns need a 1-byte bitmap at 110,
  // the variable count sits at 111, offsets at 113, and 2 variable columns start their data at
  // 117.
  layout.bitmapBytes = (uint32_t(layout.columnCount) + 7) / 8;
  layout.bitmapAt = uint32_t(countAt + 2);
  // The bitmap ends inside the record whether or not it has variable columns.
  const int64_t bitmapEnd = int64_t(layout.bitmapAt) + layout.bitmapBytes;
  if (bitmapEnd > end) return Layout::kBounds;
  // The 2-byte variable count is skipped even when the record has none; variableStart then equals
  // endOffsetsAt.
  layout.endOffsetsAt = uint32_t(bitmapEnd + 2);
  layout.variableStart = layout.endOffsetsAt;
  if (!HasVariableColumns(layout.status)) return Layout::kOk;
  if (bitmapEnd + 2 > end) return Layout::kBounds;
  layout.variableCount = LoadU16(page.data + bitmapEnd);
  if (layout.variableCount > kMostVariables) return Layout::kTooManyVariables;
  if (strict && (layout.variableCount == 0 || layout.variableCount > shape_.VariableColumnCount + 1)) {
    return Layout::kShape;
  }
  layout.variableStart = layout.endOffsetsAt + 2u * layout.variableCount;
  if (int64_t(layout.variableStart) > end) return Layout::kBounds;
  return Layout::kOk;
}

uint32_t DeletedRecordParser::LastByte(ByteView page, const RecordLayout& layout, uint32_t limit) const {
  // Without variable columns the record ends with its null bitmap.
  uint32_t last = layout.bitmapAt + layout.bitmapBytes - 1;
  if (!HasVariableColumns(layout.status)) return last;
  last = std::max(last, layout.variableStart - 1);
  for (uint32_t i = 0; i < layout.variableCount; ++i) {
    // Low 15 bits are the end offset from the record's start; the top bit is the complex flag.
    const uint32_t end = layout.start + (LoadU16(page.data + layout.endOffsetsAt + 2 * i) & 0x7FFF);
    // An end past the limit belongs to no record of this page.
    if (end <= limit && end >= 1 && end - 1 > last) last = end - 1;
  }
  return last;
}

bool DeletedRecordParser::HandOn(ByteView cut, const RecordLayout& layout, const DeletedRowLocation& where,
                                 int32_t slot, DeletedPageStats& stats) {
  try {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const ColumnBytes located = LocatePlannedColumn(cut, layout, plans_[i]);
      std::string& cell = values_[i];
      switch (located.kind) {
        case ColumnBytes::kNull:
          cell.assign(kNullText);
          break;
        case ColumnBytes::kEmpty:
          cell.clear();
          break;
        case ColumnBytes::kStored:
          // The stored bytes and complex flag located by the plan go to the decoder, which writes
          // into the reused cell string.
          DecodeColumnValue(columns_[i], located.n, located.complex, located.bytes, text_, cell);
          break;
      }
    }
    // Called only after every column decoded, so a row that fails to decode reports no location.
    if (beforeRow) beforeRow(where);
    switch (route_) {
      case RowRoute::kCatalogStore:
        sink_.StoreCatalogRow(objectId_, columns_, values_);
        break;
      case RowRoute::kGrid:
        sink_.AppendGridRow(columns_, values_);
        break;
      case RowRoute::kNowhere:
        break;
    }
    return true;
  } catch (const CatalogRowRefused&) {
    ++stats.dropped;
    Note(damage_, DamageReason::kCatalogKeyMissing, where.page, slot, objectId_);
  } catch (const std::exception&) {
    ++stats.dropped;
    Note(damage_, DamageReason::kDecodeFault, where.page, slot, objectId_);
  }
  return false;
}

DeletedPageStats DeletedRecordParser::Parse(ByteView page, uint16_t slotCount, int32_t pageNumber,
                                            DeletedScanMode mode, RecordHeaderList& headers, bool unallocated) {
  DeletedPageStats stats;
  stats.slots = slotCount;
  extents_.clear();
  // A page of any other size yields only the slot count.
  if (page.size != size_t(kPageSize)) return stats;
  const uint32_t arrayStart = SlotArrayStart(slotCount);
  // Past 4096 slots an entry would lie before the page.
  const int32_t slots = std::min<int32_t>(slotCount, (kPageSize - 2) / 2 + 1);
  const bool collect = mode == DeletedScanMode::kCollectHeaders;
  // Column bytes are read only up to the slot array.
  const ByteView cut{page.data, arrayStart};

  for (int32_t slot = 0; slot < slots; ++slot) {
    // Slot n's entry lies at kPageSize - 2 - 2n: slot 0 holds the last two bytes.
    const uint32_t start = LoadU16(page.data + kPageSize - 2 - 2 * slot);
    if (start == 0) continue;  // a freed slot
    if (start < kHeaderEnd || start > kLastSlotOffset) {
      // Header collection skips bad slots without counting or noting them.
      if (!collect) {
        ++stats.rejected;
        Note(damage_, DamageReason::kUnusableSlot, pageNumber, slot, objectId_);
      }
      continue;
    }
    if (start + 4 > arrayStart) {
      if (!collect) {
        ++stats.rejected;
        Note(damage_, DamageReason::kBadRecordBounds, pageNumber, slot, objectId_);
      }
      continue;
    }
    const uint8_t status = page.data[start];
    if (!IsSlotPassKind(status)) continue;
    if (collect) {
      // Only the first four bytes are kept; no layout or decoding in this mode.
      headers.Add({page.data[start], page.data[start + 1], page.data[start + 2], page.data[start + 3]});
      continue;
    }
    RecordLayout layout;
    const Layout check = LayOut(page, start, arrayStart, false, layout);
    if (check != Layout::kOk) {
      ++stats.rejected;
      Note(damage_, check == Layout::kTooManyVariables ? DamageReason::kTooManyVariables
                                                       : DamageReason::kBadRecordBounds,
           pageNumber, slot, objectId_);
      continue;
    }
    // Live and ghost records alike get an extent, so the free-space pass skips their bytes.
    extents_.push_back(RecordExtent{start, LastByte(page, layout, arrayStart)});
    if (RecordKind(status) != kGhostDataKind) continue;
    const DeletedRowLocation where{pageNumber, start,
                                   unallocated ? DeletedRowPlace::kUnallocated : DeletedRowPlace::kGhost};
    if (HandOn(cut, layout, where, slot, stats)) ++stats.ghostRows;
  }
  // Runs after the slot loop because it needs every extent.
  if (!collect) FreeSpacePass(page, slotCount, pageNumber, mode, headers, unallocated, stats);
  return stats;
}

void DeletedRecordParser::FreeSpacePass(ByteView page, uint16_t slotCount, int32_t pageNumber, DeletedScanMode mode,
                                        const RecordHeaderList& headers, bool unallocated,
                                        DeletedPageStats& stats) {
  // Sorted because slot order need not match byte order.
  std::sort(extents_.begin(), extents_.end(),
            [](const RecordExtent& a, const RecordExtent& b) { return a.start < b.start; });
  const int64_t arrayStart = SlotArrayStart(slotCount);
  const int64_t minFixed = shape_.MinFixedLength;
  const StartTest test{signatureStatus_, shape_.MinFixedLength, shape_.FixedDataLength, headers};
  const NextStartFn nextStart = NextStartFor(mode);
  // Last start leaving room for the smallest fixed part and 7 more bytes before the slot array:
  // 8192 - 7 - 4 - 8 = 8173 for 2 slots and MinFixedLength 8.
  const int64_t lastStart = int64_t(kPageSize) - 7 - 2 * int64_t(slotCount) - minFixed;
  const size_t extentCount = extents_.size();
  const DeletedRowPlace place = unallocated ? DeletedRowPlace::kUnallocated : DeletedRowPlace::kFree;
  const uint8_t* bytes = page.data;

  int64_t p = kHeaderEnd;
  size_t k = 0;
  while (p <= lastStart) {
    int64_t limit = arrayStart;
    if (k < extentCount) {
      const int64_t next = extents_[k].start;
      // A gap too small for the smallest record: jump past the extent instead of scanning it.
      if (next - p < minFixed + 7) {
        // Extents may overlap or nest (a damaged slot): never move back.
        p = std::max<int64_t>(p, int64_t(extents_[k].last) + 1);
        ++k;
        continue;
      }
      limit = next;
    }
    // The candidates before the next known record (or the slot array) that
    // leave room for a fixed part and the column count ahead of it.
    const int64_t stop = std::min<int64_t>(lastStart, limit - minFixed - 7);
    // Each candidate, accepted or not, resumes the search at the next byte.
    for (; (p = nextStart(bytes, p, stop, test)) <= stop; ++p) {
      RecordLayout layout;
      // Strict layout, bounded by the next known record or the slot array.
      const Layout check = LayOut(page, uint32_t(p), uint32_t(limit), true, layout);
      if (check != Layout::kOk) {
        ++stats.rejected;
        Note(damage_, DamageReason::kFreeSpaceRecordRejected, pageNumber, int32_t(p), objectId_);
        continue;
      }
      const DeletedRowLocation where{pageNumber, uint32_t(p), place};
      // The view ends at the limit so a candidate's columns cannot run into the next known record.
      if (HandOn(ByteView{bytes, size_t(limit)}, layout, where, -1, stats)) ++stats.freeRows;
    }
    // Past the last candidate before the next known record: skip over it.
    if (p > lastStart) break;
    // The gap up to this extent is scanned; continue past its last byte.
    if (k < extentCount) {
      p = std::max<int64_t>(p, int64_t(extents_[k].last) + 1);
      ++k;
    } else {
      // No extent left: the gap just scanned ran to the slot array.
      break;
    }
  }
}

}  // namespace kelvaro
