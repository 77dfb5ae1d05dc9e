/*
 * Locates the fixture files, from the environment when set or from a built-in default.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <filesystem>

namespace kelvaro::testing {

std::string FixturesDir() {
  // A set but empty KELVARO_FIXTURES counts as unset.
  if (const char* env = std::getenv("KELVARO_FIXTURES"); env != nullptr && *env != '\0') return env;
  return KELVARO_FIXTURES_DEFAULT;
}

bool FixturesPresent() {
  std::error_code ec;
  return std::filesystem::is_directory(FixturesDir(), ec);
}

std::string FixturePath(const std::string& relative) {
  std::filesystem::path p = std::filesystem::path(FixturesDir()) / relative;
  std::error_code ec;
  // Passing an error code means an unreadable path yields "" instead of throwing.
  if (!std::filesystem::exists(p, ec)) return "";
  return p.string();
}

}  // namespace kelvaro::testing
