/*
 * Draws the steps the core reports as one progress line on stderr, only when stderr is a terminal.
 * BeginStep resets the counts and draws at once, and StepPages redraws at most every
 * kRedrawInterval. EndProgress blanks the line, and every message calls it first. shownLength_
 * records how many columns are on screen, so that a shorter line or the clearing can cover them.
 */
#include "cli/stderr_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/progress_line.h"

namespace kelvaro::cli {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval(100);
constexpr int kDefaultWidth = 80;

int TerminalWidth() {
  winsize size{};
  // Falls back to 80 columns when the ioctl fails or reports zero columns.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return int(size.ws_col);
  return kDefaultWidth;
}

}  // namespace

StderrHost::StderrHost() : terminal_(::isatty(STDERR_FILENO) != 0) {}

void StderrHost::BeginStep(const std::string& name, int64_t totalPages) {
  step_ = name;
  totalPages_ = totalPages;
  donePages_ = 0;
  started_ = std::chrono::steady_clock::now();
  Draw();  // a new step shows its name at once
}

void StderrHost::StepPages(int64_t donePages) {
  donePages_ = donePages;
  if (std::chrono::steady_clock::now() - drawn_ >= kRedrawInterval) Draw();
}

void StderrHost::Draw() {
  if (!terminal_ || quiet_) return;
  const auto now = std::chrono::steady_clock::now();
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  const std::string line = FormatProgressLine(step_, donePages_, totalPages_, seconds, TerminalWidth());
  // Spaces cover what is left of a longer line drawn before.
  const size_t pad = shownLength_ > line.size() ? shownLength_ - line.size() : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), int(pad), "");
  if (pad > 0) std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  shownLength_ = line.size();
}

void StderrHost::EndProgress() {
  if (shownLength_ > 0) {
    // Overwrites the drawn columns with spaces and returns to column 0, so the next output starts
    // on a clean line.
    std::fprintf(stderr, "\r%*s\r", int(shownLength_), "");
    std::fflush(stderr);
  }
  shownLength_ = 0;
}

void StderrHost::ShowMessage(const std::string& text) {
  EndProgress();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void StderrHost::ShowPrompt(const std::string& text) { ShowMessage(text); }

}  // namespace kelvaro::cli
