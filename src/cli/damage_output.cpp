#include "cli/damage_output.h"

#include <string>

namespace kelvaro::cli {

void WriteDamageReport(const DamageReport& report, const FileSet& files, bool verbose, std::FILE* out) {
  if (report.empty()) return;
  std::fprintf(out, "kelvaro-cli: %s\n", DamageSummary(report).c_str());
  if (!verbose) return;
  for (const DamageEntry& entry : report.entries()) {
    std::string line = "  " + DamageEntryText(entry);
    const PageLocation where = LocatePage(files, entry.page);
    if (where.file != 0) {
      // Secondary files in the order given on the command line, from 1.
      line += " [secondary file " + std::to_string(where.file) + ", page " + std::to_string(where.page) + "]";
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  if (report.unstored() > 0) {
    std::fprintf(out, "  ... and %lld more, not listed (only the first %zu entries are kept)\n",
                 static_cast<long long>(report.unstored()), DamageReport::kStoredEntries);
  }
}

}  // namespace kelvaro::cli
