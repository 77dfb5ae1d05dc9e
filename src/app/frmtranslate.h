#pragma once
// TFRMTRANSLATE: the translation editor ("TRANSLATE THIS APPLICATION INTO MY
// LANGUAGE"), opened modally from the launcher, on top. One row per English
// message under the header row "world language", "local language": the
// English text (fixed) beside the local one (edited in place). Entries of the
// local table beyond the English count are kept but not shown.
//
// SAVE (Button1) puts the local column into the local table at once, then
// writes the whole local table to <directory>locallan, one entry per line
// ended by CR LF. A CR, LF or NUL typed into a cell becomes a space (a line
// break would move every later entry to another index; a NUL would end the
// file for the reader). The file is written beside it and renamed over it, so
// a write that fails leaves the old file whole; the failure is reported in the
// platform's error box and the window stays open. EXIT (Button2) closes the
// window; edits not saved are dropped.

#include <QDialog>
#include <string>

#include "localisation/message_table.h"

class QPushButton;
class QTableWidget;

namespace kelvaro {

class Dialogs;

class TFRMTRANSLATE : public QDialog {
  Q_OBJECT

 public:
  // `directory` ends with "/" (the executable's directory in the program).
  TFRMTRANSLATE(MessageTables& tables, Dialogs& dialogs, std::string directory, QWidget* parent = nullptr);

  // Cell (col, row) as in a text grid with a fixed header row: row 0 holds
  // the titles, row i + 1 entry i. The empty text outside.
  QString Cell(int col, int row) const;
  // Types `text` into the local column (column 1) of row `row` >= 1.
  void SetCell(int col, int row, const QString& text);
  int RowCount() const;

  void Button1Click();  // SAVE
  void Button2Click();  // EXIT

  QTableWidget* StringGrid1;
  QPushButton* Button1;
  QPushButton* Button2;

 private:
  void FormCreate();

  MessageTables& tables_;
  Dialogs& dialogs_;
  std::string directory_;
};

// `text` with every CR, LF and NUL byte replaced by a space: one entry of
// the local-language file, kept on its own line.
std::string LocalFileEntry(std::string text);

}  // namespace kelvaro
