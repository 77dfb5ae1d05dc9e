#pragma once
// Table rows as text on a byte stream: the csv and tsv forms that
// `kelvaro-cli rows` writes, and the buffered output they go through.
//
// csv (RFC 4180): fields separated by ",", each line ended by LF. A field is
// written as it stands unless it holds a comma, a double quote, CR or LF;
// then it is enclosed in double quotes with every double quote doubled. The
// text of an absent value ("<NULL>") is the empty unquoted field; a
// zero-length value is written "" so the two stay apart. Header fields (the
// column names) follow the same quoting, a name is never taken for a NULL.
//
// tsv: the grid's texts as they stand ("<NULL>" kept), separated by TAB, each
// line ended by LF. Inside a field a backslash, TAB, LF and CR are written
// "\\", "\t", "\n" and "\r" (the PostgreSQL COPY text convention), so one row
// is always one line.
//
// Cost: a field is scanned once; output collects in one large buffer that is
// handed to write(2) when full, never per field.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"
#include "record/row_sink.h"
#include "recovery/table_read_runs.h"

namespace kelvaro {

enum class RowFormat { kCsv, kTsv };

// "csv" or "tsv"; false for any other text (`format` is left as it was).
bool ParseRowFormat(std::string_view text, RowFormat& format);

// One field in the form, appended to `out` (no separator).
void AppendCsvField(std::string_view value, std::string& out);
void AppendCsvHeaderField(std::string_view name, std::string& out);
void AppendTsvField(std::string_view value, std::string& out);
// The same written at `p`, which has room for 2 * value.size() + 2 bytes;
// each returns the end of what it wrote.
char* WriteCsvField(std::string_view value, char* p);
char* WriteCsvHeaderField(std::string_view name, char* p);
char* WriteTsvField(std::string_view value, char* p);

// A write buffer on a file descriptor. Bytes collect in one block and are
// written once the block holds `capacity` bytes or more (Commit), or on
// Flush. Short writes and EINTR are retried; after a failed write (a closed
// pipe, a full disk) everything further is dropped and failed() is true. The
// destructor flushes. The descriptor is not closed. Not thread-safe.
// With kInMemory as the descriptor nothing is ever written: the block grows
// to hold every byte (pending()) until Clear.
class OutputBuffer {
 public:
  static constexpr int kInMemory = -1;
  explicit OutputBuffer(int fd, size_t capacity = size_t(1) << 20);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Room for `n` more bytes: write up to n bytes at the returned pointer,
  // then hand the end of what was written to Advance.
  char* Reserve(size_t n) {
    if (size_ - used_ < n) Grow(n);
    return data_.get() + used_;
  }
  void Advance(char* end) { used_ = size_t(end - data_.get()); }
  void Append(std::string_view bytes);
  // Writes the collected bytes once they reach the capacity.
  void Commit() {
    if (used_ >= capacity_) Flush();
  }
  bool Flush();
  // Drops the bytes collected (the in-memory block after it was handed on).
  void Clear() { used_ = 0; }
  // The bytes collected and not yet written.
  std::string_view pending() const { return {data_.get(), used_}; }
  bool failed() const { return failed_; }
  int64_t bytesWritten() const { return written_; }

 private:
  void Grow(size_t n);

  int fd_;
  size_t capacity_;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;  // allocated bytes
  size_t used_ = 0;  // collected bytes
  bool failed_ = false;
  int64_t written_ = 0;
};

// The rows of one table read, written straight to an OutputBuffer: no grid
// between the page parser and the output. WriteHeader writes the line of
// column names; AppendGridRow writes one line per row until `rowLimit` rows
// are written (a negative limit: no limit), rows after it are counted in
// droppedRows() but not written. Catalog rows (StoreCatalogRow) are never
// table data: they are counted, not written.
class RowTextSink final : public RowSink {
 public:
  RowTextSink(RowFormat format, OutputBuffer& output, int64_t rowLimit = -1)
      : format_(format), output_(output), rowLimit_(rowLimit) {}

  void WriteHeader(const ColumnDescriptors& columns);
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;

  // Rows already in this sink's form (the lines of `rows` rows, written by
  // another RowTextSink of the same format), appended as they are.
  void AddWritten(std::string_view lines, int64_t rows);

  int64_t rowsWritten() const { return rows_; }
  int64_t droppedRows() const { return dropped_; }
  int64_t catalogRows() const { return catalogRows_; }
  // True once the row limit is reached (never without a limit).
  bool full() const { return rowLimit_ >= 0 && rows_ >= rowLimit_; }

 private:
  // Per column: true when the decoder's texts of its type are made of
  // digits, letters, "-", ".", ":", "+", blanks and "<NULL>" only (numbers,
  // dates and times, hexadecimal forms), so a field needs no scan for bytes
  // to quote or escape. Recomputed when the columns change.
  void SettlePlainColumns(const ColumnDescriptors& columns);

  RowFormat format_;
  OutputBuffer& output_;
  std::vector<uint8_t> plain_;
  const ColumnDescriptor* plainFor_ = nullptr;
  int64_t rowLimit_;
  int64_t rows_ = 0;
  int64_t dropped_ = 0;
  int64_t catalogRows_ = 0;
};

// The rows of one run of pages of a read in runs (ReadTableRowsInRuns),
// collected in memory on a worker in the form of `target` and handed to it
// on Deliver.
class TextRunRows final : public RunRows {
 public:
  TextRunRows(RowFormat format, RowTextSink& target)
      : memory_(OutputBuffer::kInMemory, size_t(1) << 18), sink_(format, memory_), target_(target) {}
  RowSink& sink() override { return sink_; }
  void Deliver() override {
    target_.AddWritten(memory_.pending(), sink_.rowsWritten() - delivered_);
    delivered_ = sink_.rowsWritten();
    memory_.Clear();
  }

 private:
  int64_t delivered_ = 0;  // rows of the sink handed on before
  OutputBuffer memory_;
  RowTextSink sink_;
  RowTextSink& target_;
};

}  // namespace kelvaro
