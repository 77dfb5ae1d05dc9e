#pragma once
// Helpers of the window tests: screenshots of what the user sees, and a main
// window in English ready to use.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/form1.h"
#include "support/scripted_dialogs.h"

namespace kelvaro::testing {

// Saves `window` as <build>/screenshots/<name>.png (what QWidget::grab shows).
void SaveScreenshot(QWidget* window, const std::string& name);

// Shows `window`, makes it the active window and waits until it is.
void ShowActive(QWidget* window);

// A main window created as the launcher creates it, in English (no local
// language file), with scripted dialogs; shown and active.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  AppState state;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
};

// A main window that opens a real data file and scans its catalog, with the
// tree lookups the flow tests share.
class ScannedWindowTest : public MainWindowTest {
 protected:
  // "1 open ..." with the file chosen in the dialog, then "2 tables".
  // The fixtures are shared with the test programs of other build trees,
  // which may hold a file's lock for a moment: a scan that could not open
  // the file is run again (its message dropped) for up to 10 s.
  void OpenAndScan(const std::string& path);
  QTreeWidgetItem* Top();
  // The child of the root captioned `name` (a failure, and the root, if none).
  QTreeWidgetItem* Node(const std::string& name);
  // Selects the node of `name` as a click in the tree does.
  void Select(const std::string& name);
  std::vector<std::string> ObjectNames() const;
};

}  // namespace kelvaro::testing
