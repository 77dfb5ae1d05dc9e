/*
 * Runs the built kelvaro-cli through the shell with popen and returns its exit status, stdout and
 * stderr. Stdout comes through the pipe, while stderr goes to a temporary file named after this
 * process id, which is read after the program ends and then removed. RunCli repeats a run that
 * should succeed for as long as it ends with status 1.
 */
#include "support/cli_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace kelvaro::testing {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CliRun RunOnce(const std::string& arguments) {
  CliRun run;
  const std::filesystem::path errPath = std::filesystem::temp_directory_path() /
                                        ("kelvaro-cli-err-" + std::to_string(::getpid()) + ".txt");
  // Only stdout comes through the pipe; 2> sends stderr to the file, which is complete once pclose
  // has waited for the program.
  FILE* pipe = ::popen((CliPath() + " " + arguments + " 2>" + Quote(errPath.string())).c_str(), "r");
  // When popen fails, the run keeps status -1 and empty output.
  if (pipe == nullptr) return run;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadAll(errPath);
  std::error_code ignored;
  std::filesystem::remove(errPath, ignored);
  return run;
}

}  // namespace

std::string CliPath() { return std::string(KELVARO_BINARY_DIR) + "/kelvaro-cli"; }

bool CliBuilt() { return std::filesystem::exists(CliPath()); }

CliRun RunCli(const std::string& arguments, bool expectSuccess) {
  CliRun run = RunOnce(arguments);
  // This allows up to 300 further runs, 100 ms apart, which is about 30 s of sleeping plus the
  // runs themselves. A run not expected to succeed, or one ending with any status but 1, is
  // returned at once.
  for (int attempt = 0; expectSuccess && run.status == 1 && attempt < 300; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run = RunOnce(arguments);
  }
  return run;
}

std::string Quote(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'') {
      // A single quote closes the quoting, adds an escaped quote and reopens it, so a'b becomes
      // 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace kelvaro::testing
