#pragma once
// The trace log: one line per page parse and per notable command step,
// appended to a monthly file "Log" + yyyymm + ".txt" in the trace directory.
//
// A line is the local time "yyyy-mm-dd hh:mm:ss", a CR, the text "信息:"
// (in the system code page), the message, then CR LF; it goes to the file in
// one write, so lines of two processes never interleave. The directory is
// $KELVARO_TRACE_DIR, else $XDG_STATE_HOME/kelvaro/Client_Logtmp, else
// ~/.local/state/kelvaro/Client_Logtmp; it is created (with its parents) when
// missing. Any failure (directory, open, write) is ignored: tracing never
// stops a command, and Write never throws.
//
// Every page parse writes a line, so a line must cost little next to parsing
// a page: by default the file stays open between lines (opened for appending,
// each line written through at once, reopened when the month of the time stamp
// changes or the file was moved or deleted; after a failure to open or write,
// retried once a second rather than for every line). OpenPerLine opens, appends and closes the
// file for every line instead. Not thread-safe: one per thread.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kelvaro {

class TextConverter;

std::string DefaultTraceDir();

enum class TraceFileMode { KeepOpen, OpenPerLine };

class TraceLog {
 public:
  // `prefix` is "信息:" already in the system code page.
  TraceLog(std::string directory, std::string prefix, TraceFileMode mode = TraceFileMode::KeepOpen);
  // Uses DefaultTraceDir() and converts the prefix with `converter`.
  explicit TraceLog(const TextConverter& converter);
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  void Write(std::string_view message);
  const std::string& directory() const { return directory_; }
  // The file a line stamped with local time `when` goes to.
  std::string FileNameFor(std::time_t when) const;

 private:
  void Stamp(std::time_t now);
  bool EnsureOpen();
  void Close();

  std::string directory_;
  std::string prefix_;
  TraceFileMode mode_;
  int fd_ = -1;               // the open monthly file, or -1
  int open_month_ = -1;       // yyyymm of the file behind fd_
  std::time_t stamped_ = -1;  // the second that stamp_ and month_ describe
  std::time_t failed_second_ = -1;  // when opening or writing last failed
  std::string stamp_;         // "yyyy-mm-dd hh:mm:ss"
  int month_ = 0;             // yyyymm
  std::string line_;          // reused line buffer
};

// The design's name for the operation.
inline void WriteTrace(TraceLog& log, std::string_view message) { log.Write(message); }

}  // namespace kelvaro
