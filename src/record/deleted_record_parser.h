#pragma once
// DeletedRecordParser: the rows a data page still holds after they were
// deleted, in two places.
//
//  - Slot pass: every slot whose record kind is 0, 1 or 6. In the header
//    collection mode the first 4 bytes of each such record go to the
//    RecordHeaderList (distinct entries only) and nothing else happens. In
//    the search modes each record is laid out; its range (start, last byte)
//    goes to the page's RecordExtentList, and a record of kind 6 (a ghost:
//    deleted, still listed) is decoded and handed on.
//  - Free-space pass (search modes only): every byte position p between the
//    page header (96) and the slot array that no known record covers is
//    tested as a record start. Its 4 header bytes qualify by the mode:
//      restricted (3): equal in bytes 1..3 to an entry of RecordHeaderList,
//        byte 0 equal to that entry's byte 0 or 0x1C / 0x3C (a ghost's
//        status byte);
//      signature (2): byte 1 is 0, byte 0 is one of 0x10 0x12 0x1C 0x50 0x5C
//        (table without variable columns) or 0x30 0x32 0x3C 0x70 0x7C (with
//        them), and the fixed part M - 4 lies in MinFixedLength ..
//        FixedDataLength;
//      easy (4): either.
//    A qualifying start is laid out against its limit (the start of the
//    next known record, or the slot array) and taken when: M stays below the
//    limit, the column count N is 1 .. columns + 6, the null bitmap ends
//    within the limit, and, with variable columns, V is 1 .. variable
//    columns + 1 and the end-offset array ends within the limit. Positions
//    then move on by one byte, also after a record was taken.
//
// Bounds: a slot entry is used only when it lies in 96..8188 and before the
// slot array; every byte a record is read from lies between its start and
// its limit (the slot array for a slot record), so a column reaching past it
// reads "<NULL>" (fixed) or the empty text (variable); a record with more
// than 255 variable columns is skipped; a known record that overlaps or
// nests in another never moves the free-space position backwards.
//
// Columns decode exactly as the page parser decodes them (record.h,
// DecodeColumnValue), with the record's bytes cut at its limit.
//
// Damage: a slot record refused by its bounds (or more than 255 variable
// columns), a qualifying free-space start refused by the checks above, and
// a fault while a found row is decoded or handed on go to the DamageReport
// when given. Byte positions whose 4 bytes simply do not qualify are not
// damage: that is what free space looks like.
//
// Cost: the free-space pass tests every uncovered byte with a table lookup
// and at most a few comparisons; nothing is allocated per position.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/damage_report.h"
#include "record/column_descriptor.h"
#include "record/column_descriptors.h"
#include "record/page_parser.h"
#include "record/record.h"
#include "record/row_sink.h"

