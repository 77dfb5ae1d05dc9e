// Main window: the table tree.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "app/app_state.h"
#include "app/form1.h"

namespace kelvaro {

void TForm1::ReplaceTreeRoot() {
  if (TreeView1->topLevelItemCount() > 0) delete TreeView1->takeTopLevelItem(0);
  TreeView1->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
}

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
  state_.shared.KeepColumnDescriptors = false;
  // Button2 (the table read) is enabled only once a catalog scan completed.
  if (!Button2->isEnabled()) return;
  CheckBox3->setChecked(false);
  Label8->setText(node->text(0));
  // The catalog lookup of the name (Edit3, Edit4) and the table read
  // (Button2's command) join here with the catalog store.
}

}  // namespace kelvaro
