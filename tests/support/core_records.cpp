/*
 * Builds one test's core records with fixed settings and hands them to the core functions as
 * context structs made of those same records. Mounts and scans go through RetryWhileLocked,
 * clearing the recording host before each attempt so only the last attempt's messages remain.
 * Trace output goes to a directory unique to this object. TraceText flushes the trace and joins
 * that directory's files, and the destructor closes the mounted files and deletes the directory.
 */
#include "support/core_records.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/mounted_fixture.h"

namespace kelvaro::testing {

namespace {

// The process id keeps test programs apart, and the serial keeps each CoreRecords of one process
// apart: the first gets -0, the next -1.
std::filesystem::path PrivateTraceDir() {
  static std::atomic<int> serial{0};
  return std::filesystem::temp_directory_path() /
         ("kelvaro-test-trace-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
}

}  // namespace

CoreRecords::CoreRecords(TraceFileMode traceMode)
    : text(CodePages{"UTF-8", "CP1252"}), traceDir(PrivateTraceDir()), trace(traceDir.string(), "I:", traceMode) {
  // The English table is built and then selected, so message lookups work before any mount.
  BuildEnglishTable(messages);
  SelectLanguage(messages, 1);
}

CoreRecords::~CoreRecords() {
  // The files are closed before the trace directory is removed.
  files.CloseFiles();
  std::error_code ignored;
  std::filesystem::remove_all(traceDir, ignored);
}

// Every context is assembled from this object's members, so it can only be used while this
// CoreRecords lives.
CatalogScanContext CoreRecords::ScanContext(RowSink* gridRows, DamageReport* damageReport) {
  return CatalogScanContext{files, versionChoice, shared, store, columns, shape,    run,
                            skip,  messages,      text,   trace, host,    gridRows, damageReport};
}

TableReadContext CoreRecords::ReadContext(ResultGridSink& grid, DamageReport* damageReport) {
  return TableReadContext{files, shared, store, columns, shape, run, skip, trace, text, messages, host, grid,
                          damageReport};
}

TableRowsContext CoreRecords::RowsContext(DamageReport* damageReport) {
  return TableRowsContext{files, shared, skip, trace, text, messages, host, damageReport};
}

PageRunContext CoreRecords::RunContext(RowSink& sink, const ColumnDescriptors& tableColumns, int64_t rowLimit,
                                       DamageReport* damageReport) {
  return PageRunContext{files, tableColumns, shared, skip, trace, text, messages, host, sink, 0, rowLimit,
                        damageReport};
}

PageParseContext CoreRecords::ParseContext(RowSink& sink, const ColumnDescriptors& tableColumns,
                                           DamageReport* damageReport) {
  return PageParseContext{files, tableColumns, shared, skip, trace, text, messages, sink, damageReport};
}

bool CoreRecords::Mount(const MountRequest& request) {
  // A false result from the lambda means the mount failed.
  return RetryWhileLocked([&] {
    host.Clear();
    return MountFileSet(request, files, versionChoice, shared, messages, host);
  });
}

bool CoreRecords::Mount(const std::string& primaryPath) {
  MountRequest request;
  request.primaryPath = primaryPath;
  return Mount(request);
}

CatalogScanResult CoreRecords::ScanFixture(const std::string& path) {
  CatalogScanRequest request;
  request.primaryPath = path;
  return ScanFixture(request);
}

CatalogScanResult CoreRecords::ScanFixture(const CatalogScanRequest& request) {
  return ScanFixture(request, ScanContext());
}

CatalogScanResult CoreRecords::ScanFixture(const CatalogScanRequest& request, const CatalogScanContext& context) {
  CatalogScanResult result;
  // The lambda returns false only for kMountFailed, which is the case the header says is retried.
  // Each attempt overwrites result, so the caller sees the last one.
  RetryWhileLocked([&] {
    host.Clear();
    result = CatalogScan(request, context);
    return result.status != CatalogScanStatus::kMountFailed;
  });
  return result;
}

std::string CoreRecords::TraceText() {
  trace.Flush();
  std::vector<std::filesystem::path> names;
  std::error_code ec;
  // When the directory is missing, ec is set and the loop ends at once, so the text is empty.
  for (const auto& entry : std::filesystem::directory_iterator(traceDir, ec)) names.push_back(entry.path());
  // Directory iteration order is unspecified, so the files are sorted to keep the joined text in
  // the same order on every run.
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::filesystem::path& name : names) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

}  // namespace kelvaro::testing
