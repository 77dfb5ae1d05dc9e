#pragma once
// The slot count of a catalog page whose header count was damaged, taken
// back from the slot array itself.
//
// The slot array grows from offset 8190 towards the records, two bytes per
// slot; every entry of an intact page points at a record that starts after
// the 96-byte header and before the free space (offset at 30), ends before
// the array begins and shares no byte with the record of any other slot.
// SlotCountFromSlotArray walks the entries from slot 0 while they keep to
// these rules and stops at the first that does not (a zero entry, an offset
// into the header or the free space, a record reaching the array, a record
// overlapping one already counted, an index or text record). A record whose
// fixed part is shorter than its 4-byte header is counted but claims no
// bytes (catalog-2000 has a slot pointing into another record's fixed part).
// The walk works whether or not the records leave holes between them, and
// stops at leftover entries past the real count that point at a record again.
//
// RecoveredSlotCount keeps the header's count unless it cannot be right: 0,
// or an array so long that it would cover records the walk found. A count
// too high by a few entries (they read as freed slots or as the same records
// again) or an entry damaged inside the array is left to the parser's
// per-slot checks, so that one bad entry does not hide the slots after it.
//
// Nothing here reads outside `page`; a view that is not a whole page gives 0.

#include <cstdint>

#include "common/bytes.h"

namespace kelvaro {

// Entries in a row, from slot 0, that point at plausible records.
uint16_t SlotCountFromSlotArray(ByteView page);

// The count to parse a catalog page with: `headerCount` when plausible,
// otherwise SlotCountFromSlotArray.
uint16_t RecoveredSlotCount(ByteView page, uint16_t headerCount);

}  // namespace kelvaro
