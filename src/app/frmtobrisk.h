#pragma once
// Tfrmtobrisk: the log viewer. It reads the catalog of a set of data files
// the way the main window does (with the differences of the log viewer's
// catalog pass, logview/log_catalog_pass.h), lists the user tables in its
// tree, and scans a transaction log for its virtual log files (VLFs) and log
// blocks (logview/log_scan.h). After "2 VIEW LOG" StringGrid1 lists the VLFs
// in sequence order: sequence, parity, start, size, blocks, current blocks;
// only VLFs and blocks whose headers hold are listed. DamageLabel under the
// grid shows the damage summary of the run (what the catalog pass skipped and
// what the log scan found wrong), empty when there was none.
// The filter, detail and paging controls are present but do nothing.
// Closing the window releases the shared data and ends the program.

#include <QWidget>
#include <memory>
#include <string>

#include "logview/log_scan.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace kelvaro {

struct AppState;
class Dialogs;
class QtHost;
class StringGrid;

class Tfrmtobrisk : public QWidget {
  Q_OBJECT

 public:
  Tfrmtobrisk(AppState& state, Dialogs& dialogs);
  ~Tfrmtobrisk() override;

  void BitBtn1Click();    // choose the primary data file
  void Button10Click();   // add a secondary data file
  void BitBtn3Click();    // choose the log file
  void Button1Click();    // "2 VIEW LOG": catalog pass, then log file scan
  void CheckBox1Click();  // rebuild the tree (user tables only when checked)

  // What the last log file scan found (VlfList, LogBlockList).
  const LogScanResult& LastLogScan() const { return logScan_; }

  QLineEdit* Edit1;
  QPushButton* BitBtn1;
  QListWidget* ListBox1;
  QPushButton* Button10;
  QLineEdit* Edtldf;
  QPushButton* BitBtn3;
  QPushButton* Button1;
  QTreeWidget* TreeView1;
  QCheckBox* CheckBox1;
  QGroupBox* GroupBox1;
  QProgressBar* Gauge;
  StringGrid* StringGrid1;
  QLineEdit* Edit2;
  QLabel* DamageLabel;  // the damage summary of the last "2 VIEW LOG"
  // Inert controls of the design.
  QComboBox* ActionTypeBox;
  QPushButton* FilterButton;     // "FILTER"
  QPushButton* PageButton;       // "翻页"
  QPushButton* SaveRecordButton; // "保存该事务记录到文件"
  QPushButton* OpenFileButton;   // "打开文件"

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void FormCreate();
  void FormClose();
  QString Msg(int index) const;
  void ResetTree();
  void ScanLogFile();
  void ShowVlfList();
  void ShowDamage();

  AppState& state_;
  Dialogs& dialogs_;
  std::unique_ptr<QtHost> host_;
  LogScanResult logScan_;
};

}  // namespace kelvaro
