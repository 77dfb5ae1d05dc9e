// Main window: the deleted-row command "3.1get deleted row" (Button6) and
// the next grid page of its rows.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/result_grid.h"
#include "app/system_text.h"
#include "common/number_forms.h"
#include "record/collation.h"
#include "record/column_types.h"
#include "recovery/deleted_rows.h"

namespace kelvaro {

void TForm1::Button6Click() {
  statusTable_ = Label8->text();
  DeletedRowsRequest request;
  request.objectType = ToSystem(Edit3->text());
  request.objectId = StrToInt(ToSystem(Edit4->text()));
  request.givenIdOn = CheckBox2->isChecked();
  const bool newer = HasRowsets(state_.shared.SqlVersion);
  if (newer && (request.givenIdOn || KeepsStructure(state_.shared.CommandContext))) {
    request.givenObjectPart = StrToInt(ToSystem(edit5->text()));
    request.givenIndexPart = static_cast<int16_t>(StrToInt(ToSystem(Edit6->text())));
  }
  BeginDamageReport();
  // The search-mode question goes through the host to the dialogs.
  const DeletedRowsResult result = LoadDeletedRows(request, TableContext(), state_.deleted);
  // Columns of a type not decoded yet are written as their bytes: said
  // beside the row count.
  // 8-bit text read in the default code page for want of its own: said too.
  std::vector<std::string> notes;
  if (result.outcome == TableDataOutcome::kRead) {
    notes = UndecodedColumnNotes(ToSystem(Label8->text()), state_.columns);
    for (std::string& note : UnknownCollationNotes(ToSystem(Label8->text()), state_.columns, state_.text)) {
      notes.push_back(std::move(note));
    }
  }
  ShowDamageReport(notes);
  switch (result.outcome) {
    case TableDataOutcome::kDescriptorFailed:
      if (!result.refusal.empty()) host().ShowMessage(result.refusal);
      host().ShowMessage(result.failureText);
      return;
    case TableDataOutcome::kUnreadableStorage:
      host().ShowMessage(result.refusal);
      return;
    case TableDataOutcome::kNoRowsets:
    case TableDataOutcome::kNotRead:
      return;
    case TableDataOutcome::kRead:
      break;
  }
  if (result.partitionsRebuilt) {
    ComboBox1->clear();
    for (const std::string& caption : result.partitionCaptions) ComboBox1->addItem(FromSystem(caption));
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(result.partitionChoiceEnabled);
    Button9->setEnabled(result.partitionChoiceEnabled);
  }
  if (result.partsChosen) {
    edit5->setText(QString::number(result.objectPart));
    Edit6->setText(QString::number(result.indexPart));
  }
  // No page total for this command.
  Edit2->setText(QString::number(resultGrid_->DataRowCount()));
  if (!result.scanFailed) Button4->setEnabled(result.morePages);
}

std::function<bool(int32_t)> TForm1::DeletedRowsContinuation(std::shared_ptr<void>& keep) {
  struct Continuation {
    DeletedScanContext scan;
    std::unique_ptr<DeletedPageReader> reader;
  };
  auto c = std::make_shared<Continuation>(Continuation{
      DeletedScanContext{state_.files, state_.columns, state_.shape, state_.shared, state_.trace, state_.text,
                         state_.tables, host(), *resultGrid_, &state_.damage, {}},
      nullptr});
  c->reader = std::make_unique<DeletedPageReader>(c->scan, state_.deleted, state_.run.PageList);
  keep = c;
  DeletedPageReader* reader = c->reader.get();
  return [reader](int32_t page) { return (*reader)(page); };
}

}  // namespace kelvaro
