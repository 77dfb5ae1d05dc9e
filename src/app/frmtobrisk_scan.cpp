// The log viewer's "2 VIEW LOG": the catalog pass, then the log file scan,
// whose VLF list then fills StringGrid1.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/frmtobrisk.h"
#include "app/qt_host.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "logview/log_catalog_pass.h"

namespace kelvaro {

void Tfrmtobrisk::Button1Click() {
  std::vector<std::string> secondaries;
  // The secondary files are passed in list order, converted to the system encoding.
  for (int i = 0; i < ListBox1->count(); ++i) secondaries.push_back(ToSystem(ListBox1->item(i)->text()));
  // The damage record and its label are cleared before the pass, so the summary covers only this
  // run.
  state_.damage.Reset();
  DamageLabel->clear();
  const CatalogScanContext context{state_.files, state_.versionChoice, state_.shared, state_.store, state_.columns,
                                   state_.shape, state_.run,          state_.skip,   state_.tables, state_.text,
                                   state_.trace, *host_,              nullptr,       &state_.damage};
  const CatalogScanResult result = LogViewerCatalogPass(ToSystem(Edit1->text()), secondaries, context);
  // Once the primary file is open, the files stay as chosen.
  if (state_.files.PrimaryFile.IsOpen()) {
    for (QPushButton* b : {BitBtn1, BitBtn3, Button10}) b->setEnabled(false);
  }
  Edit2->setText(QString::number(state_.run.RowCount));
  // An incomplete pass shows its damage and stops here, leaving CatalogMode true, the tree
  // unchanged and the log file unscanned.
  if (result.status != CatalogScanStatus::kComplete) {
    ShowDamage();
    return;
  }
  state_.shared.CatalogMode = false;
  FilterButton->setEnabled(true);
  PageButton->setEnabled(true);
  // setChecked emits no clicked signal, so the tree is rebuilt by calling CheckBox1Click directly.
  CheckBox1->setChecked(true);
  CheckBox1Click();
  ScanLogFile();
  ShowDamage();
}

void Tfrmtobrisk::ShowDamage() { DamageLabel->setText(FromSystem(DamageSummary(state_.damage))); }

void Tfrmtobrisk::ScanLogFile() {
  // The old result and grid are cleared first, so a log file that fails to open leaves only the
  // header row.
  logScan_ = LogScanResult();
  ShowVlfList();
  LogFile log;
  if (!log.Open(ToSystem(Edtldf->text()))) {
    host_->ShowMessage(MessageText(state_.tables, 23));
    return;
  }
  logScan_ = ScanLog(log);
  // Problems found in the log are added to state_.damage, and the ShowDamage that follows in
  // Button1Click reports them.
  TellLogDamage(logScan_, state_.damage);
  ShowVlfList();
  // When the VLF limit is reached, the list found so far stays shown and message 78 follows.
  if (logScan_.status == LogScanStatus::kVlfLimit) host_->ShowMessage(MessageText(state_.tables, 78));
}

void Tfrmtobrisk::ShowVlfList() {
  static const char* const kHeader[] = {"", "sequence", "parity", "start", "size", "blocks", "current blocks"};
  const int rows = int(logScan_.vlfs.size());
  // Shrinking to one row before growing makes every data row new.
  StringGrid1->SetRowCount(1);  // shrinking resets the view
  StringGrid1->SetColCount(7);
  StringGrid1->FitColumnsOnNextRows();
  StringGrid1->SetRowCount(rows + 1);
  for (int c = 0; c < 7; ++c) StringGrid1->SetCell(c, 0, QString::fromLatin1(kHeader[c]));
  for (int r = 0; r < rows; ++r) {
    const VlfEntry& vlf = logScan_.vlfs[size_t(r)];
    const QStringList cells{QString::number(r + 1),
                            QString::number(vlf.sequence),
                            QStringLiteral("0x%1").arg(vlf.parity, 2, 16, QLatin1Char('0')),
                            QString::number(vlf.start),
                            QString::number(vlf.size),
                            QString::number(vlf.blocks),
                            QString::number(vlf.currentBlocks)};
    for (int c = 0; c < 7; ++c) StringGrid1->SetCell(c, r + 1, cells[c]);
  }
  StringGrid1->FlushRows();  // the rows reach the screen
}

}  // namespace kelvaro
