/*
 * Rows are flattened into three stores: events in arrival order, one string holding every cell's
 * text back to back, and one length per cell. Replay walks the events with two cursors into the
 * text and the lengths, rebuilds each row in a reused vector and hands it on. Marks and notes take
 * no cells.
 */
#include "recovery/recorded_rows.h"

namespace kelvaro {

void RecordedRows::Keep(Kind kind, int32_t objectId, const RowValues& values) {
  events_.push_back(Event{kind, uint32_t(values.size()), objectId});
  for (const std::string& cell : values) {
    cells_ += cell;
    lengths_.push_back(uint32_t(cell.size()));
  }
  ++rows_;
}

void RecordedRows::StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) {
  (void)columns;
  Keep(Kind::kCatalog, objectId, values);
}

void RecordedRows::AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) {
  (void)columns;
  Keep(Kind::kGrid, 0, values);
}

// Notes and marks only add an event and are not counted in rows_.
void RecordedRows::NoteStoredNullText(size_t column) { events_.push_back(Event{Kind::kNullNote, uint32_t(column), 0}); }

void RecordedRows::Mark(uint32_t tag) { events_.push_back(Event{Kind::kMark, tag, 0}); }

void RecordedRows::Replay(RowSink& receiver, const ColumnDescriptors& columns,
                          const std::function<void(uint32_t)>& onMark, const std::function<void()>& onFault) {
  size_t at = 0;    // in cells_
  size_t cell = 0;  // in lengths_
  for (const Event& e : events_) {
    switch (e.kind) {
      case Kind::kMark:
        if (onMark) onMark(e.value);
        continue;
      case Kind::kNullNote:
        receiver.NoteStoredNullText(e.value);
        continue;
      case Kind::kGrid:
      case Kind::kCatalog:
        break;
    }
    // resize keeps the strings already in row_, so assign reuses their memory from row to row.
    row_.resize(e.value);
    for (uint32_t c = 0; c < e.value; ++c, ++cell) {
      row_[c].assign(cells_, at, lengths_[cell]);
      at += lengths_[cell];
    }
    if (!onFault) {
      if (e.kind == Kind::kGrid) {
        receiver.AppendGridRow(columns, row_);
      } else {
        receiver.StoreCatalogRow(e.objectId, columns, row_);
      }
      continue;
    }
    // Only std::exception is caught; anything else thrown leaves Replay even when onFault is
    // given.
    try {
      if (e.kind == Kind::kGrid) {
        receiver.AppendGridRow(columns, row_);
      } else {
        receiver.StoreCatalogRow(e.objectId, columns, row_);
      }
    } catch (const std::exception&) {
      onFault();
    }
  }
  clear();
}

void RecordedRows::clear() {
  events_.clear();
  cells_.clear();
  lengths_.clear();
  rows_ = 0;
}

}  // namespace kelvaro
