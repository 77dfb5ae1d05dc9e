#pragma once
// RecordingHost: a Host that keeps every message and prompt it is shown, in
// order, and the last progress value; nothing is pumped.

#include <string>
#include <vector>

#include "common/host.h"

namespace kelvaro::testing {

class RecordingHost final : public Host {
 public:
  void SetProgress(int percent) override { progress = percent; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowPrompt(const std::string& text) override { prompts.push_back(text); }

  std::vector<std::string> messages;
  std::vector<std::string> prompts;
  int progress = -1;
};

}  // namespace kelvaro::testing
