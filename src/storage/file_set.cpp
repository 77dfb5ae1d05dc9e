/*
 * Maps the mounted files onto one global page space: file 0 is the primary, file k the secondary
 * at index k - 1, and PageBases holds each secondary's first global page, so a file's page count
 * is the gap to the next base, or to TotalPages for the last file.
 */
#include "storage/file_set.h"

#include "common/number_forms.h"
#include "storage/page.h"

namespace kelvaro {

const DataFile* FileSet::File(int fileNumber) const {
  if (fileNumber == 0) return &PrimaryFile;
  if (fileNumber >= 1 && size_t(fileNumber) <= SecondaryFiles.size()) return &SecondaryFiles[size_t(fileNumber - 1)];
  return nullptr;
}

int FileSet::FileCount() const {
  if (!PrimaryFile.IsOpen()) return 0;
  return 1 + int(SecondaryFiles.size());
}

int32_t FileSet::FilePageCount(int fileNumber) const {
  // Without secondaries the primary owns all TotalPages.
  if (fileNumber == 0) return PageBases.empty() ? TotalPages : PageBases[0];
  if (fileNumber < 1 || size_t(fileNumber) > PageBases.size()) return 0;
  size_t j = size_t(fileNumber - 1);
  int32_t end = j + 1 < PageBases.size() ? PageBases[j + 1] : TotalPages;
  return end - PageBases[j];
}

void FileSet::CloseFiles() {
  PrimaryFile.Close();
  SecondaryFiles.clear();
}

int64_t PageCountForSize(int64_t sizeBytes) {
  if (sizeBytes <= 0) return 0;
  return DivideRoundHalfEven(sizeBytes, kPageSize);
}

PageLocation LocatePage(const std::vector<int32_t>& pageBases, int32_t page) {
  if (pageBases.empty()) return {0, page};
  // The bases increase, so the first base above the page names its file.
  for (size_t k = 0; k < pageBases.size(); ++k) {
    if (page < pageBases[k]) {
      if (k == 0) return {0, page};
      return {int(k), int64_t(page) - pageBases[k - 1]};
    }
  }
  // Beyond every base lies the last secondary: bases {100, 250} and page 300 give {2, 50}.
  size_t m = pageBases.size();
  return {int(m), int64_t(page) - pageBases[m - 1]};
}

}  // namespace kelvaro
