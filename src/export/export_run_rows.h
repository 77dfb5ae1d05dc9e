#pragma once
// The rows of one run of pages of the export in runs (ReadTableRowsInRuns
// with an ExportRowSink as the final receiver). On the worker that parses
// the run, each table row whose statement needs nothing of the calling
// thread (DataExport::PrepareRow: a script file, no large value to fetch)
// is turned into its statement there; every other row is kept as it came
// (RecordedRows). Deliver hands both on to the sink in the order the rows
// came: prepared statements written through AppendPrepared, kept rows
// through AppendGridRow (their large values fetched and their statements
// built on the calling thread). Catalog rows and stored-null notes pass by,
// as the export's receiver ignores them. The file therefore holds the same
// lines in the same order as an export on one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "export/data_export.h"
#include "export/insert_statement.h"
#include "recovery/recorded_rows.h"
#include "recovery/table_read_runs.h"

namespace kelvaro {

class ExportRunRows final : public RunRows {
 public:
  ExportRunRows(ExportRowSink& target, const ColumnDescriptors& columns)
      : collector_(*this), target_(target), columns_(columns) {}
  RowSink& sink() override { return collector_; }
  void Deliver() override;

 private:
  // The worker's receiver: prepares or keeps each row.
  class Collector final : public RowSink {
   public:
    explicit Collector(ExportRunRows& rows) : rows_(rows) {}
    void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
    void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;

   private:
    ExportRunRows& rows_;
  };

  Collector collector_;
  ExportRowSink& target_;
  const ColumnDescriptors& columns_;
  RecordedRows kept_;              // rows kept, with a mark (k) where prepared statement k goes
  std::string texts_;              // the prepared statements, one after another
  std::vector<uint32_t> lengths_;  // per prepared statement: its length
  std::vector<uint32_t> unusable_; // per prepared statement: values exported as null
  InsertStatement statement_;      // the worker's scratch
};

}  // namespace kelvaro
