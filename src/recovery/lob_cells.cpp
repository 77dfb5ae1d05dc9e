/*
 * Replaces a pointer cell with the value it names: ReplaceLobCell fetches one cell and rewrites it
 * in the column's form. LobCellSink applies it to every LOB cell of a grid row before handing the
 * row on, and counts what was and was not fetched.
 */
#include "recovery/lob_cells.h"

#include "common/codepage.h"
#include "recovery/lob_display.h"
#include "recovery/lob_pointer.h"
#include "record/collation.h"
#include "record/value_decoder.h"

namespace kelvaro {

bool ReplaceLobCell(const ColumnDescriptor& column, std::string& cell, LobFetchContext& context,
                    const TextConverter& text) {
  if (!IsLobCell(cell)) return false;
  const LobFetchResult result = FetchLobValue(LobPointerText(cell), column.xtype, context);
  // A failed fetch leaves the pointer text in place.
  if (!result.fetched) return false;
  if (result.null) {
    cell = kAbsentValueText;
    return true;
  }
  cell = LobDisplayText(context.shared.LobBuffer, LobDisplayFormOf(column.xtype), false, text, ColumnCodePage(column));
  return true;
}

void LobCellSink::AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) {
  bool any = false;
  // The pass check comes before any cell is scanned, so rows past a limit cost no fetch.
  if (pass_ && pass_()) {
    next_.AppendGridRow(columns, values);
    return;
  }
  for (const std::string& value : values) any = any || IsLobCell(value);
  if (!any) {
    next_.AppendGridRow(columns, values);
    return;
  }
  // The copy goes into the reused member, leaving `values` untouched; cells beyond the descriptor
  // count are not replaced.
  row_ = values;
  for (size_t c = 0; c < row_.size() && c < columns.size(); ++c) {
    if (!IsLobCell(row_[c])) continue;
    if (ReplaceLobCell(columns[c], row_[c], context_, text_)) {
      ++fetched_;
    } else {
      ++notFetched_;
    }
  }
  next_.AppendGridRow(columns, row_);
}

}  // namespace kelvaro
