// Page parsing speed on real data pages: the Orders and Order Details pages
// and the column parameter (catalog) pages of northwind-2008-a, read once into
// memory and parsed again and again into a sink that discards the rows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "record/system_schemas.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/shared_values.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/mount.h"
#include "record/page_parser.h"
#include "storage/page_reader.h"
#include "record/record.h"

namespace kelvaro {
namespace {

// Counts the total size of every value it receives and stores nothing, so the benchmark times
// parsing alone. Catalog rows and grid rows both go through Touch.
class DiscardingSink : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues& values) override { Touch(values); }
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override { Touch(values); }
  // Kept as a public field so RunParse can pass it to DoNotOptimize after timing, which stops the
  // compiler from dropping the value reads.
  size_t bytes = 0;

 private:
  void Touch(const RowValues& values) {
    for (const std::string& v : values) bytes += v.size();
  }
};

// Copies xtype into xusertype and colorder into colid. The tables below give fixed columns a byte
// offset and give variable-length columns negative xoffsets -1, -2, … in column order.
ColumnDescriptor Column(const char* name, int32_t xtype, int32_t length, int32_t xoffset, int32_t colorder) {
  ColumnDescriptor d;
  d.name = name;
  d.xtype = xtype;
  d.xusertype = xtype;
  d.length = length;
  d.xoffset = xoffset;
  d.colorder = colorder;
  d.colid = colorder;
  return d;
}

// Orders: eight fixed columns (fixed part ends at 58), six nvarchar columns.
ColumnDescriptors OrdersColumns() {
  // The offsets chain: OrderID 4+4=8, CustomerID 8+10=18, EmployeeID 18+4=22, three dates of 8
  // bytes up to 46, ShipVia 46+4=50, Freight 50+8=58. That matches the fixed part end of 58 that
  // LoadTable matches on.
  return {Column("OrderID", 56, 4, 4, 1),      Column("CustomerID", 239, 10, 8, 2),
          Column("EmployeeID", 56, 4, 18, 3),  Column("OrderDate", 61, 8, 22, 4),
          Column("RequiredDate", 61, 8, 30, 5), Column("ShippedDate", 61, 8, 38, 6),
          Column("ShipVia", 56, 4, 46, 7),     Column("Freight", 60, 8, 50, 8),
          Column("ShipName", 231, 80, -1, 9),  Column("ShipAddress", 231, 120, -2, 10),
          Column("ShipCity", 231, 30, -3, 11), Column("ShipRegion", 231, 30, -4, 12),
          Column("ShipPostalCode", 231, 20, -5, 13), Column("ShipCountry", 231, 30, -6, 14)};
}

// Order Details: five fixed columns, fixed part ends at 26.
ColumnDescriptors OrderDetailsColumns() {
  // 4+4=8, 8+4=12, 12+8=20, 20+2=22, 22+4=26: the fixed part ends at 26.
  return {Column("OrderID", 56, 4, 4, 1), Column("ProductID", 56, 4, 8, 2), Column("UnitPrice", 60, 8, 12, 3),
          Column("Quantity", 52, 2, 20, 4), Column("Discount", 59, 4, 22, 5)};
}

// pages and slots are parallel: slots[i] is the slot count of pages[i]. records is the sum of
// those counts.
struct LoadedPages {
  std::vector<PageBuffer> pages;
  std::vector<uint16_t> slots;
  int64_t records = 0;
};

// The northwind-2008-a pages, mounted once.
struct Northwind {
  // Mounts once per process. A failed mount leaves mounted false, and RunParse then skips every
  // benchmark with an error.
  Northwind() {
    const char* env = std::getenv("KELVARO_FIXTURES");
    const std::filesystem::path dir = env != nullptr && *env != '\0' ? env : KELVARO_FIXTURES_DEFAULT;
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
    MountRequest request;
    request.primaryPath = (dir / "northwind-2008-a" / "northwnd.mdf").string();
    SqlVersion choice = SqlVersion::k2000;
    NullHost host;
    mounted = MountFileSet(request, files, choice, shared, messages, host);
  }

  // The data pages of one allocation unit (object part and index part of the
  // page headers).
  LoadedPages Load(int32_t objectId, uint16_t indexId) {
    LoadedPages out;
    for (size_t n = 0; n < files.directory.size(); ++n) {
      const PageDirectoryEntry& e = files.directory[n];
      // Keeps only entries with pageType 1 and at least one slot that belong to the requested
      // unit. Pages that ReadPage cannot read are skipped, so records counts only the loaded
      // pages.
      if (e.pageType != 1 || e.slotcn == 0 || e.objectId != objectId || e.indexId != indexId) continue;
      PageBuffer page;
      if (!ReadPage(files, int32_t(n), page)) continue;
      out.pages.push_back(page);
      out.slots.push_back(e.slotcn);
      out.records += e.slotcn;
    }
    return out;
  }

