// Main window: the large-value viewer opened by a double click on a cell of
// the result grid.

#include <QLineEdit>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/frmgetlobdata.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "recovery/lob_pointer.h"
#include "record/collation.h"

namespace kelvaro {

void TForm1::OpenLobViewer(int col, int row) {
  const std::string cell(StringGrid1->CellText(col, row));
  if (!IsLobCell(cell)) return;
  Tfrmgetlobdata viewer(state_, dialogs_, this);
  // Grid column c shows descriptor c - 1 (column 0 holds the row numbers).
  if (col >= 1 && size_t(col - 1) < state_.columns.size()) {
    viewer.LobColumnType = state_.columns[size_t(col - 1)].xtype;
    viewer.LobCodePage = ColumnCodePage(state_.columns[size_t(col - 1)]);
    viewer.LobColumnLength = state_.columns[size_t(col - 1)].length;
  }
  viewer.Edit1->setText(FromSystem(LobPointerText(cell)));
  viewer.FetchLobValue();
  if (lobViewerShown) {
    lobViewerShown(viewer);
    return;
  }
  viewer.exec();
}

}  // namespace kelvaro
