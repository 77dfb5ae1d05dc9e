#pragma once
// Runs the built kelvaro-cli from a test and collects what it prints.
//
// RunCli retries a run that is expected to succeed while another test
// program holds a fixture's lock (the mount then fails with status 1), for
// up to 30 s. Quote() wraps a path in single quotes for the shell.

#include <string>

namespace kelvaro::testing {

std::string CliPath();
// True when kelvaro-cli has been built.
bool CliBuilt();

struct CliRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;  // stdout
  std::string err;  // stderr
};

// `arguments` are shell words after the program name.
CliRun RunCli(const std::string& arguments, bool expectSuccess = true);

std::string Quote(const std::string& path);

}  // namespace kelvaro::testing

#define KELVARO_REQUIRE_CLI()                                                     \
  if (!::kelvaro::testing::CliBuilt()) GTEST_SKIP() << "kelvaro-cli not built";
