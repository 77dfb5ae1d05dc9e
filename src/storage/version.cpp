#include "storage/version.h"

#include "common/bytes.h"
#include "storage/page.h"

namespace kelvaro {

namespace {
constexpr int64_t kBootPage = 9;
constexpr int kVersionWordOffset = 100;
}  // namespace

SqlVersion SqlVersionForWord(uint16_t versionWord) {
  switch (versionWord) {
    case 515:
    case 539:
      return SqlVersion::k2000;
    case 611:
      return SqlVersion::k2005;
    case 643:
    case 655:
    case 661:
      return SqlVersion::k2008;
    default:
      return SqlVersion::kUnknown;
  }
}

uint16_t DetectVersion(const DataFile& primary, SqlVersion& choice) {
  uint16_t word = kDefaultVersionWord;
  PageBuffer page;
  if (primary.ReadAt(kBootPage * kPageSize, page.data(), page.size()) == page.size()) {
    word = LoadU16(page.data() + kVersionWordOffset);
  }
  const SqlVersion selected = SqlVersionForWord(word);
  if (selected != SqlVersion::kUnknown) choice = selected;
  return word;
}

}  // namespace kelvaro