  // The pages of the table whose first record has a fixed part ending at
  // `fixedEnd`, `columnCount` columns and the int `firstKey` at offset 4.
  LoadedPages LoadTable(uint16_t fixedEnd, uint16_t columnCount, int32_t firstKey) {
    // Walks the directory and stops at the first page whose slot-0 record matches all three tests.
    // It then loads that page's whole unit by objectId and indexId. It returns an empty set if no
    // page matches.
    for (size_t n = 0; n < files.directory.size(); ++n) {
      const PageDirectoryEntry& e = files.directory[n];
      if (e.pageType != 1 || e.slotcn == 0) continue;
      PageBuffer page;
      if (!ReadPage(files, int32_t(n), page)) continue;
      ByteView view{page.data(), page.size()};
      RecordLayout layout;
      int32_t key = 0;
      if (ReadRecordLayout(view, SlotOffset(view, 0), layout) != RecordCheck::kOk) continue;
      if (layout.fixedEnd != fixedEnd || layout.columnCount != columnCount) continue;
      // Both Orders and Order Details pass 10248 here, so fixedEnd and columnCount (58/14 against
      // 26/5) are what separate the two tables.
      if (!view.I32(int64_t(layout.start) + 4, key) || key != firstKey) continue;
      return Load(e.objectId, e.indexId);
    }
    return {};
  }

  MessageTables messages;
  FileSet files;
  SharedValues shared;
  bool mounted = false;
};

// The function-local static makes all three benchmarks share one mount, built on first use.
Northwind& Database() {
  static Northwind db;
  return db;
}

// Each iteration parses every loaded page once, reusing one values buffer. rows accumulates across
// iterations.
void RunParse(benchmark::State& state, const LoadedPages& loaded, const ColumnDescriptors& columns, RowRoute route,
              int32_t objectId) {
  if (!Database().mounted || loaded.pages.empty()) {
    state.SkipWithError("northwind-2008-a not mounted or no pages found");
    return;
  }
  TextConverter converter(CodePages{"UTF-8", "CP1252"});
  DiscardingSink sink;
  RowValues values;
  int64_t rows = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < loaded.pages.size(); ++i) {
      const PageBuffer& page = loaded.pages[i];
      rows += ParsePageBuffer(ByteView{page.data(), page.size()}, loaded.slots[i], columns, converter, route, objectId,
                              sink, values)
                  .rows;
    }
  }
  benchmark::DoNotOptimize(sink.bytes);
  state.SetItemsProcessed(rows);
  // For example, 3 iterations over 20 pages count 60 × kPageSize bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(loaded.pages.size()) * kPageSize);
  state.counters["pages"] = double(loaded.pages.size());
  // rows covers all iterations, so dividing by iterations and by page count gives rows per page
  // for one pass.
  state.counters["rows_per_page"] = double(rows) / double(state.iterations()) / double(loaded.pages.size());
}

void BM_ParseOrdersPages(benchmark::State& state) {
  // The static loads the pages once, on the first call. RunParse reads them before its timing
  // loop, so loading is never timed.
  static const LoadedPages pages = Database().LoadTable(58, 14, 10248);
  RunParse(state, pages, OrdersColumns(), RowRoute::kGrid, 0);
}
BENCHMARK(BM_ParseOrdersPages);

void BM_ParseOrderDetailsPages(benchmark::State& state) {
  static const LoadedPages pages = Database().LoadTable(26, 5, 10248);
  RunParse(state, pages, OrderDetailsColumns(), RowRoute::kGrid, 0);
}
BENCHMARK(BM_ParseOrderDetailsPages);

void BM_ParseColumnParameterPages(benchmark::State& state) {
  // The columns come from the built-in 2008 schema for object 41, and the rows are routed to the
  // catalog store under that object id instead of the grid.
  static const LoadedPages pages = Database().Load(41, 1);
  ColumnDescriptors columns;
  BuiltInSchemaDescriptors(SqlVersion::k2008, 41, columns);
  RunParse(state, pages, columns, RowRoute::kCatalogStore, 41);
}
BENCHMARK(BM_ParseColumnParameterPages);

}  // namespace
}  // namespace kelvaro

// Supplies main, which runs the three benchmarks registered above.
BENCHMARK_MAIN();
