#pragma once
// The progress line kelvaro-cli draws on a terminal: what runs, pages done of
// the step's total, the read rate and the time left, e.g.
//   Orders: 1234/5678 pages  52.1 MB/s  0:07 left
// The rate (in MB of 1,000,000 bytes, a page being 8192 bytes) and the time
// left are shown once the step has run for kSettleSeconds with pages done;
// before that, and when the total is unknown, the line has the counts alone.
// The line fits in `width - 1` columns (a line that fills the last column
// wraps on some terminals): the time left goes first, then the rate, then
// the step's name is cut short with "...".

#include <cstdint>
#include <string>

namespace kelvaro::cli {

inline constexpr double kSettleSeconds = 0.25;

// "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded up.
std::string DurationText(double seconds);

// `step` empty: a table read whose caller gave no name ("table").
std::string FormatProgressLine(const std::string& step, int64_t donePages, int64_t totalPages, double seconds,
                               int width);

}  // namespace kelvaro::cli
