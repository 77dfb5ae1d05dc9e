#pragma once
// MountFileSet: opens a database's data files as one page space and fills the
// page directory.
//
// Steps: close whatever `files` held; open the primary file (its path trimmed
// of leading and trailing codes 0..32) read-only with an exclusive lock; read
// its version word (DetectVersion), which moves `versionChoice`; a forced
// version (any but kUnknown) then replaces the choice; SqlVersion is settled
// from the choice.
// Then every secondary file is opened the same way, in order (paths used as
// given). PageBases and TotalPages follow from the page counts, the directory
// is sized to TotalPages, and every page of every file is read once,
// sequentially in large blocks: each page read in full writes its directory
// entry (header fields) and its verification state (CheckPage on the page as
// read, before torn bits are restored; checksums only when the version is
// 2005 or 2008); a page not read in full keeps an empty entry (the whole
// directory is emptied first).
// With `readPfsAllocation` (the "do not count free pages" option), each PFS
// page (type 11 at a PFS page number) also sets the `allocated` flags of the
// pages it covers.
//
// A primary path that is empty (after trimming) shows "no primary data file
// chosen". A primary file that is not a data file at all (CheckPrimaryFile)
// is refused with its problem text, closed again, and false is returned;
// with a forced version a file whose file header and boot page are both
// unusable is read anyway (a damaged file may still hold every table), after
// the problem text and "; reading it as <version> as asked" were shown. An
// empty file is refused in any case.
// Failures go out through the host: a file that cannot be opened or locked
// shows message 23 (followed directly by the path for a secondary file), the
// files opened before it are closed again and false is returned; a PFS page
// whose slot 0 is out of range shows message 24 and the mount goes on.
// Progress (0..100, per file) and message pumping happen at most every ~50 ms.

#include <string>
#include <vector>

#include "common/host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/version.h"

namespace kelvaro {

struct MountRequest {
  std::string primaryPath;                  // the chosen primary file
  std::vector<std::string> secondaryPaths;  // the secondary files, in the order added
  bool readPfsAllocation = false;           // mark allocated pages from the PFS pages
  SqlVersion forcedVersion = SqlVersion::kUnknown;  // overrides the detected version; kUnknown: none
  // Threads of the directory pass: a file of many pages is read and checked
  // in that many contiguous parts at once (the directory, the unread list
  // and the PFS marks come out as on one thread); 1: one thread.
  int jobs = 1;
};

bool MountFileSet(const MountRequest& request, FileSet& files, SqlVersion& versionChoice, SharedValues& shared,
                  const MessageTables& messages, Host& host);

}  // namespace kelvaro
