#pragma once
// QtHost: the core's Host for the main window. Progress moves the window's
// gauge (a QProgressBar of 0..100), the message pump runs the pending Qt
// events (repaint, input: clicks on commands are ignored by the command gate
// while a command runs), and the core's messages go through the dialogs:
// ShowMessage as a plain box, ShowPrompt captioned with message 34 "Prompt",
// AskYesNo as the dialogs' YES/NO question.
// `beforePump`, when set, runs before every pump (the window shows the grid
// rows appended since the last one). RequestStop makes StopRequested true
// until ClearStop (the window clears it when a command starts).

#include <functional>

#include "common/host.h"

class QProgressBar;

namespace kelvaro {

class Dialogs;
struct MessageTables;

class QtHost final : public Host {
 public:
  QtHost(QProgressBar* gauge, Dialogs& dialogs, const MessageTables& tables)
      : gauge_(gauge), dialogs_(dialogs), tables_(tables) {}

  void SetProgress(int percent) override;
  void PumpMessages() override;
  void ShowMessage(const std::string& text) override;
  void ShowPrompt(const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  bool StopRequested() override { return stop_; }
  void RequestStop() { stop_ = true; }
  void ClearStop() { stop_ = false; }

  std::function<void()> beforePump;

 private:
  QProgressBar* gauge_;
  Dialogs& dialogs_;
  const MessageTables& tables_;
  bool stop_ = false;
};

}  // namespace kelvaro
