#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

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

}  // namespace
}  // namespace kelvaro
