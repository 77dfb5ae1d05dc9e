#pragma once
// Access to the real database files of ../shared/fixtures for tests.
//
// FixturesDir() is $KELVARO_FIXTURES when set, else the folder beside the
// source tree. Tests that need a file use KELVARO_REQUIRE_FIXTURE, which
// skips the test with a clear message when the file is absent.

#include <string>

namespace kelvaro::testing {

std::string FixturesDir();
// Full path of `relative` inside the fixtures folder ("" when it is absent).
std::string FixturePath(const std::string& relative);

}  // namespace kelvaro::testing

#define KELVARO_REQUIRE_FIXTURE(var, relative)                                              \
  const std::string var = ::kelvaro::testing::FixturePath(relative);                        \
  if (var.empty()) {                                                                        \
    GTEST_SKIP() << "fixture " << (relative) << " not found in "                            \
                 << ::kelvaro::testing::FixturesDir() << " (set KELVARO_FIXTURES)";         \
  }
