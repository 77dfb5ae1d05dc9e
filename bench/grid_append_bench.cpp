// The result grid's share of a grid page: appending the rows of a page run
// to the window's grid and showing them, next to the page run itself.
//
//  - BM_PageRunDiscard/<table>: the page run of a Northwind table
//    (northwind-2008-a, mounted and scanned once) into a sink that only
//    touches the values: the cost of reading the rows.
//  - BM_PageRunIntoGrid/<table>: the same run into the result grid (reset to
//    the table's header, rows appended, the batch announced to the view and
//    the visible part painted): the difference is what the grid adds.
//  - BM_GridAppendShow/5000 rows x N columns: a grid page of synthetic
//    values, a wide page (5000 rows of 100 columns), without
//    any page parsing: reset, append, flush, paint.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/result_grid.h"
#include "app/string_grid.h"
#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"

namespace kelvaro {
namespace {

std::string FixturesDir() {
  const char* dir = std::getenv("KELVARO_FIXTURES");
  return dir != nullptr && *dir != '\0' ? dir : KELVARO_FIXTURES_DEFAULT;
}

class TouchSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override {
    for (const std::string& v : values) bytes += v.size();
  }
  size_t bytes = 0;
};

// A grid sized as in the main window, shown offscreen.
std::unique_ptr<StringGrid> MakeGrid() {
  auto grid = std::make_unique<StringGrid>();
  const int widths[] = {64, 103, 114, 92, 136};
  for (int c = 0; c < 5; ++c) grid->SetColWidth(c, widths[c]);
  grid->resize(900, 600);
  grid->show();
  QCoreApplication::processEvents();
  return grid;
}

// northwind-2008-a after a catalog scan; null when the fixture is absent or
// locked.
struct Northwind {
  AppState state;
  bool ok = false;
  Northwind() {
    BuildEnglishTable(state.tables);
    SelectLanguage(state.tables, 1);
    const std::string path = FixturesDir() + "/northwind-2008-a/northwnd.mdf";
    if (!std::filesystem::exists(path)) return;
    NullHost host;
    CatalogScanRequest request;
    request.primaryPath = path;
    const CatalogScanContext context{state.files, state.versionChoice, state.shared, state.store,
                                     state.columns, state.shape,       state.run,    state.skip,
                                     state.tables,  state.text,        state.trace,  host};
    // Another program may hold the file's lock for a moment.
    for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ok = CatalogScan(request, context).status == CatalogScanStatus::kComplete;
    }
  }
  static Northwind& Get() {
    static Northwind northwind;
    return northwind;
  }
};

void RunTable(benchmark::State& bench, const char* table, bool intoGrid) {
  Northwind& nw = Northwind::Get();
  if (!nw.ok) {
    bench.SkipWithError("northwind-2008-a could not be mounted");
    return;
  }
  AppState& s = nw.state;
  const int32_t id = FindObjectByName(s.store, s.shared.SqlVersion, table)->id;
  ColumnDescriptors columns;
  TableShape shape;
  BuildColumnDescriptors(id, s.shared.SqlVersion, s.store.ColumnRows, columns, shape);
  const AllocUnitParts parts =
      SplitAllocUnitId(FindAllocUnit(s.store, s.shared.SqlVersion, FindBaseRowset(s.store, s.shared.SqlVersion, id)));
  std::unique_ptr<StringGrid> grid = intoGrid ? MakeGrid() : nullptr;
  std::unique_ptr<ResultGrid> gridSink = intoGrid ? std::make_unique<ResultGrid>(*grid, s.store, s.shared) : nullptr;
  TouchSink touch;
  RowSink& sink = intoGrid ? static_cast<RowSink&>(*gridSink) : touch;
  NullHost host;
  int64_t rows = 0;
  for (auto _ : bench) {
    PageRunState run;
    if (intoGrid) gridSink->ResetResultGrid(columns);
    const PageRunContext context{s.files, columns, s.shared, s.skip, s.trace, s.text, s.tables, host, sink, 0,
                                 kNoRowLimit};
    RunAllocUnitPages(parts.objectPart, parts.indexPart, PageRunOptions{}, context, run);
    if (intoGrid) {
      grid->FlushRows();
      grid->viewport()->repaint();
      rows = gridSink->DataRowCount();
    } else {
      rows = run.RowCount;
    }
  }
  bench.counters["rows"] = double(rows);
  bench.counters["columns"] = double(columns.size());
  bench.SetItemsProcessed(bench.iterations() * rows);
  benchmark::DoNotOptimize(touch.bytes);
}

