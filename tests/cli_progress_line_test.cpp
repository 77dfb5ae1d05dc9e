// The progress line of kelvaro-cli: counts, rate, time left and how the line
// is shortened on a narrow terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "cli/progress_line.h"

namespace kelvaro::cli {
namespace {

// One case of the table: the step name, pages done and total, elapsed seconds and terminal columns
// passed to FormatProgressLine, with the exact text expected back.
struct LineCase {
  const char* what;
  std::string step;
  int64_t done;
  int64_t total;
  double seconds;
  int width;
  std::string expected;
};

TEST(ProgressLine, ShowsStepCountsRateAndTimeLeft) {
  // Worked example: catalog at 100 pages in 1 s reads 100 pages/s (819200 bytes, shown as 0.8
  // MB/s), so 9900 pages are left for 99 s, shown as 1:39; big at 1 page/s leaves 3999 s, shown as
  // 1:06:39.
  const LineCase cases[] = {
      {"counts alone before the rate settles", "Orders", 10, 5678, 0.1, 80, "Orders: 10/5678 pages"},
      {"no pages yet", "mount", 0, 416, 2.0, 80, "mount: 0/416 pages"},
      // 1000 pages of 8192 bytes in 1 s: 8.192 MB/s; 1000 more pages: 1 s.
      {"rate and time left", "Orders", 1000, 2000, 1.0, 80, "Orders: 1000/2000 pages  8.2 MB/s  0:01 left"},
      {"time left over a minute", "catalog", 100, 10000, 1.0, 80, "catalog: 100/10000 pages  0.8 MB/s  1:39 left"},
      {"minutes", "catalog", 100, 1000, 10.0, 80, "catalog: 100/1000 pages  0.1 MB/s  1:30 left"},
      {"time left over an hour", "big", 1, 4000, 1.0, 80, "big: 1/4000 pages  0.0 MB/s  1:06:39 left"},
      {"done", "Orders", 50, 50, 2.0, 80, "Orders: 50/50 pages  0.2 MB/s  0:00 left"},
      {"done past the total is held at it", "Orders", 60, 50, 2.0, 80, "Orders: 50/50 pages  0.2 MB/s  0:00 left"},
      {"an unnamed table read", "", 1, 2, 0.0, 80, "table: 1/2 pages"},
      // A line keeps width - 1 columns: the time left goes first, then the rate.
      {"narrow: no time left", "Orders", 1000, 2000, 1.0, 36, "Orders: 1000/2000 pages  8.2 MB/s"},
      {"narrower: no rate", "Orders", 1000, 2000, 1.0, 30, "Orders: 1000/2000 pages"},
      {"narrower still: the name cut", "Order Details", 1000, 2000, 1.0, 24, "Ord...: 1000/2000 pages"},
      {"tiny: cut to the width", "Order Details", 1000, 2000, 1.0, 12, "Order Detai"},
  };
  for (const LineCase& c : cases) {
    const std::string line = FormatProgressLine(c.step, c.done, c.total, c.seconds, c.width);
    EXPECT_EQ(line, c.expected) << c.what;
    // The bound is the width, or 10 when the width is smaller; at width 12 the cut name "Order
    // Detai" is 11 characters long.
    EXPECT_LT(line.size(), size_t(std::max(c.width, 10))) << c.what << ": the line leaves the last column free";
  }
}

TEST(ProgressLine, DurationsRoundUpToWholeSeconds) {
  // Seconds round up to whole ones and negatives clamp to zero: 0.2 gives 0:01, and 3599.5 becomes
  // 3600, which moves into hours as 1:00:00.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0:00"}, {-3.0, "0:00"}, {0.2, "0:01"}, {59.0, "0:59"}, {60.0, "1:00"}, {3599.5, "1:00:00"}, {3661.0, "1:01:01"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace kelvaro::cli
