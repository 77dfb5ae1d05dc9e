// Main window: the catalog scan "2 tables".

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "app/app_state.h"
#include "app/form1.h"

#include <QComboBox>
#include "app/result_grid.h"
#include "app/system_text.h"
#include "catalog/catalog_scan.h"
#include "catalog/catalog_scan_notes.h"
#include "storage/file_header.h"
#include "common/damage_report.h"
#include "common/trace_log.h"

namespace kelvaro {

PageRunOptions TForm1::ReadPageOptions() const {
  PageRunOptions options;
  options.skipFreePages = CheckBox4->isChecked();
  options.startFromPageOn = CheckBox3->isChecked();
  options.startFromPage = ToSystem(Edit10->text());
  return options;
}

void TForm1::ReadSkipOptions() {
  state_.skip.skipPagesUpToOn = CheckBox9->isChecked();
  state_.skip.skipPagesUpTo = ToSystem(Edit14->text());
  state_.skip.skipPageListOn = CheckBox8->isChecked();
  state_.skip.skipPageList = ToSystem(Edit11->text());
}

void TForm1::ShowRunState(bool runFailed) {
  Edit9->setText(FromSystem(state_.run.PageTotalText));
  Edit2->setText(QString::number(resultGrid_->DataRowCount()));
  // A page that could not be read leaves the next-rows button as it was.
  if (!runFailed) Button4->setEnabled(state_.run.MorePages);
}

void TForm1::BeginDamageReport() {
  state_.damage.Reset();
  DamageLabel->clear();
}

void TForm1::ShowDamageReport(const std::vector<std::string>& notes) {
  // A file shorter than its header says leads every report of its set.
  std::string text = FileCutText(state_.files);
  if (!text.empty()) WriteTrace(state_.trace, text);
  for (const std::string& note : notes) {
    WriteTrace(state_.trace, note);
    if (!text.empty()) text += "; ";
    text += note;
  }
  const std::string summary = DamageSummary(state_.damage);
  if (!summary.empty()) {
    WriteTrace(state_.trace, summary);
    if (!text.empty()) text += "; ";
    text += summary;
  }
  DamageLabel->setText(FromSystem(text));
}

void TForm1::Button1Click() {
  CatalogScanRequest request;
  request.primaryPath = ToSystem(Edit1->text());
  for (int i = 0; i < ListBox1->count(); ++i) request.secondaryPaths.push_back(ToSystem(ListBox1->item(i)->text()));
  request.pages = ReadPageOptions();
  ReadSkipOptions();
  // The checked version button is the choice the primary file's version word
  // may move (DetectVersion); SqlVersion is settled from it.
  state_.versionChoice = CheckedVersion();
  BeginDamageReport();
  statusTable_.clear();
  const CatalogScanContext context{state_.files, state_.versionChoice, state_.shared, state_.store, state_.columns,
                                   state_.shape, state_.run,          state_.skip,   state_.tables, state_.text,
                                   state_.trace, host(),              nullptr,       &state_.damage};
  const CatalogScanResult result = CatalogScan(request, context);
  // The schema of a complete catalog is read at once; what it could not
  // recover is said with the scan's own notes.
  std::vector<std::string> notes = CatalogScanNotes(result);
  state_.schema = WindowSchema();
  if (result.status == CatalogScanStatus::kComplete) {
    for (std::string& note : ReadSchema()) notes.push_back(std::move(note));
  }
  ShowDamageReport(notes);

  if (state_.files.PrimaryFile.IsOpen()) {
    // The primary file opened: the version is settled for good.
    CheckVersionButton(state_.versionChoice);
    for (QWidget* w : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                       static_cast<QWidget*>(RadioButton3), static_cast<QWidget*>(RadioButton4),
                       static_cast<QWidget*>(ComboBox4), static_cast<QWidget*>(BitBtn1)}) {
      w->setEnabled(false);
    }
  }
  if (!result.tables.empty()) ShowRunState(result.tables.back().failedPageIndex >= 0);
  if (result.status != CatalogScanStatus::kComplete) {
    RemoveModuleNodes();  // no schema was read for what the scan left
    return;
  }

  // A scan run again on the same files lists the objects once, not twice;
  // with "user table only" checked, the tree stays filtered as the box says.
  if (CheckBox1->isChecked()) {
    RebuildTableTree();
  } else {
    if (QTreeWidgetItem* top = TreeView1->topLevelItem(0)) {
      const QSignalBlocker block(TreeView1);
      qDeleteAll(top->takeChildren());
    }
    AddTreeChildren(result.treeNames);
  }
  AddModuleNodes();
  for (QWidget* w : {Button2, Button3, Button5, Button6, Button7}) w->setEnabled(true);
  Button17->setEnabled(!state_.schema.schema.tables.empty());
}

}  // namespace kelvaro