void BM_PageRunDiscard(benchmark::State& bench, const char* table) { RunTable(bench, table, false); }
void BM_PageRunIntoGrid(benchmark::State& bench, const char* table) { RunTable(bench, table, true); }

BENCHMARK_CAPTURE(BM_PageRunDiscard, Orders, "Orders")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageRunIntoGrid, Orders, "Orders")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageRunDiscard, OrderDetails, "Order Details")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageRunIntoGrid, OrderDetails, "Order Details")->Unit(benchmark::kMillisecond);

// Values as a table of mixed columns gives them: numbers, dates, names.
std::vector<std::string> SyntheticRow(int row, int columns) {
  std::vector<std::string> values;
  values.reserve(size_t(columns));
  for (int c = 0; c < columns; ++c) {
    switch (c % 4) {
      case 0: values.push_back(std::to_string(10248 + row)); break;
      case 1: values.push_back("1996-07-04 00:00:00.000"); break;
      case 2: values.push_back("Vins et alcools Chevalier"); break;
      default: values.push_back("32.38"); break;
    }
  }
  return values;
}

void BM_GridAppendShow(benchmark::State& bench) {
  const int rows = int(bench.range(0));
  const int columnCount = int(bench.range(1));
  ColumnDescriptors columns(static_cast<size_t>(columnCount));
  for (int c = 0; c < columnCount; ++c) columns[size_t(c)].name = "Column" + std::to_string(c + 1);
  std::vector<std::vector<std::string>> values;
  for (int r = 0; r < rows; ++r) values.push_back(SyntheticRow(r, columnCount));
  std::unique_ptr<StringGrid> grid = MakeGrid();
  CatalogStore store;
  SharedValues shared;
  ResultGrid sink(*grid, store, shared);
  for (auto _ : bench) {
    sink.ResetResultGrid(columns);
    for (const std::vector<std::string>& row : values) sink.AppendGridRow(columns, row);
    grid->FlushRows();
    grid->viewport()->repaint();
  }
  bench.SetItemsProcessed(bench.iterations() * rows);
  bench.counters["cells"] = double(rows) * columnCount;
}
BENCHMARK(BM_GridAppendShow)->Args({5000, 100})->Args({5000, 14})->Unit(benchmark::kMillisecond);

// The parts of BM_GridAppendShow: 0 reset only, 1 + append, 2 + flush, 3 + paint.
void BM_GridParts(benchmark::State& bench) {
  const int rows = 5000, columnCount = 100;
  const int upTo = int(bench.range(0));
  ColumnDescriptors columns(static_cast<size_t>(columnCount));
  for (int c = 0; c < columnCount; ++c) columns[size_t(c)].name = "Column" + std::to_string(c + 1);
  std::vector<std::vector<std::string>> values;
  for (int r = 0; r < rows; ++r) values.push_back(SyntheticRow(r, columnCount));
  std::unique_ptr<StringGrid> grid = MakeGrid();
  CatalogStore store;
  SharedValues shared;
  ResultGrid sink(*grid, store, shared);
  for (auto _ : bench) {
    sink.ResetResultGrid(columns);
    if (upTo >= 1) for (const std::vector<std::string>& row : values) sink.AppendGridRow(columns, row);
    if (upTo >= 2) grid->FlushRows();
    if (upTo >= 3) grid->viewport()->repaint();
  }
}
BENCHMARK(BM_GridParts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaro

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
