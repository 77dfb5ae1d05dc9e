// Closing the main window ends the program's message loop.

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/form1.h"
#include "app/frmlanguage.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

TEST(MainWindowClose, ClosingTheMainWindowEndsTheProgram) {
  QTemporaryDir dir;
  AppState state;
  testing::ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, dir.path().toStdString() + "/");
  launcher.show();
  bool timedOut = false;
  // The timer fires once the event loop is running: it opens the main window through the launcher,
  // then closes it.
  QTimer::singleShot(0, &launcher, [&] {
    launcher.Button1->click();
    ASSERT_NE(launcher.MainWindow(), nullptr);
    launcher.MainWindow()->close();
  });
  // This guard ends a loop that never stops with exit code 1, so a hang fails the test instead of
  // blocking it.
  QTimer::singleShot(10000, &launcher, [&] {
    timedOut = true;
    QApplication::exit(1);
  });
  // A result of 0 means the loop ended on its own, not through the guard's exit(1).
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(launcher.isVisible());
  EXPECT_FALSE(launcher.MainWindow()->isVisible());
}

}  // namespace
}  // namespace kelvaro
