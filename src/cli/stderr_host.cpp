#include "cli/stderr_host.h"

#include <unistd.h>

#include <cstdio>

namespace kelvaro::cli {

StderrHost::StderrHost() : terminal_(::isatty(STDERR_FILENO) != 0) {}

void StderrHost::SetProgress(int percent) {
  if (!terminal_ || percent == lastPercent_) return;
  lastPercent_ = percent;
  progressShown_ = true;
  std::fprintf(stderr, "\r%3d%%", percent);
  std::fflush(stderr);
}

void StderrHost::EndProgress() {
  if (progressShown_) std::fputs("\r    \r", stderr);
  progressShown_ = false;
  lastPercent_ = -1;
}

void StderrHost::ShowMessage(const std::string& text) {
  EndProgress();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void StderrHost::ShowPrompt(const std::string& text) { ShowMessage(text); }

}  // namespace kelvaro::cli
