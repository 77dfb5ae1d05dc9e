// Main window: choosing the primary data file and adding secondary files.
// Nothing is opened here; the catalog scan mounts the files.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"

namespace kelvaro {

void TForm1::BitBtn1Click() {
  std::optional<QString> path = dialogs_.OpenFile(openDialogTitle_, QString());
  if (path) OpenPrimaryFile(*path);
}

void TForm1::OpenPrimaryFile(const QString& path) {
  Edit1->setText(path);
  statusTable_.clear();
  state_.shared.CatalogMode = true;
  CheckBox1->setChecked(false);
  ReplaceTreeRoot();
  // Another database: the schema and the module nodes of this one go.
  state_.schema = WindowSchema();
  RemoveModuleNodes();
  Button4->setEnabled(false);
  state_.shared.ExportRunning = false;
  if (state_.shared.CommandContext != CommandKind::kKeepStructure) {
    state_.shared.CommandContext = CommandKind::kNone;
    ComboBox1->setEnabled(false);
    Button9->setEnabled(false);
  }
  state_.files.CloseFiles();
  Button10->setEnabled(true);
  ListBox1->clear();
}

void TForm1::Button10Click() {
  openDialogTitle_ = Msg(67);
  std::optional<QString> path = dialogs_.OpenFile(openDialogTitle_, QString());
  if (path) ListBox1->addItem(*path);
}

}  // namespace kelvaro
