#pragma once
// StderrHost: the core's host for the command line. Messages go to stderr,
// one line each. When stderr is a terminal, the steps the core reports
// (mount, catalog, a table's read) are drawn as one line updated in place
// (progress_line.h), at most every 100 ms, and cleared before any message
// and at the end of the step's command; when it is not a terminal, or with
// --quiet, nothing of it is written. stdout carries nothing but data.

#include <chrono>
#include <cstdint>
#include <string>

#include "common/host.h"

namespace kelvaro::cli {

class StderrHost final : public Host {
 public:
  StderrHost();
  void BeginStep(const std::string& name, int64_t totalPages) override;
  void StepPages(int64_t donePages) override;
  void ShowMessage(const std::string& text) override;
  void ShowPrompt(const std::string& text) override;
  // Ends a progress line drawn on the terminal, if any.
  void EndProgress();
  // --quiet: no progress line.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  void Draw();

  bool terminal_ = false;
  bool quiet_ = false;
  std::string step_;
  int64_t totalPages_ = 0;
  int64_t donePages_ = 0;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point drawn_{};
  size_t shownLength_ = 0;  // columns of the line on the terminal; 0: none
};

}  // namespace kelvaro::cli
