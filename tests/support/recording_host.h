#pragma once
// RecordingHost: a Host that keeps every message, prompt and question it is
// shown, in order (each list on its own and both together in `shown`), every progress
// value and the last one; nothing is pumped. StopRequested answers
// `stopRequested`.

#include <string>
#include <vector>

#include "common/host.h"

namespace kelvaro::testing {

class RecordingHost final : public Host {
 public:
  void SetProgress(int percent) override {
    progress = percent;
    progressValues.push_back(percent);
  }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    shown.push_back(text);
  }
  void ShowPrompt(const std::string& text) override {
    prompts.push_back(text);
    shown.push_back(text);
  }
  // Keeps the question (caption, text) and answers `yesNoAnswer`.
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "|" + text);
    return yesNoAnswer;
  }
  bool StopRequested() override { return stopRequested; }
  // Forgets everything recorded so far.
  void Clear() {
    messages.clear();
    prompts.clear();
    shown.clear();
    progressValues.clear();
    questions.clear();
    progress = -1;
  }

  std::vector<std::string> messages;
  std::vector<std::string> prompts;
  std::vector<std::string> shown;  // messages and prompts, in the order shown
  std::vector<int> progressValues;
  int progress = -1;
  std::vector<std::string> questions;  // "caption|text" of each YES/NO question
  bool yesNoAnswer = true;
  bool stopRequested = false;
};

}  // namespace kelvaro::testing
