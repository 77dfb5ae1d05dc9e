// Main window: the dropped-table command "3.2get droped table" (Button7).
// The structure comes from the table's deleted catalog rows in the open
// files, or from an early copy of the database the user opens; the rows are
// then read by the table-data command with that structure kept
// (CommandContext 100, RecoveryMode 3).

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "common/number_forms.h"
#include "recovery/dropped_table.h"

namespace kelvaro {

void TForm1::ApplyDroppedPlan(const DroppedPlan& dropped) {
  const bool newer = HasRowsets(state_.shared.SqlVersion);
  state_.columns = dropped.plan.columns;
  state_.shape = dropped.plan.shape;
  Edit3->setText(FromSystem(dropped.objectType));
  Edit4->setText(QString::number(dropped.objectId));
  if (newer && !dropped.plan.units.empty()) {
    edit5->setText(QString::number(dropped.plan.units.front().objectPart));
    Edit6->setText(QString::number(dropped.plan.units.front().indexPart));
    state_.store.PartitionList = dropped.plan.partitions;
    ComboBox1->clear();
    for (const std::string& caption : dropped.plan.captions) ComboBox1->addItem(FromSystem(caption));
    ComboBox1->setCurrentIndex(0);
    const bool several = dropped.plan.captions.size() > 1;
    ComboBox1->setEnabled(several);
    Button9->setEnabled(several);
    // The allocation units, where "3.3 browse" finds each partition's in-row
    // unit: row index, unit id, type, owning rowset.
    StringGrid2->ClearCells();
    StringGrid2->SetColCount(4);
    StringGrid2->SetRowCount(int(dropped.allocUnits.size()));
    for (size_t r = 0; r < dropped.allocUnits.size(); ++r) {
      const AllocUnitRow& unit = dropped.allocUnits[r];
      StringGrid2->SetCellText(0, int(r), std::to_string(r));
      StringGrid2->SetCellText(1, int(r), std::to_string(unit.auid));
      StringGrid2->SetCellText(2, int(r), std::to_string(unit.type));
      StringGrid2->SetCellText(3, int(r), std::to_string(unit.ownerid));
    }
  }
  state_.shared.CommandContext = CommandKind::kKeepStructure;
  state_.shared.RecoveryMode = GridContent::kDroppedTable;
  Button2Click();
}

void TForm1::Button7Click() {
  const std::optional<QString> typed = dialogs_.Input(Msg(34), Msg(48), QStringLiteral("tablename"));
  const std::string name = typed ? std::string(TrimControl(ToSystem(*typed))) : std::string("tablename");
  if (name == "tablename") return;
  Label8->setText(FromSystem(name));
  state_.deleted.NoRowLimit = true;
  state_.shared.CommandContext = CommandKind::kKeepStructure;
  state_.shared.RecoveryMode = GridContent::kDroppedTable;

  if (!dialogs_.YesNo(Msg(47), Msg(49))) {
    const TableRowsContext search{state_.files, state_.shared, state_.skip, state_.trace, state_.text,
                                  state_.tables, host(),       nullptr};
    const DroppedPlan dropped = PlanFromDeletedCatalog(name, search, state_.store, state_.deleted, state_.run);
    if (dropped.ok) {
      ApplyDroppedPlan(dropped);
      return;
    }
    dialogs_.Message(Msg(34), Msg(34) + QStringLiteral("\r") + Msg(50));
  }

  // The early file: its catalog gives the structure.
  openDialogTitle_ = Msg(51);
  BitBtn1Click();
  Button1Click();
  const DroppedPlan early = PlanFromEarlyCatalog(name, state_.shared.SqlVersion, state_.store);
  if (!early.ok) {
    host().ShowMessage(ToSystem(Msg(52)));
    return;
  }
  Edit3->setText(FromSystem(early.objectType));
  Edit4->setText(QString::number(early.objectId));
  dialogs_.Message(Msg(34), Msg(34) + QStringLiteral("\r") + Msg(53));
  openDialogTitle_ = Msg(54);
  state_.shared.CommandContext = CommandKind::kKeepStructure;
  BitBtn1Click();
  if (state_.shared.SqlVersion != SqlVersion::k2000) {
    while (dialogs_.YesNo(Msg(34), Msg(34) + QStringLiteral("\r") + Msg(55))) Button10Click();
  }
  Button1Click();
  ApplyDroppedPlan(early);
}

}  // namespace kelvaro
