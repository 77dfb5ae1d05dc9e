/*
 * Builds the progress text from the step's page counts and elapsed time. The rate and the time
 * left appear only once kSettleSeconds have passed with pages done. Parts are then dropped from
 * the end until the text fits the terminal.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvaro::cli {

namespace {

constexpr double kPageBytes = 8192.0;
constexpr int kLeastWidth = 10;

}  // namespace

std::string DurationText(double seconds) {
  // Rounds up, so 0.2 s shows as "0:01" and 3661 s as "1:01:01"; zero or negative time shows
  // "0:00".
  const int64_t whole = seconds <= 0 ? 0 : int64_t(std::ceil(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(whole / 3600), int(whole / 60 % 60),
                  int(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", int(whole / 60), int(whole % 60));
  }
  return text;
}

std::string FormatProgressLine(const std::string& step, int64_t donePages, int64_t totalPages, double seconds,
                               int width) {
  const std::string name = step.empty() ? "table" : step;
  // Keeps done within 0..total, and a negative total counts as 0.
  const int64_t done = std::clamp<int64_t>(donePages, 0, std::max<int64_t>(totalPages, 0));
  const std::string counts = ": " + std::to_string(done) + "/" + std::to_string(std::max<int64_t>(totalPages, 0)) +
                             " pages";
  std::string rate;
  std::string left;
  if (seconds >= kSettleSeconds && done > 0) {
    char text[48];
    // 1000 pages in 2 s: 1000 × 8192 / 1e6 / 2 = 4.096, shown as "  4.1 MB/s".
    std::snprintf(text, sizeof text, "  %.1f MB/s", double(done) * kPageBytes / 1e6 / seconds);
    rate = text;
    // Extrapolates at the pace so far: 500 of 1500 pages in 10 s gives 1000 × 10 / 500 = 20 s,
    // shown as "  0:20 left".
    left = "  " + DurationText(double(totalPages - done) * seconds / double(done)) + " left";
  }
  // A width below 10 counts as 10; one column is kept free.
  const size_t room = size_t(std::max(width, kLeastWidth) - 1);
  if (name.size() + counts.size() + rate.size() + left.size() <= room) return name + counts + rate + left;
  if (name.size() + counts.size() + rate.size() <= room) return name + counts + rate;
  if (name.size() + counts.size() <= room) return name + counts;
  // The name is cut short; the counts stay whole while they fit.
  const std::string cut = "...";
  if (counts.size() + cut.size() + 1 <= room) return name.substr(0, room - counts.size() - cut.size()) + cut + counts;
  // When even "..." plus the counts do not fit, the joined text is cut at the room.
  return (name + counts).substr(0, room);
}

}  // namespace kelvaro::cli
