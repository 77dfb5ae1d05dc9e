#pragma once
// The on-disk version of a file set: the version word of the primary file and
// the version it selects.
//
// The boot page (page 9 of the primary file, page type 13) keeps the version
// word as an unsigned 16-bit value at offset 100. The version table of
// common/sql_version.h says which words each SQL Server version writes. A
// word is then one of:
//   known    a word of the table: it selects its version;
//   newer    above every word of the table: read with the newest layout,
//            and the reader says so;
//   unknown  below the oldest word or between two versions' words: no
//            release writes it, so it selects nothing and the mount refuses
//            the file unless a version is forced;
//   missing  page 9 is not a whole boot page (a damaged file): there is no
//            word; the choice made before stays (at first 2000), or is 2000
//            when the file is too short for page 9, and the reader says so.
// The choice stands for the window's version buttons; the caller owns it and
// passes it in, DetectVersion moves it, and SharedValues::SqlVersion is then
// settled from it.

#include <cstdint>
#include <string>

#include "common/sql_version.h"
#include "storage/data_file.h"

namespace kelvaro {

// The word assumed when page 9 cannot be read in full.
constexpr uint16_t kDefaultVersionWord = 539;

enum class VersionWordKind { kKnown, kNewer, kUnknown, kMissing };

// The version a version word selects: its table row's for a known word, the
// newest for a newer one, kUnknown for any other.
SqlVersion SqlVersionForWord(uint16_t versionWord);

// Which kind a word read from an intact boot page is.
VersionWordKind ClassifyVersionWord(uint16_t versionWord);

// What DetectVersion found.
struct VersionWordReading {
  uint16_t word = kDefaultVersionWord;
  VersionWordKind kind = VersionWordKind::kMissing;
};

// Reads the version word from page 9 of `primary` and, when the word selects
// a version (known or newer), sets `choice` to it; a file too short for page
// 9 sets it to 2000 (kDefaultVersionWord); otherwise `choice` stays.
VersionWordReading DetectVersion(const DataFile& primary, SqlVersion& choice);

// The name a user knows the version word by: "SQL Server 2016" for a known
// word (2008 R2 and 7.0 by their own names), the layout's name otherwise.
std::string VersionWordName(uint16_t versionWord, SqlVersion layout);

// The words shown for a word that is not known; empty for a known word.
//   newer:   "version word 1010 is newer than SQL Server 2025; reading it as 2025"
//   unknown: "version word 700 is written by no SQL Server version this
//            program knows: choose the version to read it as (--version)"
//   missing: "the boot page (page 9) is damaged: no version word; reading
//            the files as SQL Server 2000 (choose another with --version)"
std::string VersionWordNote(const VersionWordReading& reading, SqlVersion choice);

}  // namespace kelvaro
