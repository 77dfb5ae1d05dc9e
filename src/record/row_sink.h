#pragma once
// RowSink: the two receivers of a finished row of a page parse.
//
// The page parser hands each decoded record to exactly one of them, in slot
// order: rows of the version's catalog system tables go to StoreCatalogRow
// while the catalog mode is on, every other row to AppendGridRow. `values`
// holds one text per column descriptor, in descriptor order ("<NULL>" for a
// NULL or absent column); it is reused for the next record, so a receiver
// that keeps a row must copy it. A column whose stored value itself reads
// "<NULL>" (a text holding those six characters) is named to
// NoteStoredNullText before the row is handed on, so a receiver that shows
// NULLs apart can tell the two; most receivers ignore it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/column_descriptor.h"

namespace kelvaro {

using RowValues = std::vector<std::string>;

// Thrown by a StoreCatalogRow that refuses a damaged catalog row (a key value
// that is NULL or does not parse); the page parser drops the record and
// reports it (DamageReason::kCatalogKeyMissing) with its page and slot.
class CatalogRowRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) = 0;
  virtual void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) = 0;
  virtual void NoteStoredNullText(size_t column) { (void)column; }
};

}  // namespace kelvaro
