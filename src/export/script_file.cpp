// The INSERT script file (see script_file.h).
#include "export/script_file.h"

#include <cerrno>
#include <cstring>

namespace kelvaro {

ScriptFile::~ScriptFile() { Close(); }

// Any earlier file is closed and failed_ is cleared, so a reused object starts over. The error
// holds the path and the strerror text.
bool ScriptFile::Open(const std::string& path, std::string* error) {
  Close();
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ScriptFile::WriteLine(std::string_view line) {
  if (file_ == nullptr || failed_) return false;
  // failed_ is sticky: after one failed write, every later WriteLine returns false without
  // writing.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fwrite("\r\n", 1, 2, file_) != 2) {
    failed_ = true;
  }
  return !failed_;
}

bool ScriptFile::Close() {
  // With no file open this only reports failed_, so a write failure is still reported by a second
  // Close.
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

std::string ScriptFileName(const std::string& chosen) { return chosen + ".txt"; }

}  // namespace kelvaro
