// The database connection dialog (see frmdbconnect.h).
#include "app/frmdbconnect.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/system_text.h"
#include "target/target_open.h"

namespace kelvaro {

namespace {

// Gives a widget the object name that findChild looks up and returns the same pointer, so
// creation, naming and assignment fit in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Labels built here draw their warning text in red through a style sheet.
QLabel* RedLabel(QWidget* parent, const QString& text, const char* name) {
  QLabel* label = Named(new QLabel(text, parent), name);
  label->setStyleSheet(QStringLiteral("color: red"));
  return label;
}

}  // namespace

// settings is copied into settings_, so the caller's object need not outlive the dialog; state and
// dialogs are held by reference and must outlive it. Edit3 starts with the settings' default
// password, masked.
Tfrmdbconnect::Tfrmdbconnect(AppState& state, Dialogs& dialogs, const TargetSettings& settings, QWidget* parent)
    : QDialog(parent), state_(state), dialogs_(dialogs), settings_(settings) {
  setObjectName(QStringLiteral("frmdbconnect"));
  setWindowTitle(QStringLiteral("数据库连接信息"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setModal(true);

  Label1 = Named(new QLabel(QStringLiteral("server(服务器)"), this), "Label1");
  // The dialog starts with server "." and login "sa".
  Edit1 = Named(new QLineEdit(QStringLiteral("."), this), "Edit1");
  CheckBox1 = Named(new QCheckBox(QStringLiteral("windows authentication 集成安全身份认证"), this), "CheckBox1");
  CheckBox1->setChecked(true);
  Label2 = Named(new QLabel(QStringLiteral("login name (用户)"), this), "Label2");
  Edit2 = Named(new QLineEdit(QStringLiteral("sa"), this), "Edit2");
  Label3 = Named(new QLabel(QStringLiteral("password(密码）"), this), "Label3");
  Edit3 = Named(new QLineEdit(FromSystem(settings_.defaultPassword), this), "Edit3");
  Edit3->setEchoMode(QLineEdit::Password);
  Label4 = Named(new QLabel(QStringLiteral("database(数据库)"), this), "Label4");
  Edit4 = Named(new QLineEdit(this), "Edit4");
  bt1 = Named(new QPushButton(QStringLiteral("ok(确定)"), this), "bt1");
  bt2 = Named(new QPushButton(QStringLiteral("cancel(取消)"), this), "bt2");
  btSqlite = Named(new QPushButton(QStringLiteral("SQLite file…"), this), "btSqlite");
  Label5 = RedLabel(this, QStringLiteral("特别提示：数据库中没有该表则自动创建"), "Label5");
  Label6 = RedLabel(this, QStringLiteral("如果表已经存在且该表含有自动增长列,请将该列自动增长"), "Label6");
  Label7 = RedLabel(this, QStringLiteral("属性取消,否则会导入失败!!!"), "Label7");

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(CheckBox1, 1, 0, 1, 2);
  grid->addWidget(Label2, 2, 0);
  grid->addWidget(Edit2, 2, 1);
  grid->addWidget(Label3, 3, 0);
  grid->addWidget(Edit3, 3, 1);
  grid->addWidget(Label4, 4, 0);
  grid->addWidget(Edit4, 4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bt1);
  buttons->addWidget(bt2);
  buttons->addWidget(btSqlite);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(Label5);
  layout->addWidget(Label6);
  layout->addWidget(Label7);

  // Creation: CheckBox1 starts checked, so the login boxes start disabled.
  Edit2->setEnabled(false);
  Edit3->setEnabled(false);
  // The clicked signal fires on user clicks, not on setChecked. Code that changes CheckBox1 must
  // therefore call CheckBox1Click itself to keep the login boxes in step.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(bt1, &QPushButton::clicked, this, [this] { bt1Click(); });
  connect(bt2, &QPushButton::clicked, this, [this] { bt2Click(); });
  connect(btSqlite, &QPushButton::clicked, this, [this] { SqliteFileClick(); });
}

// Each box is converted to the system code page. The login and password are read even while
// integrated security disables them, and the connection-string builders decide whether to use
// them.
ConnectionFields Tfrmdbconnect::Fields() const {
  ConnectionFields fields;
  fields.server = ToSystem(Edit1->text());
  fields.integratedSecurity = CheckBox1->isChecked();
  fields.login = ToSystem(Edit2->text());
  fields.password = ToSystem(Edit3->text());
  fields.database = ToSystem(Edit4->text());
  return fields;
}

// The login boxes are enabled exactly when integrated security is off. Focus then moves to the
// login box so typing can start at once.
void Tfrmdbconnect::CheckBox1Click() {
  const bool integrated = CheckBox1->isChecked();
  Edit2->setEnabled(!integrated);
  Edit3->setEnabled(!integrated);
  if (!integrated) Edit2->setFocus();
}

void Tfrmdbconnect::bt1Click() {
  const ConnectionFields fields = Fields();
  // The OLE DB string is stored before the ODBC attempt, so OleDbString reflects the last press
  // whether or not the connection opens.
  oleDb_ = OleDbConnectionString(fields);
  std::string error;
  // A null result means the open failed. On success the target moves into state_.target and
  // replaces any target held before.
  std::unique_ptr<TargetDatabase> target = OpenOdbcTarget(OdbcConnectionString(fields, settings_.odbcDriver), &error);
  if (target == nullptr) {
    Failed();
    return;
  }
  state_.target = std::move(target);
  Connected();
}

// Cancelling the file dialog returns with nothing changed. The save dialog is used because it
// accepts a file that does not exist yet.
void Tfrmdbconnect::SqliteFileClick() {
  const std::optional<QString> path = dialogs_.SaveFile(QStringLiteral("SQLite file"), QStringLiteral("*.db"));
  if (!path) return;
  std::string error;
  std::unique_ptr<TargetDatabase> target = OpenSqliteTarget(ToSystem(*path), &error);
  if (target == nullptr) {
    Failed();
    return;
  }
  state_.target = std::move(target);
  Connected();
}

// Rejecting leaves TargetConnected and state_.target as they were.
void Tfrmdbconnect::bt2Click() { reject(); }

// Both connection paths end here. The flag is set before accept, so a caller reads it as true once
// exec returns.
void Tfrmdbconnect::Connected() {
  state_.shared.TargetConnected = true;
  accept();
}

// The dialog stays open after a failure, so the user can correct the boxes and try again.
void Tfrmdbconnect::Failed() {
  state_.shared.TargetConnected = false;
  dialogs_.Message(QString(), QStringLiteral("connection failure"));
}

}  // namespace kelvaro
