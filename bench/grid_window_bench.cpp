// The main window on a table of more than two million rows, as a user meets
// it: how long the first grid page (5000-odd rows) takes to appear after the
// table is chosen in the tree, and how the window keeps up while every grid
// page of the table is paged through with "4 next 5000rows".
//
// The table is built once in a temporary directory: a copy of
// northwind-2008-a whose Order Details data pages (2155 rows) are appended
// again and again, each copy with its page number rewritten and its
// checksum made whole, until the table holds at least 2,000,000 rows. The
// window (offscreen, shown) opens and scans the copy outside the timing.
//
//  - BM_FirstGridPage: choosing Order Details in the tree until its first
//    grid page is in the grid and shown.
//  - BM_PageThroughTable: the first page and then every next page until the
//    button is disabled. Counters: rows (all of them, summed over the
//    pages), grid_pages, and max_gap_ms, the longest time a 5 ms timer of
//    the window waited for its turn during the run (how long the window
//    was deaf to the user at worst), and timer_turns, how often it ran.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/string_grid.h"
#include "catalog/catalog_lookups.h"
#include "catalog/catalog_scan.h"
#include "catalog/page_runs.h"
#include "storage/page_checks.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kTargetRows = 2'000'000;
constexpr int kPageSize = 8192;

std::string FixturesDir() {
  const char* dir = std::getenv("KELVARO_FIXTURES");
  return dir != nullptr && *dir != '\0' ? dir : KELVARO_FIXTURES_DEFAULT;
}

// Dialogs that answer the open dialog with the built file and ignore boxes.
class BenchDialogs final : public Dialogs {
 public:
  QString file;
  void Message(const QString&, const QString&) override {}
  void Error(const QString&) override {}
  bool YesNo(const QString&, const QString&) override { return false; }
  std::optional<QString> Input(const QString&, const QString&, const QString&) override { return std::nullopt; }
  std::optional<QString> OpenFile(const QString&, const QString&) override { return file; }
  std::optional<QString> SaveFile(const QString&, const QString&) override { return std::nullopt; }
};

// The grown copy; removed at exit.
struct GrownFile {
  fs::path dir;
  std::string path;
  int64_t rows = 0;

