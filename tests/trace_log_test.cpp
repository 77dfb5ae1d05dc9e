#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/trace_log.h"

namespace kelvaro {
namespace {

class TraceDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelvaro-trace-XXXXXX";
    root_ = ::mkdtemp(pattern);
    dir_ = root_ + "/nested/Client_Logtmp";  // parents are created on demand
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Stamp(std::time_t t) {
    struct tm local;
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
  }
  static std::string MonthFile(const std::string& dir, std::time_t t) {
    struct tm local;
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "/Log%Y%m.txt", &local);
    return dir + text;
  }

  std::string root_;
  std::string dir_;
};

std::time_t LocalTime(int year, int month, int day) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST_F(TraceDir, LineFormatInTheDirectoryOfTheEnvironment) {
  setenv("KELVARO_TRACE_DIR", dir_.c_str(), 1);
  TextConverter utf8(CodePages{"UTF-8", "CP1252"});
  std::time_t before = std::time(nullptr);
  {
    TraceLog log(utf8);
    EXPECT_EQ(log.directory(), dir_);
    WriteTrace(log, "data page12 file Id1");
  }
  std::time_t after = std::time(nullptr);
  std::string content = Read(MonthFile(dir_, before));
  if (content.empty()) content = Read(MonthFile(dir_, after));  // the month turned meanwhile
  ASSERT_TRUE(std::regex_match(content, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r"
                                                   "\xE4\xBF\xA1\xE6\x81\xAF:data page12 file Id1\r\n")))
      << content;
  std::string stamp = content.substr(0, 19);
  EXPECT_TRUE(stamp >= Stamp(before) && stamp <= Stamp(after)) << stamp;
}

TEST_F(TraceDir, FileNamesAndPrefixInTheSystemCodePage) {
  TraceLog log(dir_ + "/", "P:");
  EXPECT_EQ(log.FileNameFor(LocalTime(2026, 3, 15)), dir_ + "/Log202603.txt");
  EXPECT_EQ(log.FileNameFor(LocalTime(2027, 12, 31)), dir_ + "/Log202712.txt");

  setenv("KELVARO_TRACE_DIR", dir_.c_str(), 1);
  TextConverter gbk(CodePages{"GBK", "GBK"});
  TraceLog chinese(gbk);
  chinese.Write("m");
  TextConverter ansi(CodePages{"CP1252", "CP1252"});
  TraceLog western(ansi);
  western.Write("m");
  std::string content = Read(log.FileNameFor(std::time(nullptr)));
  EXPECT_NE(content.find("\r\xD0\xC5\xCF\xA2:m\r\n"), std::string::npos) << content;
  EXPECT_NE(content.find("\r??:m\r\n"), std::string::npos) << content;
}

TEST_F(TraceDir, DefaultDirectoryFollowsXdgState) {
  unsetenv("KELVARO_TRACE_DIR");
  setenv("XDG_STATE_HOME", "/state", 1);
  EXPECT_EQ(DefaultTraceDir(), "/state/kelvaro/Client_Logtmp");
  setenv("XDG_STATE_HOME", "relative", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultTraceDir(), "/home/someone/.local/state/kelvaro/Client_Logtmp");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(DefaultTraceDir(), "/home/someone/.local/state/kelvaro/Client_Logtmp");
}

TEST_F(TraceDir, LinesAppendAcrossWritesAndInstances) {
  for (TraceFileMode mode : {TraceFileMode::KeepOpen, TraceFileMode::OpenPerLine}) {
    std::string dir = dir_ + (mode == TraceFileMode::KeepOpen ? "/kept" : "/per-line");
    TraceLog probe(dir, "");
    std::string file = probe.FileNameFor(std::time(nullptr));
    std::filesystem::create_directories(dir);
    std::ofstream(file, std::ios::binary) << "earlier\r\n";
    {
      TraceLog log(dir, "I:", mode);
      log.Write("one");
      // Written through at once: readable before the log is closed.
      EXPECT_NE(Read(file).find("I:one\r\n"), std::string::npos);
      log.Write("two");
    }
    TraceLog again(dir, "I:", mode);
    again.Write("");
    std::string content = Read(file);
    EXPECT_TRUE(std::regex_match(content, std::regex("earlier\r\n"
                                                     "[-0-9]{10} [:0-9]{8}\rI:one\r\n"
                                                     "[-0-9]{10} [:0-9]{8}\rI:two\r\n"
                                                     "[-0-9]{10} [:0-9]{8}\rI:\r\n")))
        << content;
  }
}

