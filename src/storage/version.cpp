#include "storage/version.h"

#include "common/bytes.h"
#include "storage/page.h"

namespace kelvaro {

namespace {
constexpr int64_t kBootPage = 9;
constexpr int kVersionWordOffset = 100;
}  // namespace

std::optional<VersionChoice> VersionChoiceForWord(uint16_t versionWord) {
  switch (versionWord) {
    case 515:
    case 539:
      return VersionChoice::Sql2000;
    case 611:
      return VersionChoice::Sql2005;
    case 643:
    case 655:
    case 661:
      return VersionChoice::Sql2008;
    default:
      return std::nullopt;
  }
}

const char* SqlVersionText(VersionChoice choice) {
  switch (choice) {
    case VersionChoice::Sql2000:
      return "SQL2000";
    case VersionChoice::Sql2005:
      return "SQL2005";
    case VersionChoice::Sql2008:
      return "SQL2008";
  }
  return "SQL2000";
}

uint16_t DetectVersion(const DataFile& primary, VersionChoice& choice) {
  uint16_t word = kDefaultVersionWord;
  PageBuffer page;
  if (primary.ReadAt(kBootPage * kPageSize, page.data(), page.size()) == page.size()) {
    word = LoadU16(page.data() + kVersionWordOffset);
  }
  if (auto selected = VersionChoiceForWord(word)) choice = *selected;
  return word;
}

}  // namespace kelvaro
