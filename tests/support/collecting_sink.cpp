/*
 * Counts and keeps the rows handed to a test's sink, according to keep. Grid rows also feed the
 * grid state that ResetResultGrid and ClearDataRows empty.
 */
#include "support/collecting_sink.h"

#include <stdexcept>

namespace kelvaro::testing {

void CollectingSink::StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) {
  // A misshapen row is still counted and kept like any other.
  if (values.size() != columns.size()) ++misshapen;
  ++catalogRows;
  if (keep == Keep::kEveryRow) every.push_back({true, objectId, values});
}

void CollectingSink::AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) {
  // The check comes before every counter, so a thrown row leaves no trace.
  if (failOn && failOn(values)) throw std::runtime_error("receiver fault");
  if (values.size() != columns.size()) ++misshapen;
  ++gridRows;
  ++dataRows;
  if (keep != Keep::kCounts) rows.push_back(values);
  if (keep == Keep::kEveryRow) every.push_back({false, 0, values});
}

// Only the page state is reset here; gridRows and catalogRows keep counting across resets.
void CollectingSink::ResetResultGrid(const ColumnDescriptors& columns) {
  header.clear();
  for (const ColumnDescriptor& c : columns) header.push_back(c.name);
  rows.clear();
  dataRows = 0;
  ++resets;
}

void CollectingSink::ClearDataRows() {
  rows.clear();
  dataRows = 0;
}

std::vector<RowValues> CollectingSink::EveryValues() const {
  std::vector<RowValues> values;
  values.reserve(every.size());
  for (const CollectedRow& r : every) values.push_back(r.values);
  return values;
}

}  // namespace kelvaro::testing
