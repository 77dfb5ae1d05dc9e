#include "support/window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

#include "localisation/message_table.h"

namespace kelvaro::testing {

void SaveScreenshot(QWidget* window, const std::string& name) {
  QCoreApplication::processEvents();
  const QString dir = QStringLiteral(KELVARO_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

void MainWindowTest::SetUp() {
  BuildEnglishTable(state.tables);
  LoadLocalTable(state.tables, "/nonexistent-kelvaro-dir/");
  SelectLanguage(state.tables, 1);
  form = std::make_unique<TForm1>(state, dialogs);
  ShowActive(form.get());
}

void MainWindowTest::TearDown() { form.reset(); }

}  // namespace kelvaro::testing
