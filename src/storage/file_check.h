#pragma once
// CheckPrimaryFile: does a file chosen as the primary file look like a SQL
// Server data file at all?
//
// A primary data file begins with its file header page (page 0, type 15) and
// keeps the boot page at page 9 (type 13, with the version word). Both carry
// header version 1 in byte 0 and the page type in byte 1. A damaged primary
// file may have lost one of them and still hold every table, so the file is
// taken when either page is whole and of its type; it is refused only when
// neither is: a file shorter than a page, or a file of another kind (a text
// file, a log file, an archive).

#include <string>

#include "storage/data_file.h"

namespace kelvaro {

enum class PrimaryFileCheck {
  kDataFile,     // page 0 or page 9 is a whole page of its type
  kEmpty,        // the file holds no byte
  kNotDataFile,  // neither page is a whole page of its type
};

PrimaryFileCheck CheckPrimaryFile(const DataFile& file);

// The words a front end shows for a refused file; empty for kDataFile.
//   kEmpty:       "not a SQL Server data file: the file is empty"
//   kNotDataFile: "not a SQL Server data file: the file header page or boot
//                  page is missing or invalid"
std::string PrimaryFileProblemText(PrimaryFileCheck check);

}  // namespace kelvaro
