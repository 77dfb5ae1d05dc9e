// kelvaro-cli's progress line on a terminal (a pseudo-terminal as its
// stderr), nothing of it on a pipe, and --quiet: no notes, the damage
// summary kept.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "support/cli_runner.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

struct TerminalRun {
  int status = -1;
  std::string err;  // what the terminal received (stderr; stdout goes to /dev/null)
};

// Runs kelvaro-cli with `arguments` (plain words, no shell) with its stderr on
// a pseudo-terminal and its stdout on /dev/null.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 24;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  const std::string program = testing::CliPath();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::dup2(slave, STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child's side is closed
    run.err.append(buffer, size_t(got));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CliProgress, TerminalShowsOneLineOfStepsThatEndsCleared) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  const TerminalRun run = RunOnTerminal({"rows", "--table", "Order Details", path});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each step shows its name and pages on the same line, redrawn with \r.
  for (const char* step : {"\rmount: ", "\rcatalog: ", "\rOrder Details: "}) {
    EXPECT_NE(run.err.find(step), std::string::npos) << step << " in " << run.err;
  }
  EXPECT_NE(run.err.find(" pages"), std::string::npos);
  EXPECT_LT(run.err.find("\rmount: "), run.err.find("\rcatalog: "));
  EXPECT_LT(run.err.find("\rcatalog: "), run.err.find("\rOrder Details: "));
  // The old bare percentages are gone.
  EXPECT_EQ(run.err.find("100%"), std::string::npos);
  // The line is cleared (spaces, back to the line's start) before the summary,
  // and no line of progress ends in a newline.
  const std::string summary = "2155 rows from";
  const size_t at = run.err.find(summary);
  ASSERT_NE(at, std::string::npos) << run.err;
  ASSERT_GE(at, 2u);
  EXPECT_EQ(run.err.substr(at - 2, 2), " \r");
  EXPECT_EQ(run.err.substr(0, at).find('\n'), std::string::npos);
  // --quiet: nothing but what a failure would say.
  const TerminalRun quiet = RunOnTerminal({"--quiet", "rows", "--table", "Order Details", path});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(CliProgress, PipeGetsNoProgress) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  const testing::CliRun run = testing::RunCli("rows --table 'Order Details' " + testing::Quote(path));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "2155 rows from 9 of 9 pages\n");
}

TEST(CliProgress, QuietDropsNotesAndCounts) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(path, "cinema-2022/TieuLuanSQL.mdf");
  const testing::CliRun plain = testing::RunCli("rows --table Ve " + testing::Quote(path));
  ASSERT_EQ(plain.status, 0);
  EXPECT_NE(plain.err.find("kelvaro-cli: columns"), std::string::npos) << "the collation note: " << plain.err;
  for (const std::string words : {"--quiet rows --table Ve ", "rows --quiet --table Ve "}) {
    const testing::CliRun quiet = testing::RunCli(words + testing::Quote(path));
    EXPECT_EQ(quiet.status, 0) << words;
    EXPECT_EQ(quiet.err, "") << words;
    EXPECT_EQ(quiet.out, plain.out) << words << ": the data stay";
  }
}

TEST(CliProgress, QuietKeepsTheDamageSummary) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(path, "northwind-2008-a/northwnd.mdf");
  // A copy cut short, through a page: the summary says what was not read.
  const fs::path dir = fs::temp_directory_path() / ("kelvaro-progress-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path cut = dir / "cut.mdf";
  fs::copy_file(path, cut, fs::copy_options::overwrite_existing);
  fs::resize_file(cut, fs::file_size(cut) - 40 * 8192 - 100);
  const testing::CliRun plain = testing::RunCli("rows --table 'Order Details' " + testing::Quote(cut.string()));
  const testing::CliRun quiet =
      testing::RunCli("--quiet rows --table 'Order Details' " + testing::Quote(cut.string()));
  fs::remove_all(dir);
  EXPECT_EQ(quiet.status, plain.status);
  EXPECT_NE(quiet.err.find("kelvaro-cli: the file is cut"), std::string::npos) << quiet.err;
  EXPECT_NE(quiet.err.find("kelvaro-cli: skipped"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("rows from"), std::string::npos) << quiet.err;
  EXPECT_NE(plain.err.find("rows from"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace kelvaro
