// Main window: "6 export data" (Button3), the rows of the current result,
// grid page by grid page, into an INSERT script file or the target database.
//
// Preparation: the filter boxes (Edit12 a number, else the conversion error
// before anything is written), CommandContext 100; the result is reloaded
// from its first page by the command that filled it (RecoveryMode 1: the
// table data, unless the user answers NO to continue from the selected row;
// 2: the deleted rows, whose large values are searched for in free space). A dropped table's grid cannot be exported yet: a box
// says so. Then the target question (import-all: the database). The script
// file is the chosen name + ".txt"; the database is the connection dialog's
// (Tfrmdbconnect), asked for once per run. Both targets follow the start
// row and the filter. Every grid page is written; while Button4 is enabled
// the next page is loaded; a page that cannot be loaded ends the paging
// (said in a box). The end: message 45 + the table, and, when the target
// rejected rows, message 44 with their count, and the summary (tables, rows
// written, rows rejected). A table already in the target database is
// replaced, appended to or left as it is, as the user answers.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/frmdbconnect.h"
#include "app/result_grid.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "export/data_export.h"
#include "export/export_summary.h"
#include "export/script_file.h"
#include "export/table_script.h"
#include "recovery/lob_fetch.h"

namespace kelvaro {

namespace {

// ExportRunning is cleared however the export ends.
class ExportRunningScope {
 public:
  explicit ExportRunningScope(SharedValues& shared) : shared_(shared) { shared_.ExportRunning = true; }
  ~ExportRunningScope() { shared_.ExportRunning = false; }
  ExportRunningScope(const ExportRunningScope&) = delete;
  ExportRunningScope& operator=(const ExportRunningScope&) = delete;

