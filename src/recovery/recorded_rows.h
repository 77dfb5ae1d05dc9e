#pragma once
// RecordedRows: a row receiver that keeps what it is given, in order, to
// hand it to the real receiver later, on another thread: the rows a worker
// parsed from one run of pages, replayed on the calling thread in page
// order (the export in runs, the deleted-row search in runs).
//
// It keeps grid rows, catalog rows (with their object id), stored-null
// notes, and marks of the caller's own (a number: a page start, the place a
// row was found) between them. Replay hands every one on in the order it
// came: rows through the receiver's StoreCatalogRow / AppendGridRow with the
// columns given to Replay (the columns the rows were parsed with), notes
// through NoteStoredNullText, marks to `onMark`. Afterwards it is empty and
// its memory stays for the next run.
//
// A receiver that throws while a row is handed on: with `onFault` given, the
// row is dropped, onFault is called inside the catch (so it may look at the
// exception) and the replay goes on; without it the exception leaves Replay
// (what was kept stays until clear).
//
// Cost: the texts of all cells go into one block; a row costs one event and
// one length per cell, and its replay one string assignment per cell into a
// row whose strings keep their memory.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "record/row_sink.h"
#include "recovery/table_read_runs.h"

namespace kelvaro {

class RecordedRows final : public RowSink {
 public:
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;
  void NoteStoredNullText(size_t column) override;
  void Mark(uint32_t tag);

  void Replay(RowSink& receiver, const ColumnDescriptors& columns, const std::function<void(uint32_t)>& onMark,
              const std::function<void()>& onFault = {});
  void clear();
  // Rows kept (grid and catalog).
  int64_t rows() const { return rows_; }

 private:
  enum class Kind : uint8_t { kGrid, kCatalog, kNullNote, kMark };
  struct Event {
    Kind kind;
    uint32_t value;    // cells of a row, the column of a note, the tag of a mark
    int32_t objectId;  // of a catalog row
  };
  void Keep(Kind kind, int32_t objectId, const RowValues& values);

  std::vector<Event> events_;
  std::string cells_;              // the texts of every cell, one after another
  std::vector<uint32_t> lengths_;  // the length of each cell
  RowValues row_;                  // the row being replayed
  int64_t rows_ = 0;
};

// The rows of one run of a read in runs (ReadTableRowsInRuns) kept as they
// came and handed to `target` on Deliver: for receivers that are no text
// output (the data export), the rows reach them as on one thread.
class RecordedRunRows final : public RunRows {
 public:
  RecordedRunRows(RowSink& target, const ColumnDescriptors& columns) : target_(target), columns_(columns) {}
  RowSink& sink() override { return rows_; }
  void Deliver() override { rows_.Replay(target_, columns_, {}); }

 private:
  RecordedRows rows_;
  RowSink& target_;
  const ColumnDescriptors& columns_;
};

}  // namespace kelvaro
