#pragma once
// StderrHost: the core's host for the command line. Messages go to stderr,
// one line each; progress is drawn on stderr only when it is a terminal, so
// stdout carries nothing but data.

#include <string>

#include "common/host.h"

namespace kelvaro::cli {

class StderrHost final : public Host {
 public:
  StderrHost();
  void SetProgress(int percent) override;
  void ShowMessage(const std::string& text) override;
  void ShowPrompt(const std::string& text) override;
  // Ends a progress line drawn on the terminal, if any.
  void EndProgress();

 private:
  bool terminal_ = false;
  bool progressShown_ = false;
  int lastPercent_ = -1;
};

}  // namespace kelvaro::cli
