/*
 * Tells whether a chosen primary file looks like a data file: an empty file is refused at once,
 * otherwise it passes when page 0 or page 9 reads in full with header version 1 in byte 0 and its
 * page type in byte 1; PrimaryFileProblemText words a refusal for display.
 */
#include "storage/file_check.h"

#include "storage/page.h"

namespace kelvaro {

namespace {

constexpr int64_t kFileHeaderPage = 0;
constexpr int64_t kBootPage = 9;
constexpr uint8_t kFileHeaderPageType = 15;
constexpr uint8_t kBootPageType = 13;
constexpr uint8_t kHeaderVersion = 1;

// True when page `page` of `file` is read in full and its header names `type`.
bool WholePageOfType(const DataFile& file, int64_t page, uint8_t type) {
  PageBuffer buffer;
  // A short read, such as page 9 of a file under ten pages, fails without looking at any header
  // byte.
  if (file.ReadAt(page * kPageSize, buffer.data(), buffer.size()) != buffer.size()) return false;
  return buffer[0] == kHeaderVersion && buffer[1] == type;
}

}  // namespace

PrimaryFileCheck CheckPrimaryFile(const DataFile& file) {
  if (file.SizeBytes() == 0) return PrimaryFileCheck::kEmpty;
  if (WholePageOfType(file, kFileHeaderPage, kFileHeaderPageType) || WholePageOfType(file, kBootPage, kBootPageType)) {
    return PrimaryFileCheck::kDataFile;
  }
  return PrimaryFileCheck::kNotDataFile;
}

std::string PrimaryFileProblemText(PrimaryFileCheck check) {
  switch (check) {
    case PrimaryFileCheck::kDataFile:
      return {};
    case PrimaryFileCheck::kEmpty:
      return "not a SQL Server data file: the file is empty";
    case PrimaryFileCheck::kNotDataFile:
      return "not a SQL Server data file: the file header page or boot page is missing or invalid";
  }
  return {};
}

}  // namespace kelvaro
