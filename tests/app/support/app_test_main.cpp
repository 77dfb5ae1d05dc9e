// main() of the window tests: the QApplication exists for every test, on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KELVARO"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
