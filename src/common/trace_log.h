#pragma once
// The trace log: one line per page parse and per notable command step,
// appended to a monthly file "Log" + yyyymm + ".txt" in the trace directory.
//
// A line is the local time "yyyy-mm-dd hh:mm:ss", a CR, the text "信息:"
// (in the system code page), the message, then CR LF. The directory is
// $KELVARO_TRACE_DIR, else $XDG_STATE_HOME/kelvaro/Client_Logtmp, else
// ~/.local/state/kelvaro/Client_Logtmp; it is created (with its parents) when
// missing. Any failure (directory, open, write) is ignored: tracing never
// stops a command, and no member throws.
//
// Two kinds of line:
//  - WritePage: the line of one page parse. These are batched: kept in memory
//    and written together, in one write, when a line is added at least
//    kTraceFlushInterval (50 ms) after the last write or when 1 MiB is
//    buffered, when a message line comes, at Flush() and in the destructor (no thread, no timer). Crash
//    safety: page lines not yet written are lost if the process dies before
//    the next write, i.e. about the last 50 ms of page lines while pages are
//    parsed, or the lines since the last write when a command ends without
//    Flush(); the front ends call Flush() after every command.
//  - Write: any other line (errors, messages). It is written at once, after
//    the page lines buffered before it, so the file keeps the order of calls.
// Each write is one write() on a descriptor opened with O_APPEND, so the
// lines of two processes never interleave (a batch stays together).
//
// The cap: page lines are written only while they fit within the monthly
// file's page-line cap (64 MiB by default, set_page_line_cap). The first
// page line that no longer fits stops the page lines of that file: the lines
// of the batch that fit are written, then one line "trace file reached 64 MB:
// page lines are no longer written this month"; later page lines of that
// month are dropped at once. A log opened later on a file at the cap finds
// its first page line does not fit and drops it without a second notice
// (the notice line is longer than a page line). Message lines are written
// past the cap too, while the file stays within the cap and a message
// allowance (a quarter of the cap, at least 1 MiB); later ones are dropped,
// whichever process writes them, so no road and no number of runs grows the
// file past cap + allowance (by more than the lines in flight at once). A new month's file, or the file moved away or
// deleted, starts over.
//
// By default the file stays open between writes (opened for appending,
// reopened when the month of the time stamp changes or the file was moved or
// deleted; after a failure to open or write, retried once a second rather
// than for every write). OpenPerLine opens, appends and closes the file for
// every write instead. Not thread-safe: one per thread.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace kelvaro {

class TextConverter;

std::string DefaultTraceDir();

enum class TraceFileMode { KeepOpen, OpenPerLine };

// Buffered page lines are written when a page line comes this long after
// the last write.
inline constexpr std::chrono::milliseconds kTraceFlushInterval{50};
// The default page-line cap of a monthly file.
inline constexpr uint64_t kTracePageLineCap = uint64_t(64) << 20;

// The clocks a log reads: the wall clock stamps a line (and picks its
// month), the steady clock times the batches. Tests set their own.
struct TraceClock {
  std::function<std::time_t()> wall;
  std::function<std::chrono::steady_clock::time_point()> steady;
};

class TraceLog {
 public:
  // `prefix` is "信息:" already in the system code page.
  TraceLog(std::string directory, std::string prefix, TraceFileMode mode = TraceFileMode::KeepOpen);
  // Uses DefaultTraceDir() and converts the prefix with `converter`.
  explicit TraceLog(const TextConverter& converter);
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  // A message line: written at once, after the buffered page lines.
  void Write(std::string_view message);
  // The line of one page parse: buffered (see the file comment).
  void WritePage(std::string_view message);
  // Writes the buffered page lines now. Front ends call it when a command ends.
  void Flush();

  // Bytes of a monthly file past which page lines are no longer written.
  uint64_t page_line_cap() const { return page_line_cap_; }
  void set_page_line_cap(uint64_t bytes) { page_line_cap_ = bytes; }
  // How far past the page-line cap message lines may still grow the file:
  // a quarter of the cap, at least 1 MiB.
  uint64_t MessageAllowance() const {
    return page_line_cap_ / 4 > (uint64_t(1) << 20) ? page_line_cap_ / 4 : (uint64_t(1) << 20);
  }
  void set_clock(TraceClock clock);

  const std::string& directory() const { return directory_; }
  // The file a line stamped with local time `when` goes to.
  std::string FileNameFor(std::time_t when) const;

 private:
  void Stamp(std::time_t now);
  void AppendLine(std::string& out, std::string_view message) const;
  bool EnsureOpen(int month);
  void Close();
  // Writes `bytes` to the file of `month`; page lines are held to the cap.
  void WriteOut(int month, const std::string& bytes, bool pageLines);
  void WritePending();
  std::time_t WallNow() const;
  std::chrono::steady_clock::time_point SteadyNow() const;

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
  std::string pending_;       // page lines not yet written
  int pending_month_ = -1;    // yyyymm of the lines in pending_
  int capped_month_ = -1;     // yyyymm whose file takes no more page lines
  uint64_t page_line_cap_ = kTracePageLineCap;
  std::chrono::steady_clock::time_point last_write_{};
  TraceClock clock_;          // empty functions: the system clocks
};

// WriteTrace: a message line, written at once (TraceLog::Write).
inline void WriteTrace(TraceLog& log, std::string_view message) { log.Write(message); }

}  // namespace kelvaro