 private:
  SharedValues& shared_;
};

constexpr int kPromptCaption = 34;

}  // namespace

bool TForm1::EnsureTargetConnected() {
  if (state_.target != nullptr && state_.target->IsOpen()) return true;
  state_.shared.TargetConnected = false;
  Tfrmdbconnect dialog(state_, dialogs_, ReadTargetSettings(), this);
  if (dbConnectShown) {
    dbConnectShown(dialog);
  } else {
    dialog.exec();
  }
  return state_.shared.TargetConnected && state_.target != nullptr;
}

bool TForm1::AskAboutExistingTable(const std::string& table, DataExportOptions& options) {
  const std::string name = ExportTableName(table, TargetKindOf(state_.target->Dialect()));
  // A target that cannot tell is written as before: a CREATE that fails
  // leaves the rows appended to what is there.
  options.ifExists = IfTableExists::kAppend;
  if (TargetTableExists(*state_.target, name).value_or(false) == false) return true;
  const QString shown = FromSystem(name);
  if (dialogs_.YesNo(Msg(kPromptCaption),
                     QStringLiteral("table %1 is already in the target. Replace it? YES drops it and makes it "
                                    "anew with these rows; NO asks whether to add the rows to it.")
                         .arg(shown))) {
    options.ifExists = IfTableExists::kReplace;
    return true;
  }
  if (dialogs_.YesNo(Msg(kPromptCaption),
                     QStringLiteral("add the rows to table %1 as it is? NO leaves it as it is and writes nothing.")
                         .arg(shown))) {
    return true;
  }
  ++state_.exportSummary.tablesLeft;
  return false;
}

void TForm1::Button3Click() {
  SharedValues& shared = state_.shared;
  // One table's summary; import all sums its walk and shows it at the end.
  if (!shared.ImportAllActive) state_.exportSummary = {};
  // 1. The filter: the column number now, the threshold when a row meets it.
  ExportFilter filter;
  filter.column = StrToInt(ToSystem(Edit12->text()));
  filter.threshold = std::string(TrimControl(ToSystem(Edit13->text())));
  filter.dateMode = CheckBox6->isChecked();
  // 2.
  int64_t startRow = 0;
  bool all = true;
  shared.CommandContext = CommandKind::kKeepStructure;
  // 3, 4. Reload the result from its first page.
  switch (shared.RecoveryMode) {
    case GridContent::kDeletedRows:
      // With CommandContext 100 the deleted-row command keeps the partition
      // and the search-mode answer and asks nothing.
      Button6Click();
      break;
    // A dropped table is reloaded by the table-data command too: with
    // CommandContext 100 it keeps the structure and partition the dropped-
    // table command set up.
    case GridContent::kTableData:
    case GridContent::kDroppedTable: {
      const QModelIndex current = StringGrid1->currentIndex();
      startRow = current.isValid() ? current.row() + 1 : 0;
      if (!CheckBox3->isChecked() && !shared.ImportAllActive) {
        all = dialogs_.YesNo(Msg(kPromptCaption), Msg(32) + QString::number(startRow) + Msg(33));
      }
      if (all) {
        Button2Click();
      } else {
        shared.CommandContext = CommandKind::kTableData;
      }
      break;
    }
  }
  // 5. The target.
  const bool script =
      !shared.ImportAllActive && dialogs_.YesNo(Msg(kPromptCaption), Msg(43));
  const std::string table = ToSystem(Label8->text());

  LobFetchContext fetch{state_.files, shared, &state_.trace, &state_.damage};
  const DataExportContext context{state_.text, state_.trace, state_.tables, &fetch};
  DataExportOptions options;
  options.tableName = table;
  options.filter = filter;
  options.traceRows = GroupBox1->isVisible();

  ScriptFile file;
  std::optional<DataExport> exporter;
  if (script) {
    const std::optional<QString> chosen = dialogs_.SaveFile(QString(), QStringLiteral("*.txt"));
    if (!chosen) return;
    std::string error;
    if (!file.Open(ScriptFileName(ToSystem(*chosen)), &error)) {
      dialogs_.Error(FromSystem(error));
      return;
    }
    exporter.emplace(file, state_.columns, options, context);
  } else {
    if (!EnsureTargetConnected()) return;
    // The table script command in request mode leaves the CREATE TABLE in
    // TableScriptText, as it always has; the export sends it from there.
    shared.TableScriptText = std::string(kTableScriptRequestMarker);
    Button5Click();
    options.skipCreate = CheckBox5->isChecked() && StrToInt(ToSystem(Edit2->text())) < 1;
    if (!options.skipCreate && !AskAboutExistingTable(table, options)) return;
    exporter.emplace(*state_.target, state_.columns, options, context);
  }

  ExportRunningScope running(shared);
  exporter->Start();
  if (!all) exporter->SetStartRow(startRow);
  bool pageFailed = false;
  for (;;) {
    const int rows = StringGrid1->RowCount();
    const int cols = StringGrid1->ColCount();
    RowValues values(size_t(std::max(cols - 1, 0)));
    for (int r = 1; r <= rows - 2; ++r) {
      for (int c = 1; c < cols; ++c) values[size_t(c - 1)].assign(StringGrid1->CellText(c, r));
      exporter->ExportRow(values, r, Gauge->value());
      if (exporter->totals().writeFailed) break;
    }
    exporter->PageDone();
    if (exporter->totals().writeFailed || !Button4->isEnabled()) break;
    exporter->SetStartRow(0);
    if (!script) WriteTrace(state_.trace, "next5000row");
    Button4Click();
    // A page that cannot be loaded leaves Button4 as it was: stop here
    // rather than write the same rows again.
    if (state_.run.failedPageIndex >= 0) {
      pageFailed = true;
      break;
    }
  }
  const DataExportTotals totals = exporter->Finish();
  exporter.reset();
  if (totals.refused) {
    dialogs_.Error(FromSystem(totals.refusal));
    ++state_.exportSummary.tablesLeft;
    return;
  }
  ++state_.exportSummary.tables;
  state_.exportSummary.rowsWritten += totals.rowsWritten;
  state_.exportSummary.rowsRejected += totals.rowsRejected;
  if (script && (!file.Close() || totals.writeFailed)) {
    dialogs_.Error(QStringLiteral("the script file could not be written"));
    return;
  }
  if (pageFailed) {
    dialogs_.Message(Msg(kPromptCaption),
                     QStringLiteral("a page of the table could not be read; the export stopped after %1 rows")
                         .arg(totals.rowsWritten));
  }
  if (script || shared.ImportAllActive) return;
  QString text = Msg(45) + Label8->text();
  if (totals.rowsRejected > 0) {
    text += QStringLiteral("\r") + Msg(44) + QString::number(totals.rowsRejected) + QStringLiteral(" rows");
  }
  text += QStringLiteral("\r") + FromSystem(ExportSummaryText(state_.exportSummary));
  state_.exportSummary = {};
  dialogs_.Message(Msg(kPromptCaption), text);
}

}  // namespace kelvaro