  GrownFile() {
    const std::string fixture = FixturesDir() + "/northwind-2008-a/northwnd.mdf";
    if (!fs::exists(fixture)) return;
    std::vector<int32_t> pages;
    int64_t rowsPerCopy = 0;
    {
      AppState s;
      BuildEnglishTable(s.tables);
      SelectLanguage(s.tables, 1);
      NullHost host;
      CatalogScanRequest request;
      request.primaryPath = fixture;
      const CatalogScanContext context{s.files, s.versionChoice, s.shared, s.store, s.columns, s.shape, s.run,
                                       s.skip,  s.tables,        s.text,   s.trace, host};
      if (CatalogScan(request, context).status != CatalogScanStatus::kComplete) return;
      const int32_t id = FindObjectByName(s.store, s.shared.SqlVersion, "Order Details")->id;
      const AllocUnitParts parts = SplitAllocUnitId(
          FindAllocUnit(s.store, s.shared.SqlVersion, FindBaseRowset(s.store, s.shared.SqlVersion, id)));
      pages = SelectAllocUnitPages(s.files.directory, s.shared.SqlVersion, false, parts.objectPart, parts.indexPart,
                                   false);
      rowsPerCopy = 2155;
    }
    if (pages.empty()) return;
    std::ifstream in(fixture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string pattern = (fs::temp_directory_path() / "kelvaro-window-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    path = (dir / "northwnd.mdf").string();
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    int32_t next = int32_t(bytes.size() / kPageSize);
    rows = rowsPerCopy;
    std::vector<char> page(kPageSize);
    while (rows < kTargetRows) {
      for (int32_t p : pages) {
        std::memcpy(page.data(), bytes.data() + int64_t(p) * kPageSize, kPageSize);
        std::memcpy(&page[32], &next, 4);
        ++next;
        const uint32_t sum = PageChecksum(reinterpret_cast<const uint8_t*>(page.data()));
        std::memcpy(&page[60], &sum, 4);
        out.write(page.data(), kPageSize);
      }
      rows += rowsPerCopy;
    }
    if (!out) path.clear();
  }
  ~GrownFile() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  static GrownFile& Get() {
    static GrownFile file;
    return file;
  }
};

// The window with the grown copy opened and scanned.
struct ScannedWindow {
  AppState state;
  BenchDialogs dialogs;
  std::unique_ptr<TForm1> form;
  QTreeWidgetItem* node = nullptr;

  explicit ScannedWindow(const std::string& path) {
    BuildEnglishTable(state.tables);
    SelectLanguage(state.tables, 1);
    dialogs.file = QString::fromStdString(path);
    form = std::make_unique<TForm1>(state, dialogs);
    form->show();
    QCoreApplication::processEvents();
    form->BitBtn1->click();
    form->Button1->click();
    QTreeWidgetItem* top = form->TreeView1->topLevelItem(0);
    for (int i = 0; top != nullptr && i < top->childCount(); ++i) {
      if (top->child(i)->text(0) == QLatin1String("Order Details")) node = top->child(i);
    }
  }
  void ChooseTable() {
    form->RunCommand([this] { form->TreeView1Change(node); });
    QCoreApplication::processEvents();  // shown
  }
};

ScannedWindow* Window() {
  static std::unique_ptr<ScannedWindow> window;
  if (!window) {
    GrownFile& file = GrownFile::Get();
    if (file.path.empty()) return nullptr;
    window = std::make_unique<ScannedWindow>(file.path);
  }
  return window->node != nullptr ? window.get() : nullptr;
}

void BM_FirstGridPage(benchmark::State& bench) {
  ScannedWindow* w = Window();
  if (w == nullptr) {
    bench.SkipWithError("northwind-2008-a not found, or the grown copy not built");
    return;
  }
  for (auto _ : bench) w->ChooseTable();
  bench.counters["rows_shown"] = w->form->Edit2->text().toDouble();
  bench.counters["table_rows"] = double(GrownFile::Get().rows);
  bench.counters["table_pages"] = double(w->state.run.PageList.size());
}
BENCHMARK(BM_FirstGridPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageThroughTable(benchmark::State& bench) {
  ScannedWindow* w = Window();
  if (w == nullptr) {
    bench.SkipWithError("northwind-2008-a not found, or the grown copy not built");
    return;
  }
  // A timer of the window that should run every 5 ms: the longest wait
  // between two of its turns is the longest the window did not listen.
  QTimer ticker;
  QElapsedTimer sinceTick;
  qint64 maxGap = 0;
  int64_t ticks = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) maxGap = std::max(maxGap, sinceTick.elapsed());
    sinceTick.restart();
    ++ticks;
  });
  int64_t rows = 0;
  int64_t gridPages = 0;
  for (auto _ : bench) {
    rows = 0;
    gridPages = 0;
    maxGap = 0;
    ticks = 0;
    ticker.start(5);
    sinceTick.invalidate();
    w->ChooseTable();
    rows += w->form->Edit2->text().toLongLong();
    ++gridPages;
    while (w->form->Button4->isEnabled()) {
      w->form->Button4->click();
      QCoreApplication::processEvents();
      rows += w->form->Edit2->text().toLongLong();
      ++gridPages;
    }
    ticker.stop();
  }
  bench.counters["rows"] = double(rows);
  bench.counters["grid_pages"] = double(gridPages);
  bench.counters["max_gap_ms"] = double(maxGap);
  bench.counters["timer_turns"] = double(ticks);
}
BENCHMARK(BM_PageThroughTable)->Unit(benchmark::kMillisecond)->Iterations(1);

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
