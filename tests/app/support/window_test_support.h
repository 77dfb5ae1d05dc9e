#pragma once
// Helpers of the window tests: screenshots of what the user sees, and a main
// window in English ready to use.

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace kelvaro::testing
