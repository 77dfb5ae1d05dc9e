#pragma once
// Tfrmdbconnect: the database connection dialog ("数据库连接信息"), modal and
// on top. It opens the export's target and leaves it, open for the rest of
// the run, in AppState::target, with SharedValues::TargetConnected set.
//
// bt1 ("ok(确定)") builds the OLE DB string of the boxes (kept, never shown
// or traced), then the ODBC string for the driver of the settings
// (KELVARO_ODBC_DRIVER, default FreeTDS; with a SQLite ODBC driver the
// database box names the file) and opens it. "SQLite file…" picks a file
// through the save dialog and opens it with Qt's SQLite driver: the embedded
// target. Either way a failure shows "connection failure" and the dialog
// stays open; success closes it. bt2 closes it without connecting.
// The password box starts with KELVARO_DEFAULT_PASSWORD (empty by default)
// and is masked; it and the login box are disabled while CheckBox1
// (integrated security) is checked.

#include <QDialog>
#include <string>

#include "target/odbc_connection.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvaro {

struct AppState;
class Dialogs;

class Tfrmdbconnect : public QDialog {
  Q_OBJECT

 public:
  Tfrmdbconnect(AppState& state, Dialogs& dialogs, const TargetSettings& settings, QWidget* parent = nullptr);

  // The boxes as the connection strings read them.
  ConnectionFields Fields() const;
  // The OLE DB string of the last bt1 (for tests; never shown).
  const std::string& OleDbString() const { return oleDb_; }

  void CheckBox1Click();
  void bt1Click();
  void bt2Click();
  void SqliteFileClick();

  QLabel* Label1;
  QLineEdit* Edit1;
  QCheckBox* CheckBox1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QLabel* Label3;
  QLineEdit* Edit3;
  QLabel* Label4;
  QLineEdit* Edit4;
  QPushButton* bt1;
  QPushButton* bt2;
  QPushButton* btSqlite;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;

 private:
  void Connected();
  void Failed();

  AppState& state_;
  Dialogs& dialogs_;
  TargetSettings settings_;
  std::string oleDb_;
};

}  // namespace kelvaro
