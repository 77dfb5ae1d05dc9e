#pragma once
// The host: the only way the core reaches a front end.
//
// Long core operations (mounting files, page runs) report progress and let the
// front end handle its pending events through this interface, and show the
// few failure messages of the commands through it. The core never blocks on
// the host and never assumes one exists: NullHost does nothing.
//
// Contract:
//  - SetProgress(percent): 0..100, the gauge of the running command.
//  - BeginStep(name, totalPages): a step of the running command starts:
//    "mount" (every page of the files), "catalog" (the system tables' pages),
//    or a table read named by the table ("" when the caller gave no name).
//    A new long scan (a page carver, say) begins its own step the same way,
//    with its name and the pages it will visit.
//    StepPages(done) then tells the pages of that step done so far, at the
//    pace of SetProgress; `done` never passes totalPages. Both do nothing by
//    default: a host that shows a gauge alone needs neither.
//  - PumpMessages(): lets the front end repaint and handle pending input.
//    The core calls it at most every ~50 ms (see ProgressThrottle).
//  - ShowMessage(text): a plain message box (no caption) with an OK button.
//  - ShowPrompt(text): a message box captioned with message 34 ("Prompt").
//  - AskYesNo(caption, text): a YES/NO question; true for YES. A host that
//    cannot ask answers YES.
//  - StopRequested(): true once the user asked the running command to stop
//    (read after each message pump); a page run then ends after the page it
//    has just parsed, keeping the rows read so far. False by default.
//  All texts are in the system code page.

#include <chrono>
#include <cstdint>
#include <string>

namespace kelvaro {

class Host {
 public:
  virtual ~Host() = default;
  virtual void SetProgress(int percent) { (void)percent; }
  virtual void BeginStep(const std::string& name, int64_t totalPages) {
    (void)name;
    (void)totalPages;
  }
  virtual void StepPages(int64_t donePages) { (void)donePages; }
  virtual void PumpMessages() {}
  virtual void ShowMessage(const std::string& text) { (void)text; }
  virtual void ShowPrompt(const std::string& text) { (void)text; }
  virtual bool AskYesNo(const std::string& caption, const std::string& text) {
    (void)caption;
    (void)text;
    return true;
  }
  virtual bool StopRequested() { return false; }
};

// A host that ignores everything; for tests and batch use.
class NullHost final : public Host {};

// Rate limiter for progress: Due() is true at most once per interval (and on
// the first call), so a loop over millions of pages updates the gauge and
// pumps messages about 20 times a second instead of once per page.
class ProgressThrottle {
 public:
  explicit ProgressThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : interval_(interval) {}
  bool Due() {
    auto now = std::chrono::steady_clock::now();
    if (first_ || now - last_ >= interval_) {
      first_ = false;
      last_ = now;
      return true;
    }
    return false;
  }

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
  bool first_ = true;
};

}  // namespace kelvaro
