#pragma once
// Tfrmchangeorder: the column order editor ("change colorder"), modal and on
// top. It shows the descriptors of the current table, one per row under the
// header row "name", "colorder", "offset", and lets the user change the two
// numbers by which the record parser locates each column: the null-bitmap
// position and the byte offset (minus the variable-column index for a
// variable-length column). Label1 shows the number of descriptors.
//
// OK (Button1) reads every number cell first: when one is not an integer the
// platform's conversion box names its text, no descriptor changes, and the
// window stays open. Only when all are integers are they stored, the OK
// result set and the window closed. Cancel (Button2), like the title bar's
// close, leaves the descriptors as they were and the OK result false.
// The edits live in the descriptors alone; nothing is written anywhere.

#include <QDialog>

#include "record/column_descriptor.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kelvaro {

class Dialogs;

class Tfrmchangeorder : public QDialog {
  Q_OBJECT

 public:
  // `columns` must outlive the window; it changes only on a successful OK.
  Tfrmchangeorder(ColumnDescriptors& columns, Dialogs& dialogs, QWidget* parent = nullptr);

  bool OkResult() const { return ok_; }

  // Cell (col, row) as in a text grid with a fixed header row: row 0 holds
  // the column titles, row i + 1 descriptor i. The empty text outside.
  QString Cell(int col, int row) const;
  // Types `text` into a number cell (columns 1 and 2 of a descriptor row).
  void SetCell(int col, int row, const QString& text);
  int RowCount() const;

  void Button1Click();  // OK
  void Button2Click();  // cancel

  QTableWidget* StringGrid1;
  QLabel* Label1;
  QPushButton* Button1;
  QPushButton* Button2;

 private:
  void FormCreate();

  ColumnDescriptors& columns_;
  Dialogs& dialogs_;
  bool ok_ = false;
};

}  // namespace kelvaro
