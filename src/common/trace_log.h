#pragma once
// The trace log: one line per page parse and per notable command step,
// appended to a monthly file "Log" + yyyymm + ".txt" in the trace directory.
//
// A line is the local time "yyyy-mm-dd hh:mm:ss", a CR, the text "信息:"
// (in the system code page), the message, then CR LF. The directory is
// $KELVARO_TRACE_DIR, else $XDG_STATE_HOME/kelvaro/Client_Logtmp, else
// ~/.local/state/kelvaro/Client_Logtmp; it is created when missing. Any
// failure (directory, open, write) is ignored: tracing never stops a command.

#include <string>
#include <string_view>

namespace kelvaro {

class TextConverter;

std::string DefaultTraceDir();

class TraceLog {
 public:
  // `prefix` is "信息:" already in the system code page.
  TraceLog(std::string directory, std::string prefix);
  // Uses DefaultTraceDir() and converts the prefix with `converter`.
  explicit TraceLog(const TextConverter& converter);
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  void Write(std::string_view message);
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string prefix_;
  struct OpenFile;
  OpenFile* open_ = nullptr;  // kept between lines; see trace_log.cpp
};

// The design's name for the operation.
inline void WriteTrace(TraceLog& log, std::string_view message) { log.Write(message); }

}  // namespace kelvaro
