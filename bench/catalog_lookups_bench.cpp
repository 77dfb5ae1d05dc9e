// Cost of the catalog lookups over a synthetic 2005 catalog of N tables (a
// heap or clustered rowset, two nonclustered index rowsets, three allocation
// units per rowset, eight columns per table): storing the rows, and the
// per-table loops of the column conversion and of the all-tables commands,
// once with the linear walks and once through a CatalogIndex.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_lookups.h"
#include "catalog/catalog_store.h"

namespace {

using kelvaro::CatalogStore;

constexpr int kColumnsPerTable = 8;

int64_t RowsetIdOf(int table, int index) { return (int64_t{table} << 8) + index; }

CatalogStore MakeCatalog(int tables) {
  CatalogStore store;
  for (int t = 0; t < tables; ++t) {
    const int32_t object = 1000 + t;
    for (int index : {2, t % 2, 3}) {
      kelvaro::RowsetRow2005& r = store.RowsetRows2005.emplace_back();
      r.rowsetid = RowsetIdOf(t, index);
      r.idmajor = object;
      r.idminor = index;
      for (int type : {3, 2, 1}) {
        kelvaro::AllocUnitRow& a = store.AllocUnitRows2005.emplace_back();
        a.auid = (r.rowsetid << 2) + type;
        a.type = type;
        a.ownerid = r.rowsetid;
      }
    }
    for (int c = 1; c <= kColumnsPerTable; ++c) {
      kelvaro::RowsetColumnRow& rc = store.RowsetColumnRows.emplace_back();
      rc.rowsetid = RowsetIdOf(t, t % 2);
      rc.rowsetcolid = c;
      rc.hobtcolid = c;
      kelvaro::ColParRow& cp = store.ColParRows.emplace_back();
      cp.id = object;
      cp.colid = c;
    }
  }
  return store;
}

// The column conversion: per column, the base rowset and the rowset column.
void BM_ColumnJoinLinear(benchmark::State& state) {
  const CatalogStore store = MakeCatalog(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int64_t sum = 0;
    for (const kelvaro::ColParRow& c : store.ColParRows) {
      const int64_t r = kelvaro::FindBaseRowset(store, kelvaro::SqlVersion::k2005, c.id);
      const kelvaro::RowsetColumnRow* rc = kelvaro::FindRowsetColumn(store, r, c.colid);
      sum += rc != nullptr ? rc->hobtcolid : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(store.ColParRows.size()));
}
BENCHMARK(BM_ColumnJoinLinear)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ColumnJoinIndexed(benchmark::State& state) {
  const CatalogStore store = MakeCatalog(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const kelvaro::CatalogIndex index(store, kelvaro::SqlVersion::k2005);  // built once per pass
    int64_t sum = 0;
    for (const kelvaro::ColParRow& c : store.ColParRows) {
      const int64_t r = index.FindBaseRowset(c.id);
      const kelvaro::RowsetColumnRow* rc = index.FindRowsetColumn(r, c.colid);
      sum += rc != nullptr ? rc->hobtcolid : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(store.ColParRows.size()));
}
BENCHMARK(BM_ColumnJoinIndexed)->Arg(100)->Arg(1000)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The all-tables commands: per table, its partitions and the allocation
// unit of the first one.
void BM_TablePagesLinear(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  const CatalogStore store = MakeCatalog(tables);
  std::vector<int64_t> partitions;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int t = 0; t < tables; ++t) {
      partitions.clear();
      kelvaro::AppendObjectRowsets(store, kelvaro::SqlVersion::k2005, 1000 + t, partitions);
      sum += kelvaro::SplitAllocUnitId(kelvaro::FindAllocUnit(store, kelvaro::SqlVersion::k2005, partitions[0])).objectPart;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * tables);
}
BENCHMARK(BM_TablePagesLinear)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_TablePagesIndexed(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  const CatalogStore store = MakeCatalog(tables);
  std::vector<int64_t> partitions;
  for (auto _ : state) {
    const kelvaro::CatalogIndex index(store, kelvaro::SqlVersion::k2005);
    int64_t sum = 0;
    for (int t = 0; t < tables; ++t) {
      partitions.clear();
      index.AppendObjectRowsets(1000 + t, partitions);
      sum += kelvaro::SplitAllocUnitId(index.FindAllocUnit(partitions[0])).objectPart;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * tables);
}
BENCHMARK(BM_TablePagesIndexed)->Arg(100)->Arg(1000)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// One partitioned table: N rowsets of one object over five index ids.
void BM_ListRowsetsPartitioned(benchmark::State& state) {
  CatalogStore store;
  for (int64_t i = 0; i < state.range(0); ++i) {
    kelvaro::RowsetRow2005& r = store.RowsetRows2005.emplace_back();
    r.rowsetid = i;
    r.idmajor = 77;
    r.idminor = static_cast<int32_t>(4 - i % 5);
  }
  for (auto _ : state) {
    store.PartitionList.clear();
    kelvaro::ListObjectRowsets(store, kelvaro::SqlVersion::k2005, 77);
    benchmark::DoNotOptimize(store.PartitionList.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListRowsetsPartitioned)->Arg(50)->Arg(5000)->Arg(150000)->Unit(benchmark::kMillisecond);

// Storing one column parameter row (16 texts) as the page parser hands it on.
void BM_StoreColParRow(benchmark::State& state) {
  kelvaro::ColumnDescriptors columns(16);
  const kelvaro::RowValues values = {"2073058421", "0", "3", "au_fname", "167", "167", "20", "0",
                                     "0", "53256", "0", "20", "0", "0", "0", "<NULL>"};
  CatalogStore store;
  for (auto _ : state) {
    if (store.ColParRows.size() >= 300000) store.ColParRows.clear();
    kelvaro::StoreCatalogRow(store, kelvaro::SqlVersion::k2005, 41, columns, values);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreColParRow);

}  // namespace

BENCHMARK_MAIN();