TEST_F(TraceDir, FailuresAreIgnoredAndLaterLinesStillArrive) {
  // A regular file where a directory should be: neither mkdir nor open works.
  std::string blocker = root_ + "/blocked";
  std::ofstream(blocker) << "x";
  std::string dir = blocker + "/Client_Logtmp";
  TraceLog kept(dir, "I:");
  TraceLog per_line(dir, "I:", TraceFileMode::OpenPerLine);
  EXPECT_NO_THROW(kept.Write("lost"));
  EXPECT_NO_THROW(per_line.Write("lost"));
  TraceLog nowhere("", "I:");
  EXPECT_NO_THROW(nowhere.Write("lost"));

  ::unlink(blocker.c_str());
  ::sleep(1);  // a kept log tries again once a second
  kept.Write("kept");
  per_line.Write("per line");
  std::string content = Read(kept.FileNameFor(std::time(nullptr)));
  EXPECT_EQ(content.find("lost"), std::string::npos);
  EXPECT_NE(content.find("I:kept\r\n"), std::string::npos) << content;
  EXPECT_NE(content.find("I:per line\r\n"), std::string::npos) << content;
}

TEST_F(TraceDir, KeptFileRemovedMeanwhileIsCreatedAgain) {
  TraceLog log(dir_, "I:");
  log.Write("first");
  std::string file = log.FileNameFor(std::time(nullptr));
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ::sleep(1);  // the open file is checked against its name once a second
  log.Write("second");
  std::string content = Read(log.FileNameFor(std::time(nullptr)));
  EXPECT_NE(content.find("I:second\r\n"), std::string::npos) << content;
}

// A log whose clocks the test moves: the wall clock picks stamp and month,
// the steady clock times the batches.
struct ManualClock {
  std::time_t wall = std::time(nullptr);
  std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};  // long after the log's last write
  TraceClock Clock() {
    return TraceClock{[this] { return wall; }, [this] { return steady; }};
  }
};

// The messages of the lines of `content`, in order (stamp and prefix cut off).
std::vector<std::string> Messages(const std::string& content, const std::string& prefix) {
  std::vector<std::string> messages;
  size_t at = 0;
  while (at < content.size()) {
    const size_t end = content.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string line = content.substr(at, end - at);
    const size_t p = line.find("\r" + prefix);
    messages.push_back(p == std::string::npos ? line : line.substr(p + 1 + prefix.size()));
    at = end + 2;
  }
  return messages;
}

TEST_F(TraceDir, PageLinesAreBatchedAndMessagesWrittenAtOnceInOrder) {
  for (TraceFileMode mode : {TraceFileMode::KeepOpen, TraceFileMode::OpenPerLine}) {
    const std::string dir = dir_ + (mode == TraceFileMode::KeepOpen ? "/kept" : "/per-line");
    ManualClock clock;
    std::string file;
    {
      TraceLog log(dir, "I:", mode);
      log.set_clock(clock.Clock());
      file = log.FileNameFor(clock.wall);
      log.WritePage("page 1");  // the first line after a long pause goes out at once
      clock.steady += std::chrono::milliseconds(10);
      log.WritePage("page 2");
      log.WritePage("page 3");
      EXPECT_EQ(Messages(Read(file), "I:"), (std::vector<std::string>{"page 1"}));
      // A message goes to the file at once, after the page lines before it.
      log.Write("error A");
      EXPECT_EQ(Messages(Read(file), "I:"), (std::vector<std::string>{"page 1", "page 2", "page 3", "error A"}));
      clock.steady += std::chrono::milliseconds(20);
      log.WritePage("page 4");
      clock.steady += std::chrono::milliseconds(29);
      log.WritePage("page 5");  // 49 ms after the last write: still held
      EXPECT_EQ(Messages(Read(file), "I:").size(), 4u);
      clock.steady += std::chrono::milliseconds(1);
      log.WritePage("page 6");  // 50 ms: the batch goes out
      EXPECT_EQ(Messages(Read(file), "I:").back(), "page 6");
      log.WritePage("page 7");
      log.Flush();
      EXPECT_EQ(Messages(Read(file), "I:").back(), "page 7");
      log.WritePage("page 8");  // left to the destructor
    }
    EXPECT_EQ(Messages(Read(file), "I:"), (std::vector<std::string>{"page 1", "page 2", "page 3", "error A",
                                                                      "page 4", "page 5", "page 6", "page 7",
                                                                      "page 8"}))
        << static_cast<int>(mode);
  }
}

