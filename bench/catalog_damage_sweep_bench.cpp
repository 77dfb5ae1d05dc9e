// catalog_damage_sweep_bench: how many single changed bytes of the catalog
// pages lose the table list. Not a speed benchmark and never run by ctest:
// a sweep that takes minutes per file, run by hand.
//
//   catalog_damage_sweep_bench FILE [PAGE...]
//
// Copies FILE to a temporary folder, runs the catalog scan on the intact
// copy (the reference list: name and id of every user table), then for each
// page (default: every page of the version's catalog system tables) and each
// byte of it, sets the byte to three other values in turn (its complement,
// its lowest bit flipped, and 0 or, for a 0 byte, 0x10), runs the scan on
// the changed copy and compares its user tables with the reference:
//   lost     more than one reference table missing (name and id), the list
//            empty, or an object without a name: one byte took the list
//   changed  the list differs from the reference in any way
// Prints one line per page and a total; with KELVARO_SWEEP_EXAMPLES=N also
// the first N changes that lost the list (page, offset, old and new byte).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_scan.h"
#include "catalog/page_runs.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "record/system_tables.h"

namespace {

using namespace kelvaro;

class QuietHost final : public Host {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowPrompt(const std::string&) override {}
};

using TableList = std::set<std::pair<std::string, int32_t>>;

struct ScanOutcome {
  bool mounted = false;
  TableList userTables;
  int unnamed = 0;
  SqlVersion version = SqlVersion::kUnknown;
  std::vector<int32_t> catalogPages;
};

// One catalog scan of `path` with records of its own (the file is closed
// again at the end).
ScanOutcome Scan(const std::string& path, const std::string& traceDir, bool wantPages) {
  TextConverter text(CodePages{"UTF-8", "CP1252"});
  TraceLog trace(traceDir, "I:");
  MessageTables messages;
  BuildEnglishTable(messages);
  SelectLanguage(messages, 1);
  FileSet files;
  SqlVersion choice = SqlVersion::kUnknown;
  SharedValues shared;
  CatalogStore store;
  ColumnDescriptors columns;
  TableShape shape;
  PageRunState run;
  PageSkipOptions skip;
  QuietHost host;
  CatalogScanRequest request;
  request.primaryPath = path;
  const CatalogScanContext context{files, choice, shared, store, columns, shape, run, skip, messages, text, trace, host};
  const CatalogScanResult result = CatalogScan(request, context);
  ScanOutcome outcome;
  outcome.mounted = result.status != CatalogScanStatus::kMountFailed;
  outcome.version = shared.SqlVersion;
  for (const ObjectRow& o : store.ObjectRows) {
    if (o.name.empty() || o.name == "<NULL>") ++outcome.unnamed;
    if (TrimControl(o.xtype) == "U") outcome.userTables.insert({o.name, o.id});
  }
  if (wantPages) {
    shared.CatalogMode = true;
    for (const SystemTable& table : SystemTables(shared.SqlVersion)) {
      const std::vector<int32_t> pages =
          table.pages == SystemTablePages::kByObjectId
              ? SelectObjectPages(files.directory, table.objectId, false)
              : SelectAllocUnitPages(files.directory, shared.SqlVersion, true, table.objectId, table.indexPart, false);
      outcome.catalogPages.insert(outcome.catalogPages.end(), pages.begin(), pages.end());
    }
  }
  return outcome;
}

void WriteByte(const std::string& path, int64_t at, uint8_t value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.put(static_cast<char>(value));
}

uint8_t ReadByte(const std::string& path, int64_t at) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(at);
  return static_cast<uint8_t>(f.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [PAGE...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-sweep-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "copy.mdf").string();
  std::filesystem::copy_file(argv[1], copy);
  const std::string traceDir = (dir / "trace").string();

  const ScanOutcome reference = Scan(copy, traceDir, true);
  if (!reference.mounted || reference.userTables.empty()) {
    std::fprintf(stderr, "the intact copy gives no user table\n");
    return 1;
  }
  std::vector<int32_t> pages;
  for (int i = 2; i < argc; ++i) pages.push_back(std::atoi(argv[i]));
  if (pages.empty()) pages = reference.catalogPages;
  const char* examplesText = std::getenv("KELVARO_SWEEP_EXAMPLES");
  int examples = examplesText != nullptr ? std::atoi(examplesText) : 0;

  std::printf("%s: %s, %zu user tables, %zu pages\n", argv[1], SqlVersionText(reference.version),
              reference.userTables.size(), pages.size());
  int64_t totalTries = 0, totalLost = 0, totalChanged = 0;
  for (int32_t page : pages) {
    int64_t tries = 0, lost = 0, changed = 0;
    for (int32_t offset = 0; offset < kPageSize; ++offset) {
      const int64_t at = int64_t{page} * kPageSize + offset;
      const uint8_t old = ReadByte(copy, at);
      const uint8_t values[] = {static_cast<uint8_t>(old ^ 0xFF), static_cast<uint8_t>(old ^ 0x01),
                                static_cast<uint8_t>(old == 0 ? 0x10 : 0x00)};
      for (uint8_t value : values) {
        WriteByte(copy, at, value);
        const ScanOutcome damaged = Scan(copy, traceDir, false);
        ++tries;
        size_t kept = 0;
        for (const auto& table : reference.userTables) kept += damaged.userTables.count(table);
        const bool isLost = !damaged.mounted || damaged.userTables.empty() || damaged.unnamed > 0 ||
                            kept + 1 < reference.userTables.size();
        if (isLost) {
          ++lost;
          if (examples > 0) {
            --examples;
            std::printf("  lost: page %d offset %d: %02x -> %02x (%zu of %zu kept)\n", int(page), int(offset), old,
                        value, kept, reference.userTables.size());
          }
        }
        if (damaged.userTables != reference.userTables || damaged.unnamed > 0) ++changed;
      }
      WriteByte(copy, at, old);
    }
    std::printf("page %d: %lld changes, %lld lost the list, %lld changed it\n", int(page),
                static_cast<long long>(tries), static_cast<long long>(lost), static_cast<long long>(changed));
    std::fflush(stdout);
    totalTries += tries;
    totalLost += lost;
    totalChanged += changed;
  }
  std::printf("total: %lld changes, %lld lost the list, %lld changed it\n", static_cast<long long>(totalTries),
              static_cast<long long>(totalLost), static_cast<long long>(totalChanged));
  std::filesystem::remove_all(dir);
  return 0;
}
