#pragma once
// FileSet: the mounted data files addressed as one page space.
//
// The primary file's pages are global pages 0 .. P-1; secondary file j
// (counted from 0, in the order given) has global pages PageBases[j] ..
// PageBases[j] + P(j) - 1, where PageBases[0] = P and each base is the
// previous base plus the previous file's page count, so the files follow each
// other without gaps. A file's page count is its size / 8192 rounded to the
// nearest integer, halves to even (a last partial page may count; reading it
// fails). TotalPages is the sum of all page counts.
//
// `directory` holds one PageDirectoryEntry per global page (size TotalPages
// after a mount). A FileSet is filled by MountFileSet (mount.h); it owns its
// files and closes them when destroyed or remounted.

#include <cstdint>
#include <string>
#include <vector>

#include "storage/data_file.h"
#include "storage/page_directory.h"
#include "storage/version.h"

namespace kelvaro {

struct FileSet {
  DataFile PrimaryFile;
  std::vector<DataFile> SecondaryFiles;  // in list order
  std::vector<int32_t> PageBases;        // one per secondary file
  int32_t TotalPages = 0;
  PageDirectory directory;
  // The version word read from the primary file at mount (539 when page 9
  // could not be read in full).
  uint16_t versionWord = 0;
  // What the word is (storage/version.h): known, newer than every known
  // version, unknown, or missing (page 9 is no boot page).
  VersionWordKind versionWordKind = VersionWordKind::kMissing;
  // Pages that counted but could not be read in full during the mount (their
  // directory entries were left as they were), and PFS pages that failed.
  int64_t unreadPages = 0;
  int64_t pfsFailures = 0;
  std::vector<int32_t> unreadPageList;   // the global numbers of those pages, ascending
  // Per file (0 the primary): the page count its header page declares
  // (storage/file_header.h), -1 when the header does not tell.
  std::vector<int64_t> declaredPages;

  // File number 0 is the primary file, k >= 1 secondary file k - 1; nullptr
  // for any other number.
  const DataFile* File(int fileNumber) const;
  // Number of files in the set (0 when nothing is mounted).
  int FileCount() const;
  // Page count of file `fileNumber` (0 for an unknown file).
  int32_t FilePageCount(int fileNumber) const;
  // Closes every file; PageBases, TotalPages and the directory stay.
  void CloseFiles();
};

// Where a global page lies: file number (0 primary, k >= 1 secondary k - 1)
// and the page number inside that file.
struct PageLocation {
  int file = 0;
  int64_t page = 0;
  bool operator==(const PageLocation&) const = default;
};

// Page count of a file of `sizeBytes` bytes: size / 8192 rounded halves-to-even.
int64_t PageCountForSize(int64_t sizeBytes);

// Maps a global page number onto (file, page in file) through `pageBases`.
// With no secondary files every page is in the primary file. A page number
// equal to a base is page 0 of the file that starts there; a page beyond the
// last base lies in the last secondary file (and its read fails when past the
// end of that file).
PageLocation LocatePage(const std::vector<int32_t>& pageBases, int32_t page);
inline PageLocation LocatePage(const FileSet& files, int32_t page) { return LocatePage(files.PageBases, page); }

}  // namespace kelvaro
