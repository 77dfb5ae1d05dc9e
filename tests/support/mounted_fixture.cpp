/*
 * Mounts one data file per fixture and parses chosen data pages of one object from it;
 * RetryWhileLocked repeats an attempt every 100 ms until it succeeds or time runs out.
 */
#include "support/mounted_fixture.h"

#include <chrono>
#include <thread>

namespace kelvaro::testing {

// Always makes at least one attempt, even when seconds is zero or negative.
bool RetryWhileLocked(const std::function<bool()>& attempt, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Relies on records_ being declared before mounted_, so Mount runs on an already constructed
// member.
MountedFixture::MountedFixture(const std::string& path) : mounted_(records_.Mount(path)) {}

int MountedFixture::ParsePages(int32_t objectId, const ColumnDescriptors& columns, RowSink& sink,
                               const std::function<bool(const PageDirectoryEntry&)>& take) {
  const PageParseContext context = records_.ParseContext(sink, columns);
  const PageDirectory& pages = records_.files.directory;
  int parsed = 0;
  for (size_t n = 0; n < pages.size(); ++n) {
    const PageDirectoryEntry& e = pages[n];
    if (e.pageType != 1 || e.objectId != objectId) continue;
    if (take && !take(e)) continue;
    if (ParsePage(context, objectId, int32_t(n))) ++parsed;
  }
  return parsed;
}

}  // namespace kelvaro::testing
