/*
 * Overrides the window settings from the environment; an unset or empty access code variable keeps
 * the built-in code.
 */
#include "app/app_state.h"

#include <cstdlib>

namespace kelvaro {

void ReadAppSettings(AppSettings& settings) {
  const char* code = std::getenv("KELVARO_ACCESS_CODE");
  if (code != nullptr && *code != '\0') settings.AccessCode = code;
  const char* logViewer = std::getenv("KELVARO_SHOW_LOG_VIEWER");
  // Always assigned: anything other than exactly "1", or an unset variable, sets it false.
  settings.ShowLogViewer = logViewer != nullptr && std::string(logViewer) == "1";
}

}  // namespace kelvaro
