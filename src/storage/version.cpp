/*
 * Reads the version word from the primary file's boot page and turns it into a version choice and
 * a note for the user. DetectVersion reads page 9 once and classifies its word through
 * ClassifyVersionWord. It moves the caller's choice only for a known or newer word, or for a file
 * too short for page 9. VersionWordNote then phrases the reading against that choice.
 */
#include "storage/version.h"

#include "common/bytes.h"
#include "storage/page.h"

namespace kelvaro {

namespace {
constexpr int64_t kBootPage = 9;
constexpr int kVersionWordOffset = 100;
constexpr uint8_t kBootPageType = 13;
}  // namespace

VersionWordKind ClassifyVersionWord(uint16_t versionWord) {
  if (FindSqlVersionForWord(versionWord) != nullptr) return VersionWordKind::kKnown;
  // Tested after the table lookup, so only words above the newest version's last word count as
  // newer; words in gaps between versions stay unknown.
  if (versionWord > NewestSqlVersion().lastWord) return VersionWordKind::kNewer;
  return VersionWordKind::kUnknown;
}

SqlVersion SqlVersionForWord(uint16_t versionWord) {
  if (const SqlVersionInfo* info = FindSqlVersionForWord(versionWord)) return info->version;
  if (versionWord > NewestSqlVersion().lastWord) return NewestSqlVersion().version;
  return SqlVersion::kUnknown;
}

VersionWordReading DetectVersion(const DataFile& primary, SqlVersion& choice) {
  VersionWordReading reading;
  PageBuffer page;
  // Only a full 8192-byte read counts. A short read takes the else branch even when byte 1 was
  // read.
  if (primary.ReadAt(kBootPage * kPageSize, page.data(), page.size()) == page.size()) {
    reading.word = LoadU16(page.data() + kVersionWordOffset);
    // A page that is no boot page keeps no version word: a damaged file,
    // read as the choice made before.
    reading.kind = page[1] == kBootPageType ? ClassifyVersionWord(reading.word) : VersionWordKind::kMissing;
    if (reading.kind == VersionWordKind::kKnown || reading.kind == VersionWordKind::kNewer) {
      choice = SqlVersionForWord(reading.word);
    }
  } else {
    // A file too short for page 9: read as the default word's version.
    choice = SqlVersionForWord(kDefaultVersionWord);
  }
  return reading;
}

std::string VersionWordName(uint16_t versionWord, SqlVersion layout) {
  const SqlVersionInfo* info = FindSqlVersionForWord(versionWord);
  if (info != nullptr && info->version == layout) return info->name;
  return SqlVersionName(layout);
}

std::string VersionWordNote(const VersionWordReading& reading, SqlVersion choice) {
  const std::string word = std::to_string(reading.word);
  switch (reading.kind) {
    case VersionWordKind::kKnown:
      return {};
    case VersionWordKind::kNewer:
      return "version word " + word + " is newer than " + NewestSqlVersion().name + "; reading it as " +
             NewestSqlVersion().option;
    case VersionWordKind::kUnknown:
      return "version word " + word +
             " is written by no SQL Server version this program knows: choose the version to read it as "
             "(--version)";
    case VersionWordKind::kMissing:
      return std::string("the boot page (page 9) is damaged: no version word; reading the files as ") +
             SqlVersionName(choice) + " (choose another with --version)";
  }
  return {};
}

}  // namespace kelvaro
