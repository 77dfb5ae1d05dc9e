#include "cli/damage_output.h"

#include <string>

#include "storage/file_header.h"

namespace kelvaro::cli {

namespace {

// One listed line: indented, and for a page outside the primary file with
// its secondary file (in the order given on the command line, from 1) and
// the page number inside it.
std::string ListedLine(const std::string& text, int32_t page, const FileSet& files) {
  std::string line = "  " + text;
  const PageLocation where = LocatePage(files, page);
  if (where.file != 0) {
    line += " [secondary file " + std::to_string(where.file) + ", page " + std::to_string(where.page) + "]";
  }
  return line;
}

}  // namespace

void WriteDamageReport(const DamageReport& report, const FileSet& files, bool verbose, std::FILE* out) {
  // A file shorter than its header says: whatever the command read, what
  // lay past the cut is gone.
  const std::string cut = FileCutText(files);
  if (!cut.empty()) std::fprintf(out, "kelvaro-cli: %s\n", cut.c_str());
  if (report.empty()) return;
  std::fprintf(out, "kelvaro-cli: %s\n", DamageSummary(report).c_str());
  if (!verbose) return;
  for (const DamageEntry& entry : report.entries()) {
    std::fprintf(out, "%s\n", ListedLine(DamageEntryText(entry), entry.page, files).c_str());
  }
  if (report.unstored() > 0) {
    std::fprintf(out, "  ... and %lld more, not listed (only the first %zu entries are kept)\n",
                 static_cast<long long>(report.unstored()), DamageReport::kStoredEntries);
  }
  for (const DoubtfulPage& page : report.doubtfulPages()) {
    std::fprintf(out, "%s\n", ListedLine(DoubtfulPageText(page), page.page, files).c_str());
  }
  for (const LogDamageEntry& fault : report.logDamage()) std::fprintf(out, "  %s\n", LogDamageText(fault).c_str());
  const int64_t unlisted = report.logDamageTotal() - int64_t(report.logDamage().size());
  if (unlisted > 0) {
    std::fprintf(out, "  ... and %lld more log faults, not listed\n", static_cast<long long>(unlisted));
  }
}

}  // namespace kelvaro::cli
