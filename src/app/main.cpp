// The program: the launcher is the first window; the message loop runs until
// the started window (or the launcher, while shown) is closed.
//
//   kelvaro [FILE]
// With FILE (a file manager's "open with") the main window starts at once
// with FILE chosen as the primary data file.

#include <QApplication>
#include <QFileInfo>

#include "app/app_state.h"
#include "app/frmlanguage.h"
#include "app/qt_dialogs.h"
#include "localisation/message_table.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("KELVARO"));
  kelvaro::AppState state;
  kelvaro::QtDialogs dialogs;
  kelvaro::Tfrmlanguage launcher(state, dialogs, kelvaro::ExecutableDir());
  if (argc > 1) {
    launcher.StartWithFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
  } else {
    launcher.show();
  }
  return QApplication::exec();
}
