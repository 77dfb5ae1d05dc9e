#pragma once
// Large values in place of their pointers, cell by cell: what `kelvaro-cli
// rows --lob` writes.
//
// A cell is a LOB cell when it begins with LobMarker. Its value is fetched
// (FetchLobValue) and written in the column's form: text and varchar as text
// of the data code page, ntext and nvarchar as UTF-16 text (both converted to
// the system code page, every byte of the value, no cap), image and
// varbinary as "0x" + upper-case hexadecimal; a value whose root stands for
// NULL as "<NULL>", the text of an absent value. A cell whose value cannot be
// fetched in full keeps its pointer text, and the fetch names it in the
// damage report. Other cells pass unchanged.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "record/row_sink.h"
#include "recovery/lob_fetch.h"

namespace kelvaro {

class TextConverter;

// Replaces `cell` by the value its pointer names; true when it was a LOB
// cell whose value was fetched.
bool ReplaceLobCell(const ColumnDescriptor& column, std::string& cell, LobFetchContext& context,
                    const TextConverter& text);

// A row receiver that replaces the LOB cells of every table row and hands it
// on to `next`; catalog rows pass unchanged.
class LobCellSink final : public RowSink {
 public:
  LobCellSink(RowSink& next, LobFetchContext& context, const TextConverter& text)
      : next_(next), context_(context), text_(text) {}

  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override {
    next_.StoreCatalogRow(objectId, columns, values);
  }
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;

  // When set and true for a row, the row passes unchanged (a receiver that
  // drops rows past its limit needs no values fetched for them).
  void SetPassWhile(std::function<bool()> pass) { pass_ = std::move(pass); }

  int64_t fetched() const { return fetched_; }
  int64_t notFetched() const { return notFetched_; }

 private:
  RowSink& next_;
  LobFetchContext& context_;
  const TextConverter& text_;
  RowValues row_;
  std::function<bool()> pass_;
  int64_t fetched_ = 0;
  int64_t notFetched_ = 0;
};

}  // namespace kelvaro
