/*
 * Helpers shared by the window tests. SaveScreenshot and ShowActive act on any widget. SetUp loads
 * the English message tables before it builds TForm1 on the fixture's state and dialogs.
 * OpenAndScan drives the real "open" and "tables" buttons. The tree helpers read the first
 * top-level item as the table root.
 */
#include "support/window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "localisation/message_table.h"
#include "support/mounted_fixture.h"

namespace kelvaro::testing {

void SaveScreenshot(QWidget* window, const std::string& name) {
  // Pending paint and layout events are handled first, so the grab shows the window's current
  // state.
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
  // The directory does not exist, so no local language file is loaded.
  LoadLocalTable(state.tables, "/nonexistent-kelvaro-dir/");
  SelectLanguage(state.tables, 1);
  form = std::make_unique<TForm1>(state, dialogs);
  ShowActive(form.get());
}

void MainWindowTest::TearDown() { form.reset(); }

void ScannedWindowTest::OpenAndScan(const std::string& path) {
  // The answer is queued before the click, so the file dialog that BitBtn1 opens takes it.
  dialogs.AnswerFile(QString::fromStdString(path));
  form->BitBtn1->click();
  RetryWhileLocked([&] {
    // A lock is recognised when the click added exactly one call, the primary file is still
    // closed, and that call's text begins "file open error". Returning false asks for another try.
    const size_t before = dialogs.calls.size();
    form->Button1->click();
    const bool locked = dialogs.calls.size() == before + 1 && !state.files.PrimaryFile.IsOpen() &&
                        dialogs.calls.back().text.startsWith(QStringLiteral("file open error"));
    // The message is dropped so that tests counting dialogs.calls see only the open dialog.
    if (locked) dialogs.calls.resize(before);  // the message of a locked file is not the test's
    return !locked;
  });
}

QTreeWidgetItem* ScannedWindowTest::Top() { return form->TreeView1->topLevelItem(0); }

QTreeWidgetItem* ScannedWindowTest::Node(const std::string& name) {
  QTreeWidgetItem* top = Top();
  // Searches the root's children by caption and returns the first match.
  for (int i = 0; i < top->childCount(); ++i) {
    if (top->child(i)->text(0).toStdString() == name) return top->child(i);
  }
  ADD_FAILURE() << name << " is not in the tree";
  // The root is returned so callers still get a valid item after the failure.
  return top;
}

void ScannedWindowTest::Select(const std::string& name) { form->TreeView1->setCurrentItem(Node(name)); }

std::vector<std::string> ScannedWindowTest::ObjectNames() const {
  std::vector<std::string> names;
  for (const ObjectRow& o : state.store.ObjectRows) names.push_back(o.name);
  return names;
}

}  // namespace kelvaro::testing
