#pragma once
// ScriptFile: the text file of INSERT statements that the data export writes
// when the user chooses a script: one statement per line, lines ended by
// CR LF, bytes as held (the system code page). The file is created or
// overwritten when opened and closed by Close or the destructor.

#include <cstdio>
#include <string>
#include <string_view>

namespace kelvaro {

class ScriptFile {
 public:
  ScriptFile() = default;
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Creates or overwrites `path`; false (with the reason in *error) when it
  // cannot be created.
  bool Open(const std::string& path, std::string* error = nullptr);
  // Writes `line` and CR LF; false once a write has failed.
  bool WriteLine(std::string_view line);
  // Closes the file; false when a write or the close failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// The script file name of the window: the chosen name with ".txt" appended,
// always (data.txt becomes data.txt.txt).
std::string ScriptFileName(const std::string& chosen);

}  // namespace kelvaro
