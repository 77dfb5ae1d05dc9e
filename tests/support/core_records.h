#pragma once
// CoreRecords: the core's state records for one test, and the contexts the
// core functions take, built from them.
//
// It holds what ProgramState holds, with fixed values instead of the
// environment's: the English message table selected, a UTF-8 system / CP1252
// data text converter, a trace log writing into a private directory that is
// removed at the end (KeepOpen unless asked otherwise), and every other
// record default-constructed; the host is a RecordingHost. The context
// methods hand out references to these records, so a test writes
//   CoreRecords r;
//   CatalogScan(request, r.ScanContext());
// and looks at r.store, r.shared, r.host afterwards. The files stay mounted
// until the records are destroyed.
//
// Mounts of the real files are retried while another test program holds a
// file's lock (ctest's resource lock covers one build tree only): Mount and
// ScanFixture give up after about 30 s.

#include <filesystem>
#include <string>

#include "catalog/catalog_scan.h"
#include "catalog/catalog_store.h"
#include "catalog/page_runs.h"
#include "common/codepage.h"
#include "common/damage_report.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "record/column_descriptors.h"
#include "record/page_parser.h"
#include "recovery/table_data.h"
#include "recovery/whole_table_read.h"
#include "storage/file_set.h"
#include "storage/mount.h"
#include "support/recording_host.h"

namespace kelvaro::testing {

class CoreRecords {
 public:
  explicit CoreRecords(TraceFileMode traceMode = TraceFileMode::KeepOpen);
  ~CoreRecords();
  CoreRecords(const CoreRecords&) = delete;
  CoreRecords& operator=(const CoreRecords&) = delete;

  // ---- Contexts over these records ----
  // `gridRows` receives the rows that are not catalog rows; `damage`, when
  // given, what the reads skipped (often &damage).
  CatalogScanContext ScanContext(RowSink* gridRows = nullptr, DamageReport* damage = nullptr);
  TableReadContext ReadContext(ResultGridSink& grid, DamageReport* damage = nullptr);
  TableRowsContext RowsContext(DamageReport* damage = nullptr);
  // `columns` are those of the table being read (often the test's own).
  PageRunContext RunContext(RowSink& sink, const ColumnDescriptors& columns, int64_t rowLimit = kNoRowLimit,
                            DamageReport* damage = nullptr);
  PageParseContext ParseContext(RowSink& sink, const ColumnDescriptors& columns, DamageReport* damage = nullptr);

  // ---- Mounts and scans, retried while a file is locked ----
  // MountFileSet into files, versionChoice and shared.
  bool Mount(const MountRequest& request);
  bool Mount(const std::string& primaryPath);
  // CatalogScan with ScanContext(), or with `context`; the host's records
  // are cleared before each attempt. A scan is tried again while it ends
  // with kMountFailed.
  CatalogScanResult ScanFixture(const std::string& path);
  CatalogScanResult ScanFixture(const CatalogScanRequest& request);
  CatalogScanResult ScanFixture(const CatalogScanRequest& request, const CatalogScanContext& context);

  // The trace lines written so far (the trace is flushed first): every file
  // of the trace directory, in name order.
  std::string TraceText();

  TextConverter text;
  std::filesystem::path traceDir;
  TraceLog trace;
  MessageTables messages;
  FileSet files;
  SharedValues shared;
  SqlVersion versionChoice = SqlVersion::k2000;  // the version buttons' choice
  CatalogStore store;
  ColumnDescriptors columns;
  TableShape shape;
  PageRunState run;
  PageSkipOptions skip;
  DamageReport damage;
  RecordingHost host;
};

}  // namespace kelvaro::testing
