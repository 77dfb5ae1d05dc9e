/*
 * Splits one run's rows between statements prepared on the worker and rows kept whole, then
 * replays both to the export sink in arrival order; prepared texts share one buffer, located by
 * length.
 */
#include "export/export_run_rows.h"

namespace kelvaro {

void ExportRunRows::Collector::AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) {
  ExportRunRows& r = rows_;
  if (!r.target_.exporter().PrepareRow(values, r.statement_)) {
    r.kept_.AppendGridRow(columns, values);
    return;
  }
  r.kept_.Mark(uint32_t(r.lengths_.size()));
  r.texts_ += r.statement_.text;
  r.lengths_.push_back(uint32_t(r.statement_.text.size()));
  r.unusable_.push_back(uint32_t(r.statement_.unusable.size()));
}

void ExportRunRows::Deliver() {
  // Starts are a running sum: lengths 30 and 25 give starts 0 and 30.
  std::vector<size_t> starts(lengths_.size());
  size_t at = 0;
  for (size_t k = 0; k < lengths_.size(); ++k) {
    starts[k] = at;
    at += lengths_[k];
  }
  kept_.Replay(target_, columns_, [&](uint32_t k) {
    target_.AppendPrepared(std::string_view(texts_).substr(starts[k], lengths_[k]), unusable_[k]);
  });
  texts_.clear();
  lengths_.clear();
  unusable_.clear();
}

}  // namespace kelvaro
