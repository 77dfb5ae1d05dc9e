#include "support/mounted_fixture.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/host.h"
#include "storage/mount.h"
#include "storage/version.h"

namespace kelvaro::testing {

bool RetryWhileLocked(const std::function<bool()>& attempt, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

namespace {
std::filesystem::path PrivateTraceDir() {
  static std::atomic<int> serial{0};
  return std::filesystem::temp_directory_path() /
         ("kelvaro-fixture-trace-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
}
}  // namespace

MountedFixture::MountedFixture(const std::string& path)
    : converter_(CodePages{"UTF-8", "CP1252"}), traceDir_(PrivateTraceDir()), trace_(traceDir_.string(), "I:") {
  BuildEnglishTable(messages_);
  SelectLanguage(messages_, 1);
  MountRequest request;
  request.primaryPath = path;
  mounted_ = RetryWhileLocked([&] {
    SqlVersion choice = SqlVersion::k2000;
    NullHost host;
    return MountFileSet(request, files_, choice, shared_, messages_, host);
  });
}

MountedFixture::~MountedFixture() {
  files_.CloseFiles();
  std::error_code ec;
  std::filesystem::remove_all(traceDir_, ec);
}

int MountedFixture::ParsePages(int32_t objectId, const ColumnDescriptors& columns, RowSink& sink,
                               const std::function<bool(const PageDirectoryEntry&)>& take) {
  PageParseContext context{files_, columns, shared_, skip_, trace_, converter_, messages_, sink};
  int parsed = 0;
  for (size_t n = 0; n < files_.directory.size(); ++n) {
    const PageDirectoryEntry& e = files_.directory[n];
    if (e.pageType != 1 || e.objectId != objectId) continue;
    if (take && !take(e)) continue;
    if (ParsePage(context, objectId, int32_t(n))) ++parsed;
  }
  return parsed;
}

}  // namespace kelvaro::testing
