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

bool WriteAll(int fd, const std::string& bytes) {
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

TraceLog::~TraceLog() { Close(); }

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
  // (someone may have moved or deleted it); if not, reopen.
  if (fd_ >= 0) {
    struct stat open_file;
    struct stat named;
    if (::fstat(fd_, &open_file) != 0 || ::stat(MonthFileName(directory_, open_month_).c_str(), &named) != 0 ||
        open_file.st_ino != named.st_ino || open_file.st_dev != named.st_dev)
      Close();
  }
}

bool TraceLog::EnsureOpen() {
  if (fd_ >= 0 && open_month_ == month_) return true;
  Close();
  // After a failure, try again once a second, not for every page.
  if (directory_.empty() || failed_second_ == stamped_) return false;
  MakeDirectories(directory_);
  fd_ = OpenForAppend(MonthFileName(directory_, month_));
  open_month_ = month_;
  if (fd_ < 0) failed_second_ = stamped_;
  return fd_ >= 0;
}

void TraceLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TraceLog::Write(std::string_view message) {
  try {
    Stamp(std::time(nullptr));
    if (stamp_.empty()) return;
    line_.clear();
    line_ += stamp_;
    line_ += '\r';
    line_ += prefix_;
    line_ += message;
    line_ += "\r\n";
    if (mode_ == TraceFileMode::KeepOpen) {
      if (EnsureOpen() && !WriteAll(fd_, line_)) {
        Close();
        failed_second_ = stamped_;
      }
      return;
    }
    if (directory_.empty()) return;
    MakeDirectories(directory_);
    int fd = OpenForAppend(MonthFileName(directory_, month_));
    if (fd < 0) return;
    WriteAll(fd, line_);
    ::close(fd);
  } catch (...) {
    // Tracing never stops a command.
  }
}

}  // namespace kelvaro
