#pragma once
// SearchDeletedLobRecord: the LOB record of a deleted row, found in the free
// space of its page when its slot no longer points at it.
//
// A deleted row's LOB records may linger on their page after the slot array
// stopped naming them. The search takes the slot's entry when it still
// names a record of this value (a valid slot, entry in [96, slot array), a
// LOB record with the id that fits before the slot array); otherwise (a slot
// emptied, or reused for another record) it
// lists the records the slot array still holds, and tests every position of
// the free space between them (from 96 to the slot array) that leaves at
// least G bytes before the next record or the slot array, against the
// variant's rule:
//
//   variant   G    rule at position p
//   root      84   bytes 8, 0; length exactly 84; bytes 4-7 the id; byte 12 not 3
//   fragment  14   bytes 8, 0; 14 < length < 8100; bytes 4-7 the id
//
// (the root variant looks for the 84-byte root record a text pointer names;
// the fragment variant for the records under a link and for the data record
// of a row-overflow pointer). A position already taken by this fetch
// (VisitedLobRecords: the page's own page id, header bytes 32-35, and the
// offset) is passed over. The first candidate is the record to use and is
// added to the visited set; every candidate is counted and traced
// ("lobid" + id + "pageid" + page id + "offset" + offset). A record listed
// that overlaps or nests in an earlier one never moves the search backwards.

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "storage/page.h"

namespace kelvaro {

class TraceLog;

// The (page id, record offset) pairs one fetch has taken from free space.
// Emptied at the start of every fetch.
using VisitedLobRecords = std::set<std::pair<int32_t, int32_t>>;

enum class LobSearchVariant : uint8_t { kRoot, kFragment };

struct LobSearchResult {
  int count = 0;       // candidates found (1 when the slot still names a record)
  int32_t offset = 0;  // the record to use, when count > 0
};

LobSearchResult SearchDeletedLobRecord(const PageBuffer& page, const std::array<uint8_t, 4>& id, uint16_t slot,
                                       LobSearchVariant variant, VisitedLobRecords& visited, TraceLog* trace);

}  // namespace kelvaro
