#pragma once
// MountedFixture: a real data file mounted read-only with everything the page
// parser needs: the records of a CoreRecords (English messages, a UTF-8 /
// CP1252 text converter, page-skip options off, a private trace directory
// removed again at the end).
//
// The mount is retried for a while when another test program holds the
// file's lock (ctest's resource lock covers one build tree only).

#include <cstdint>
#include <functional>
#include <string>

#include "common/shared_values.h"
#include "record/page_parser.h"
#include "record/row_sink.h"
#include "storage/file_set.h"
#include "support/core_records.h"

namespace kelvaro::testing {

// Runs `attempt` until it returns true or about `seconds` have passed;
// returns the last result.
bool RetryWhileLocked(const std::function<bool()>& attempt, int seconds = 30);

class MountedFixture {
 public:
  explicit MountedFixture(const std::string& path);
  MountedFixture(const MountedFixture&) = delete;
  MountedFixture& operator=(const MountedFixture&) = delete;

  bool mounted() const { return mounted_; }
  SqlVersion version() const { return records_.shared.SqlVersion; }
  const SharedValues& shared() const { return records_.shared; }
  const FileSet& files() const { return records_.files; }
  const PageDirectory& directory() const { return records_.files.directory; }

  // Parses, in page order, every data page (type 1) whose header carries
  // `objectId` and for which `take` (when given) holds, with `columns`;
  // returns the number of pages parsed.
  int ParsePages(int32_t objectId, const ColumnDescriptors& columns, RowSink& sink,
                 const std::function<bool(const PageDirectoryEntry&)>& take = {});

 private:
  CoreRecords records_;
  bool mounted_ = false;
};

}  // namespace kelvaro::testing
