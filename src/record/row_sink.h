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

#include "common/bytes.h"
#include "record/column_descriptor.h"
#include "record/record.h"

namespace kelvaro {

using RowValues = std::vector<std::string>;

// Thrown by a StoreCatalogRow that refuses a damaged catalog row (a key value
// that is NULL or does not parse); the page parser drops the record and
// reports it (DamageReason::kCatalogKeyMissing) with its page and slot.
class CatalogRowRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TextConverter;

// A receiver of grid rows that takes each record as it lies on the page and
// writes its row itself, without the texts of RowValues in between (the csv
// and tsv output). WriteRecord gets a record the parser has taken apart
// (ReadRecordLayout said kOk), the column descriptors and their plans
// (PlanColumn, one per descriptor) and the converter of the parsing thread;
// it counts as one row handed on. A fault it raises drops the record as a
// fault of AppendGridRow would; it must then leave nothing of the row behind.
class RecordRowWriter {
 public:
  virtual ~RecordRowWriter() = default;
  virtual void WriteRecord(ByteView page, const RecordLayout& layout, const ColumnDescriptors& columns,
                           const ColumnPlan* plans, const TextConverter& text) = 0;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) = 0;
  virtual void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) = 0;
  virtual void NoteStoredNullText(size_t column) { (void)column; }
  // The writer that takes this receiver's grid rows record by record when
  // the page is parsed with `text`, or null (the default): rows then come
  // as texts to AppendGridRow.
  virtual RecordRowWriter* DirectRowWriter(const TextConverter& text) {
    (void)text;
    return nullptr;
  }
};

}  // namespace kelvaro