TEST_F(TraceDir, CapStopsPageLinesWithOneNoticeWhileMessagesGoOn) {
  ManualClock clock;
  const std::string notice = "trace file reached 300 bytes: page lines are no longer written this month";
  std::string file;
  {
    TraceLog log(dir_, "I:");
    log.set_clock(clock.Clock());
    log.set_page_line_cap(300);
    EXPECT_EQ(log.page_line_cap(), 300u);
    file = log.FileNameFor(clock.wall);
    // Each page line is 19 + 1 + 2 + 7 + 2 = 31 bytes.
    for (int i = 0; i < 40; ++i) {
      log.WritePage("page " + std::to_string(10 + i));
      if (i % 10 == 9) log.Write("message " + std::to_string(i));
      if (i % 3 == 0) clock.steady += std::chrono::milliseconds(50);
    }
  }
  {
    // Another log on the same file: its page lines do not fit either, and it
    // writes no second notice.
    TraceLog later(dir_, "I:");
    later.set_page_line_cap(300);
    later.WritePage("page 99");
    later.Write("message later");
  }
  const std::string content = Read(file);
  const std::vector<std::string> lines = Messages(content, "I:");
  std::vector<std::string> pages;
  std::vector<std::string> messages;
  size_t notices = 0;
  size_t noticeAt = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("page ", 0) == 0) {
      pages.push_back(lines[i]);
      EXPECT_EQ(notices, 0u) << "a page line after the notice: " << lines[i];
    } else if (lines[i] == notice) {
      ++notices;
      noticeAt = i;
    } else {
      messages.push_back(lines[i]);
    }
  }
  EXPECT_EQ(notices, 1u) << content;
  EXPECT_EQ(messages,
            (std::vector<std::string>{"message 9", "message 19", "message 29", "message 39", "message later"}));
  // The page lines are the first ones, in order, and end within the cap.
  ASSERT_FALSE(pages.empty());
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], "page " + std::to_string(10 + i));
  EXPECT_LE(content.find("\r\n", content.find(pages.back())) + 2, 300u);
  EXPECT_GT(noticeAt, 0u);
}

// Two processes writing page lines and messages at once, past the cap:
// messages go on up to the allowance, then nothing grows the file.
TEST_F(TraceDir, CapHoldsForMessagesAndForTwoProcessesAtOnce) {
  std::string file;
  {
    TraceLog probe(dir_, "I:");
    file = probe.FileNameFor(std::time(nullptr));
  }
  constexpr int kLines = 20000;  // 2 x 20000 messages of ~60 bytes: past 1 MiB
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = ::fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      TraceLog log(dir_, "I:");
      log.set_page_line_cap(300);
      for (int i = 0; i < kLines; ++i) {
        log.WritePage("page " + std::to_string(i));
        log.Write("data page " + std::to_string(i) + " of process " + std::to_string(k) + " could not be read");
      }
      log.Flush();
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string content = Read(file);
  TraceLog sizes(dir_, "I:");
  sizes.set_page_line_cap(300);
  // Each process may have one line in flight when the other fills the file.
  EXPECT_LE(content.size(), 300 + sizes.MessageAllowance() + 2 * 200);
  EXPECT_GT(content.size(), sizes.MessageAllowance() / 2);
  // (The notice of the page-line cap is written by the process whose write
  // first finds no room; two writes racing across the cap may both fit and
  // leave it to none, so it is not looked for here.)
}

TEST_F(TraceDir, PageLinesOfTheOldMonthGoToItsFile) {
  ManualClock clock;
  clock.wall = LocalTime(2026, 1, 31) + 11 * 3600 + 59 * 60 + 59;  // 23:59:59
  TraceLog log(dir_, "I:");
  log.set_clock(clock.Clock());
  log.set_page_line_cap(200);
  // January reaches its cap.
  for (int i = 0; i < 10; ++i) log.WritePage("january " + std::to_string(i));
  clock.steady += std::chrono::milliseconds(10);
  log.WritePage("january last");
  clock.wall += 1;  // February: a new file, page lines again
  log.WritePage("february 0");
  log.Write("february message");
  const std::vector<std::string> january = Messages(Read(dir_ + "/Log202601.txt"), "I:");
  const std::vector<std::string> february = Messages(Read(dir_ + "/Log202602.txt"), "I:");
  ASSERT_FALSE(january.empty());
  EXPECT_EQ(january.front(), "january 0");
  EXPECT_EQ(january.back(), "trace file reached 200 bytes: page lines are no longer written this month");
  EXPECT_EQ(february, (std::vector<std::string>{"february 0", "february message"}));
}

}  // namespace
}  // namespace kelvaro
