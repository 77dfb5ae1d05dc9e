#include "common/trace_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/codepage.h"

namespace kelvaro {

namespace {

// The prefix of every line, "information:".
constexpr std::string_view kTracePrefixUtf8 = "信息:";

std::string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// Creates `path` and any missing parents; failures are left to the open.
void MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!part.empty()) ::mkdir(part.c_str(), 0777);
    if (slash == std::string::npos) break;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// "Log" + yyyymm + ".txt" in `directory`.
std::string MonthFileName(const std::string& directory, int yyyymm) {
  char file[32];
  std::snprintf(file, sizeof file, "Log%06d.txt", yyyymm);
  return directory + "/" + file;
}

// Buffered page lines are written at the latest when they reach this size.
constexpr size_t kPendingLimit = size_t(1) << 20;

int OpenForAppend(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

}  // namespace

std::string DefaultTraceDir() {
  std::string dir = EnvironmentValue("KELVARO_TRACE_DIR");
  if (!dir.empty()) return dir;
  std::string state = EnvironmentValue("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {  // relative values are to be ignored
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) {
      struct passwd entry;
      struct passwd* found = nullptr;
      char buffer[4096];
      if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    state = home + "/.local/state";
  }
  return state + "/kelvaro/Client_Logtmp";
}

TraceLog::TraceLog(std::string directory, std::string prefix, TraceFileMode mode)
    : directory_(std::move(directory)), prefix_(std::move(prefix)), mode_(mode) {
  while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
}

TraceLog::TraceLog(const TextConverter& converter)
    : TraceLog(DefaultTraceDir(), converter.Utf8ToSystem(kTracePrefixUtf8)) {}

TraceLog::~TraceLog() {
  Flush();
  Close();
}

void TraceLog::set_clock(TraceClock clock) { clock_ = std::move(clock); }

std::time_t TraceLog::WallNow() const { return clock_.wall ? clock_.wall() : std::time(nullptr); }

std::chrono::steady_clock::time_point TraceLog::SteadyNow() const {
  return clock_.steady ? clock_.steady() : std::chrono::steady_clock::now();
}

std::string TraceLog::FileNameFor(std::time_t when) const {
  struct tm local;
  if (::localtime_r(&when, &local) == nullptr) return std::string();
  return MonthFileName(directory_, ((local.tm_year + 1900) % 10000) * 100 + local.tm_mon + 1);
}

void TraceLog::Stamp(std::time_t now) {
  if (now == stamped_) return;
  struct tm local;
  if (::localtime_r(&now, &local) == nullptr) return;
  char text[32];
  int year = (local.tm_year + 1900) % 10000;
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  stamp_ = text;
  month_ = year * 100 + local.tm_mon + 1;
  stamped_ = now;
  // Once a second, check that the open file is still the one under its name
  // (someone may have moved or deleted it); if not, reopen, and the new file
  // takes page lines again.
  if (fd_ >= 0) {
    struct stat open_file;
    struct stat named;
    if (::fstat(fd_, &open_file) != 0 || ::stat(MonthFileName(directory_, open_month_).c_str(), &named) != 0 ||
        open_file.st_ino != named.st_ino || open_file.st_dev != named.st_dev) {
      Close();
      if (capped_month_ == open_month_) capped_month_ = -1;
    }
  }
}

void TraceLog::AppendLine(std::string& out, std::string_view message) const {
  out += stamp_;
  out += '\r';
  out += prefix_;
  out += message;
  out += "\r\n";
}

bool TraceLog::EnsureOpen(int month) {
  if (fd_ >= 0 && open_month_ == month) return true;
  Close();
  // After a failure, try again once a second, not for every write.
  if (directory_.empty() || failed_second_ == stamped_) return false;
  MakeDirectories(directory_);
  fd_ = OpenForAppend(MonthFileName(directory_, month));
  open_month_ = month;
  if (fd_ < 0) failed_second_ = stamped_;
  return fd_ >= 0;
}

void TraceLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TraceLog::WriteOut(int month, const std::string& bytes, bool pageLines) {
  int fd = -1;
  if (mode_ == TraceFileMode::KeepOpen) {
    if (!EnsureOpen(month)) return;
    fd = fd_;
  } else {
    if (directory_.empty()) return;
    MakeDirectories(directory_);
    fd = OpenForAppend(MonthFileName(directory_, month));
    if (fd < 0) return;
  }
  std::string_view out = bytes;
  bool notice = false;
  if (capped_month_ != month) {
    struct stat st;
    const uint64_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    const uint64_t room = size < page_line_cap_ ? page_line_cap_ - size : 0;
    if (out.size() > room) {
      // The write that first leaves the file without room for what it has to
      // take stops the page lines, and says so after its own bytes: a page
      // batch keeps only its whole lines that fit; a message is written whole.
      // A file found already at the cap had its notice from that write.
      if (pageLines) {
        const size_t end = room == 0 ? std::string_view::npos : out.rfind('\n', size_t(room) - 1);
        out = out.substr(0, end == std::string_view::npos ? 0 : end + 1);
      }
      notice = room > 0;
      capped_month_ = month;
    }
  } else if (pageLines) {
    out = {};
  }
  if (!pageLines && capped_month_ == month) {
    // Messages pass the page-line cap, up to an allowance of their own: a
    // road that writes many lines as messages, or many runs at once, cannot
    // grow the file without bound.
    struct stat st;
    const uint64_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (size + out.size() > page_line_cap_ + MessageAllowance()) out = {};
  }
  bool ok = out.empty() || WriteAll(fd, out);
  if (ok && notice) {
    std::string cap = page_line_cap_ % (uint64_t(1) << 20) == 0
                          ? std::to_string(page_line_cap_ >> 20) + " MB"
                          : std::to_string(page_line_cap_) + " bytes";
    std::string line;
    AppendLine(line, "trace file reached " + cap + ": page lines are no longer written this month");
    ok = WriteAll(fd, line);
  }
  if (mode_ == TraceFileMode::OpenPerLine) {
    ::close(fd);
  } else if (!ok) {
    Close();
    failed_second_ = stamped_;
  }
}

void TraceLog::WritePending() {
  if (!pending_.empty()) WriteOut(pending_month_, pending_, true);
  pending_.clear();
  last_write_ = SteadyNow();
}

void TraceLog::Flush() {
  try {
    WritePending();
  } catch (...) {
    // Tracing never stops a command.
    pending_.clear();
  }
}

void TraceLog::Write(std::string_view message) {
  try {
    Stamp(WallNow());
    if (stamp_.empty()) return;
    if (!pending_.empty()) WritePending();
    line_.clear();
    AppendLine(line_, message);
    WriteOut(month_, line_, false);
  } catch (...) {
    // Tracing never stops a command.
  }
}

void TraceLog::WritePage(std::string_view message) {
  try {
    Stamp(WallNow());
    if (stamp_.empty() || month_ == capped_month_) return;
    // The lines of one month go to its file: a new month writes the old
    // month's lines first.
    if (!pending_.empty() && pending_month_ != month_) WritePending();
    pending_month_ = month_;
    AppendLine(pending_, message);
    if (pending_.size() >= kPendingLimit || SteadyNow() - last_write_ >= kTraceFlushInterval) WritePending();
  } catch (...) {
    pending_.clear();
  }
}

}  // namespace kelvaro
