// Main window: "修改列顺序" (Button15), the column order editor on the
// descriptors in force. An accepted edit keeps those descriptors for the
// table reads (KeepColumnDescriptors, until a table is chosen in the tree)
// and reads the table again with them, as the table data button does.

#include <QPushButton>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/frmchangeorder.h"

namespace kelvaro {

void TForm1::Button15Click() {
  Tfrmchangeorder editor(state_.columns, dialogs_);
  if (changeOrderShown) {
    changeOrderShown(editor);
  } else {
    editor.exec();
  }
  if (!editor.OkResult()) return;
  state_.shared.KeepColumnDescriptors = true;
  // As a click on the table data button: nothing while it is disabled
  // (before the first catalog scan).
  if (Button2->isEnabled()) Button2Click();
}

}  // namespace kelvaro
