#pragma once
// Access to the real database files of ../shared/fixtures for tests.
//
// FixturesDir() is $KELVARO_FIXTURES when set, else the folder beside the
// source tree. Tests that need a file use KELVARO_REQUIRE_FIXTURE, which
// skips the test with a clear message when the file is absent.

#include <string>

namespace kelvaro::testing {

std::string FixturesDir();
// True when the fixtures folder exists.
bool FixturesPresent();
// Full path of `relative` inside the fixtures folder ("" when it is absent).
std::string FixturePath(const std::string& relative);

}  // namespace kelvaro::testing

#define KELVARO_REQUIRE_FIXTURE(var, relative)                                              \
  const std::string var = ::kelvaro::testing::FixturePath(relative);                        \
  if (var.empty()) {                                                                        \
    GTEST_SKIP() << "fixture " << (relative) << " not found in "                            \
                 << ::kelvaro::testing::FixturesDir() << " (set KELVARO_FIXTURES)";         \
  }

// Skips the test when the whole fixtures folder is absent (a test that loops
// over many files then fails only for a file missing from a present folder).
#define KELVARO_REQUIRE_FIXTURES_DIR()                                                      \
  if (!::kelvaro::testing::FixturesPresent()) {                                             \
    GTEST_SKIP() << "fixtures folder " << ::kelvaro::testing::FixturesDir()                 \
                 << " not found (set KELVARO_FIXTURES)";                                    \
  }
