#pragma once
// MountedFixture: a real data file mounted read-only with everything the page
// parser needs (English messages, a UTF-8 / CP1252 text converter, page-skip
// options off, a private trace directory removed again at the end).
//
// The mount is retried for a while when another test program holds the
// file's lock (ctest's resource lock covers one build tree only).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/codepage.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "record/page_parser.h"
#include "record/row_sink.h"

namespace kelvaro::testing {

// Runs `attempt` until it returns true or about `seconds` have passed;
// returns the last result.
bool RetryWhileLocked(const std::function<bool()>& attempt, int seconds = 30);

class MountedFixture {
 public:
  explicit MountedFixture(const std::string& path);
  ~MountedFixture();
  MountedFixture(const MountedFixture&) = delete;
  MountedFixture& operator=(const MountedFixture&) = delete;

  bool mounted() const { return mounted_; }
  SqlVersion version() const { return shared_.SqlVersion; }
  const SharedValues& shared() const { return shared_; }
  const FileSet& files() const { return files_; }
  const PageDirectory& directory() const { return files_.directory; }

  // Parses, in page order, every data page (type 1) whose header carries
  // `objectId` and for which `take` (when given) holds, with `columns`;
  // returns the number of pages parsed.
  int ParsePages(int32_t objectId, const ColumnDescriptors& columns, RowSink& sink,
                 const std::function<bool(const PageDirectoryEntry&)>& take = {});

 private:
  TextConverter converter_;
  std::filesystem::path traceDir_;
  TraceLog trace_;
  MessageTables messages_;
  FileSet files_;
  SharedValues shared_;
  PageSkipOptions skip_;
  bool mounted_ = false;
};

}  // namespace kelvaro::testing
