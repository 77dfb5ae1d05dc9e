#include "app/app_state.h"

#include <cstdlib>

namespace kelvaro {

void ReadAppSettings(AppSettings& settings) {
  const char* code = std::getenv("KELVARO_ACCESS_CODE");
  if (code != nullptr && *code != '\0') settings.AccessCode = code;
}

}  // namespace kelvaro
