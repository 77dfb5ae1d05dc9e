#pragma once
// The on-disk version of a file set: the version word of the primary file and
// the version it selects.
//
// The boot page (page 9 of the primary file) keeps the version word as an
// unsigned 16-bit value at offset 100. Words 515 and 539 are SQL Server
// 7/2000, 611 is 2005, 643, 655 and 661 are 2008 (and 2008 R2). Any other word
// selects nothing: the choice made before stays (at first 2000). The choice
// stands for the three version buttons; the caller owns it and passes it in,
// DetectVersion moves it, and SharedValues::SqlVersion is then settled from
// it.

#include <cstdint>

#include "common/sql_version.h"
#include "storage/data_file.h"

namespace kelvaro {

// The word assumed when page 9 cannot be read in full.
constexpr uint16_t kDefaultVersionWord = 539;

// The version a version word selects; kUnknown for an unknown word.
SqlVersion SqlVersionForWord(uint16_t versionWord);

// Reads the version word from page 9 of `primary` (539 when the page cannot be
// read in full) and, when the word is known, sets `choice` to the version it
// selects; an unknown word leaves `choice` as it was. Returns the word.
uint16_t DetectVersion(const DataFile& primary, SqlVersion& choice);

}  // namespace kelvaro
