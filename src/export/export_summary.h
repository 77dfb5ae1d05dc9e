#pragma once
// ExportSummary: what an export run did over all its tables, for the closing
// line of `kelvaro-cli export` and the window's last message.

#include <cstdint>
#include <string>

namespace kelvaro {

struct ExportSummary {
  int tables = 0;      // tables written into the target
  int tablesLeft = 0;  // tables not written: already in the target, refused or not readable
  int64_t rowsWritten = 0;
  int64_t rowsRejected = 0;
};

// "13 tables, 3308 rows written, 0 rejected", with "; 2 tables not written"
// when some were not; `rowsWord` names the rows ("rows", "deleted rows").
std::string ExportSummaryText(const ExportSummary& summary, const std::string& rowsWord = "rows");

}  // namespace kelvaro
