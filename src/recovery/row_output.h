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

#include "common/output_buffer.h"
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

// The rows of one table read, written straight to an OutputBuffer: no grid
// between the page parser and the output. WriteHeader writes the line of
// column names; AppendGridRow writes one line per row until `rowLimit` rows
// are written (a negative limit: no limit), rows after it are counted in
// droppedRows() but not written. Catalog rows (StoreCatalogRow) are never
// table data: they are counted, not written.
//
// With a converter that needs no iconv (WritesColumnValuesDirectly) the sink
// takes the records themselves (DirectRowWriter): each row is decoded
// straight into the output buffer, with the same bytes as AppendGridRow
// writes for the row's texts.
class RowTextSink final : public RowSink, private RecordRowWriter {
 public:
  RowTextSink(RowFormat format, OutputBuffer& output, int64_t rowLimit = -1)
      : format_(format), output_(output), rowLimit_(rowLimit) {}

  void WriteHeader(const ColumnDescriptors& columns);
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;
  RecordRowWriter* DirectRowWriter(const TextConverter& text) override;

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
  void WriteRecord(ByteView page, const RecordLayout& layout, const ColumnDescriptors& columns,
                   const ColumnPlan* plans, const TextConverter& text) override;
  // Rewrites the text at [begin, end) of the output as a quoted csv or an
  // escaped tsv field; returns the new end.
  char* RewriteField(char* begin, char* end);
  enum CellOp : uint8_t;
  char* WriteKeptValue(size_t c, const ColumnDescriptor& column, const ColumnBytes& cell, const TextConverter& text,
                       char* p, const uint8_t* pageEnd);

  RowFormat format_;
  OutputBuffer& output_;
  std::vector<uint8_t> plain_;
  const ColumnDescriptor* plainFor_ = nullptr;
  int64_t rowLimit_;
  int64_t rows_ = 0;
  int64_t dropped_ = 0;
  int64_t catalogRows_ = 0;
  std::string field_;                 // a field being quoted or escaped
  // Per column whose texts are worth keeping (CachesTexts): the last texts
  // of a few stored values, found by the value's bytes. A fixed-length
  // value's text depends on its descriptor and its bytes alone, so a value
  // met again is copied instead of decoded again.
  struct CachedText {
    uint64_t key = 0;
    uint8_t size = 0;  // bytes of text; 0: empty entry
    char text[31];
  };
  static constexpr size_t kCacheEntries = 16;  // found by the top 4 bits of a hash
  std::vector<CachedText> cache_;  // kCacheEntries per column
  // Per column, how often its kept texts were found lately: after a window
  // of kKeptWindow look-ups that found fewer than a quarter, the column's
  // next kKeptRest cells are decoded without a look-up (either way gives
  // the same text; the look-up and the keeping only cost where values do
  // not repeat).
  struct KeptUse {
    uint32_t looks = 0;
    uint32_t hits = 0;
    uint32_t rest = 0;
  };
  static constexpr uint32_t kKeptWindow = 256;
  static constexpr uint32_t kKeptRest = 4096;
  std::vector<KeptUse> uses_;
  // Per column, what writing a stored cell needs, in one place: its CellOp,
  // whether its texts are plain, and where a fixed column lies.
  struct CellPlan {
    uint8_t op = 0;
    uint8_t plain = 0;
    uint8_t fixed = 0;    // a kFixed plan: at offset, size bytes
    int32_t length = 0;   // the descriptor's length
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  std::vector<CellPlan> cells_;
  // Room for every fixed cell of a row and its newline.
  size_t fixedRoom_ = 1;
  PlanReach reach_;                // of the columns' plans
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
