// Main window: the table data command, the next grid page, the partition
// browse and the table script.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/result_grid.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "common/number_forms.h"
#include "export/table_script.h"
#include "catalog/column_gaps.h"
#include "record/collation.h"
#include "record/column_types.h"
#include "recovery/table_data.h"

namespace kelvaro {
namespace {

// Enables a button when the scope ends, however the command ends.
class EnableOnExit {
 public:
  explicit EnableOnExit(QPushButton* button) : button_(button) {}
  ~EnableOnExit() { button_->setEnabled(true); }
  EnableOnExit(const EnableOnExit&) = delete;
  EnableOnExit& operator=(const EnableOnExit&) = delete;

 private:
  QPushButton* button_;
};

}  // namespace

TableReadContext TForm1::TableContext() {
  return TableReadContext{state_.files, state_.shared, state_.store,  state_.columns,
                          state_.shape, state_.run,    state_.skip,   state_.trace,
                          state_.text,  state_.tables, host(),        *resultGrid_,
                          &state_.damage};
}

void TForm1::Button2Click() {
  // Disabled while it runs (the tree starts no second read); enabled again
  // however the command ends.
  Button2->setEnabled(false);
  EnableOnExit enable(Button2);
  statusTable_ = Label8->text();
  lastTableRead_ = false;

  TableDataRequest request;
  request.objectType = ToSystem(Edit3->text());
  request.objectId = StrToInt(ToSystem(Edit4->text()));
  request.givenIdOn = CheckBox2->isChecked();
  const bool newer = HasRowsets(state_.shared.SqlVersion);
  // edit5/Edit6 are read only where the read takes its pages from them.
  if (request.givenIdOn || (newer && KeepsStructure(state_.shared.CommandContext))) {
    request.givenObjectPart = StrToInt(ToSystem(edit5->text()));
    if (newer) request.givenIndexPart = static_cast<int16_t>(StrToInt(ToSystem(Edit6->text())));
  }
  request.pages = ReadPageOptions();
  ReadSkipOptions();

  BeginDamageReport();
  const bool ownColumns = !KeepsStructure(state_.shared.CommandContext) && !state_.shared.KeepColumnDescriptors;
  const TableDataResult result = LoadTableData(request, TableContext());
  // Columns a damaged catalog left without their rows read <NULL> or are
  // missing from every row: said beside the row count, never silent.
  // Columns of a type not decoded yet are written as their bytes: said too.
  std::vector<std::string> notes;
  if (ownColumns && result.outcome == TableDataOutcome::kRead) {
    notes = MissingColumnNotes(state_.store, state_.shared.SqlVersion, request.objectId, ToSystem(Label8->text()),
                               state_.columns);
  }
  if (result.outcome == TableDataOutcome::kRead) {
    for (std::string& note : UndecodedColumnNotes(ToSystem(Label8->text()), state_.columns)) {
      notes.push_back(std::move(note));
    }
    // 8-bit text read in the default code page for want of its own: said too.
    for (std::string& note : UnknownCollationNotes(ToSystem(Label8->text()), state_.columns, state_.text)) {
      notes.push_back(std::move(note));
    }
  }
  ShowDamageReport(notes);
  lastTableRead_ = result.outcome == TableDataOutcome::kRead;
  switch (result.outcome) {
    case TableDataOutcome::kDescriptorFailed:
      if (!result.refusal.empty()) host().ShowMessage(result.refusal);
      host().ShowMessage(result.failureText);
      return;
    case TableDataOutcome::kNoRowsets:
      // The grid holds only the header: say why, or the user sees an empty
      // table where the rows were lost.
      Edit2->setText(QString::number(resultGrid_->DataRowCount()));
      host().ShowMessage(NoRowsetsText(ToSystem(Label8->text()), request.objectId));
      return;
    case TableDataOutcome::kUnreadableStorage:
      // Not decoded at all: records of such storage read as plain records
      // would give wrong values.
      Edit2->setText(QString::number(resultGrid_->DataRowCount()));
      host().ShowMessage(result.refusal);
      return;
    case TableDataOutcome::kNotRead:
      return;
    case TableDataOutcome::kRead:
      break;
  }
  if (result.partitionsRebuilt) {
    ComboBox1->clear();
    for (const std::string& caption : result.partitionCaptions) ComboBox1->addItem(FromSystem(caption));
    ComboBox1->setCurrentIndex(result.selectedPartition);
    ComboBox1->setEnabled(result.partitionChoiceEnabled);
    Button9->setEnabled(result.partitionChoiceEnabled);
  }
  if (result.partsChosen) {
    edit5->setText(QString::number(result.objectPart));
    Edit6->setText(QString::number(result.indexPart));
  }
  ShowRunState(state_.run.failedPageIndex >= 0);
}

void TForm1::Button4Click() {
  const bool is2000 = state_.shared.SqlVersion == SqlVersion::k2000;
  const int32_t key = StrToInt(ToSystem(is2000 ? Edit4->text() : edit5->text()));
  ReadSkipOptions();
  BeginDamageReport();
  // After the deleted-row command the next rows are its rows too.
  std::shared_ptr<void> keep;
  std::function<bool(int32_t)> deletedParser;
  if (state_.shared.CommandContext != CommandKind::kTableData) deletedParser = DeletedRowsContinuation(keep);
  const NextRowsResult result = NextRowsPage(key, TableContext(), deletedParser);
  ShowDamageReport();
  StringGrid1->FlushRows();
  StringGrid1->scrollToTop();  // the new page from its first row
  Edit2->setText(QString::number(resultGrid_->DataRowCount()));
  if (result.failedPageIndex < 0) Button4->setEnabled(result.morePages);
}

void TForm1::Button9Click() {
  const int selected = ComboBox1->currentIndex();
  const std::string caption = selected >= 0 ? ToSystem(ComboBox1->itemText(selected)) : std::string();
  // A dropped table's partition: its allocation unit is in the work grid,
  // first row whose cell 3 is the rowset id and whose cell 2 is "1".
  auto droppedAllocUnit = [this](int64_t rowsetId) -> int64_t {
    for (int r = 0; r < StringGrid2->RowCount(); ++r) {
      if (StrToInt64(StringGrid2->CellText(3, r)) == rowsetId && TrimControl(StringGrid2->CellText(2, r)) == "1") {
        return StrToInt64(StringGrid2->CellText(1, r));
      }
    }
    return 0;
  };
  const BrowseResult result =
      BrowsePartition(selected, caption, state_.store, state_.shared, droppedAllocUnit);
  edit5->setText(QString::number(result.objectPart));
  Edit6->setText(QString::number(result.indexPart));
  if (result.next == BrowseCommand::kDeletedRows) {
    Button6Click();
  } else {
    Button2Click();
  }
}

void TForm1::Button5Click() {
  const std::string table = ToSystem(Label8->text());
  if (ServeTableScriptRequest(state_.shared, table, state_.columns)) return;
  const std::optional<QString> path = dialogs_.SaveFile(QString(), QStringLiteral("*.txt"));
  if (!path) return;
  std::string error;
  if (!WriteTableScriptFile(ToSystem(*path), TableScriptLines(table, state_.columns), &error)) {
    dialogs_.Error(FromSystem(error));
  }
}

}  // namespace kelvaro
