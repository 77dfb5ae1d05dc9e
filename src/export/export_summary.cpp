// The closing summary of an export run (see export_summary.h).
#include "export/export_summary.h"

namespace kelvaro {

// The table count gets a singular form only for exactly one table, but rowsWord is used as given;
// for example tables 1 and rowsWritten 5 give "1 table, 5 rows written, 0 rejected".
std::string ExportSummaryText(const ExportSummary& summary, const std::string& rowsWord) {
  std::string text = std::to_string(summary.tables) + (summary.tables == 1 ? " table, " : " tables, ") +
                     std::to_string(summary.rowsWritten) + " " + rowsWord + " written, " +
                     std::to_string(summary.rowsRejected) + " rejected";
  // The tail appears only when tablesLeft is positive.
  if (summary.tablesLeft > 0) {
    text += "; " + std::to_string(summary.tablesLeft) + (summary.tablesLeft == 1 ? " table" : " tables") +
            " not written";
  }
  return text;
}

}  // namespace kelvaro
