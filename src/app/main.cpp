// The program: the launcher is the first window; the message loop runs until
// the started window (or the launcher, while shown) is closed.

#include <QApplication>

#include "app/app_state.h"
#include "app/frmlanguage.h"
#include "app/qt_dialogs.h"
#include "localisation/message_table.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KELVARO"));
  kelvaro::AppState state;
  kelvaro::QtDialogs dialogs;
  kelvaro::Tfrmlanguage launcher(state, dialogs, kelvaro::ExecutableDir());
  launcher.show();
  return QApplication::exec();
}