namespace kelvaro {

class TextConverter;

// How strictly the parser works: 1 collects headers only (first pass), 2..4
// search the free space.
enum class DeletedScanMode : int {
  kCollectHeaders = 1,
  kSignature = 2,
  kRestricted = 3,
  kEasy = 4,
};

// The distinct 4-byte record headers seen on a table's slot records: status
// byte A, status byte B, the fixed-data end M (2 bytes), as stored.
class RecordHeaderList {
 public:
  using Header = std::array<uint8_t, 4>;
  // Adds the header unless an equal one is there.
  void Add(const Header& header);
  void clear() {
    headers_.clear();
    fixedEnds_.fill(0);
    statuses_.fill(false);
  }
  bool empty() const { return headers_.empty(); }
  size_t size() const { return headers_.size(); }
  const std::vector<Header>& entries() const { return headers_; }
  // The restricted test on the 4 bytes at `b`. Most bytes of free space
  // fail on status byte A or the fixed-data end alone, each looked up once.
  bool Matches(const uint8_t* b) const {
    if (!statuses_[b[0]]) return false;
    const uint32_t m = uint32_t(b[2]) | (uint32_t(b[3]) << 8);
    if (((fixedEnds_[m >> 6] >> (m & 63)) & 1) == 0) return false;
    for (const Header& h : headers_) {
      if (h[1] == b[1] && h[2] == b[2] && h[3] == b[3] && (b[0] == h[0] || b[0] == 0x1C || b[0] == 0x3C)) {
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<Header> headers_;
  // One bit per fixed-data end (bytes 2-3) of some header.
  std::array<uint64_t, 1024> fixedEnds_{};
  // Status bytes A a match may start with: those of the headers, 0x1C, 0x3C.
  std::array<bool, 256> statuses_{};
};

// One record reached through the slot array: page offsets of its first and
// last byte.
struct RecordExtent {
  uint32_t start = 0;
  uint32_t last = 0;
};
using RecordExtentList = std::vector<RecordExtent>;

// Where a deleted row was found.
enum class DeletedRowPlace : uint8_t {
  kGhost,        // a slot record of kind 6
  kFree,         // free space between the records of an allocated page
  kUnallocated,  // any record of a page the allocation map marks free
};
// "ghost", "free", "unallocated".
std::string_view DeletedRowPlaceText(DeletedRowPlace place);

struct DeletedRowLocation {
  int32_t page = 0;     // global page number
  uint32_t offset = 0;  // byte offset of the record in the page
  DeletedRowPlace place = DeletedRowPlace::kGhost;
};

// What one page gave.
struct DeletedPageStats {
  int32_t slots = 0;
  int32_t ghostRows = 0;     // rows handed on from the slot pass
  int32_t freeRows = 0;      // rows handed on from the free-space pass
  int32_t rejected = 0;      // slot records and qualifying starts refused
  int32_t dropped = 0;       // rows lost to a fault while decoding or handing on
  int32_t rows() const { return ghostRows + freeRows; }
};

// The route of a found row: as the page parser routes, except that the
// 2005 object 4 goes to the grid.
RowRoute ChooseDeletedRowRoute(SqlVersion sqlVersion, bool catalogMode, int32_t objectId);

class DeletedRecordParser {
 public:
  // All references must outlive the parser. `objectId` is what the rows are
  // routed and reported by.
  DeletedRecordParser(const ColumnDescriptors& columns, const TableShape& shape, const TextConverter& text,
                      RowRoute route, int32_t objectId, RowSink& sink, DamageReport* damage = nullptr);

  // Called with the place of each row right before it is handed on.
  std::function<void(const DeletedRowLocation&)> beforeRow;

  // Parses one page in memory (8192 bytes) with `slotCount` slots.
  // `unallocated`: the allocation map marks the page free (every row found
  // on it is kUnallocated). In kCollectHeaders mode `headers` is filled and
  // nothing is handed on; in the search modes it is read.
  DeletedPageStats Parse(ByteView page, uint16_t slotCount, int32_t pageNumber, DeletedScanMode mode,
                         RecordHeaderList& headers, bool unallocated = false);

  // The extents of the last page parsed in a search mode, sorted by start.
  const RecordExtentList& extents() const { return extents_; }

 private:
  enum class Layout { kOk, kBounds, kTooManyVariables, kShape };
  // Lays out the record at `start` with every read below `limit`; `strict`
  // adds the free-space checks on N and V.
  Layout LayOut(ByteView page, uint32_t start, uint32_t limit, bool strict, RecordLayout& layout) const;
  uint32_t LastByte(ByteView page, const RecordLayout& layout, uint32_t limit) const;
  // Decodes and hands on one record; false when a fault dropped it.
  bool HandOn(ByteView cut, const RecordLayout& layout, const DeletedRowLocation& where, int32_t slot,
              DeletedPageStats& stats);
  void FreeSpacePass(ByteView page, uint16_t slotCount, int32_t pageNumber, DeletedScanMode mode,
                     const RecordHeaderList& headers, bool unallocated, DeletedPageStats& stats);

  const ColumnDescriptors& columns_;
  const TableShape& shape_;
  const TextConverter& text_;
  RowRoute route_;
  int32_t objectId_;
  RowSink& sink_;
  DamageReport* damage_;
  std::vector<ColumnPlan> plans_;
  RowValues values_;
  RecordExtentList extents_;
  // Status bytes the signature test accepts as byte 0.
  std::array<bool, 256> signatureStatus_{};
};

}  // namespace kelvaro
