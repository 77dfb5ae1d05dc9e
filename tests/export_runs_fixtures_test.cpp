// The data export in runs (pages parsed on worker threads, the rows handed
// to the export on the calling thread in page order) against the export on
// one thread, on the real files: the same script file bytes, totals and
// damage for every user table of several databases with runs of a few
// pages; and `kelvaro-cli export --jobs N` writing the same script and the
// same SQLite file at every job count, table rows and deleted rows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_scan.h"
#include "common/number_forms.h"
#include "export/data_export.h"
#include "export/script_file.h"
#include "recovery/lob_fetch.h"
#include "export/export_run_rows.h"
#include "recovery/table_read_runs.h"
#include "support/cli_runner.h"
#include "support/core_records.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::RunCli;

class ExportRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelvaro-export-runs-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Bytes(const std::string& path) const {
    const std::vector<char> bytes = testing::ReadAll(path);
    return {bytes.begin(), bytes.end()};
  }

  // Exports the table of `plan` into a script file on one thread (jobs 0)
  // or in runs; returns the file's bytes, with the totals and damage
  // summary after them.
  std::string Export(testing::CoreRecords& r, const TableReadPlan& plan, const std::string& name, int jobs,
                     size_t runPages) {
    r.damage.Reset();
    r.run = PageRunState{};
    const std::string path = Path("table.sql");
    DataExportTotals totals;
    {
      ScriptFile file;
      EXPECT_TRUE(file.Open(path));
      LobFetchContext fetch{r.files, r.shared, &r.trace, &r.damage};
      DataExportOptions options;
      options.tableName = name;
      DataExport exporter(file, plan.columns, options, DataExportContext{r.text, r.trace, r.messages, &fetch});
      exporter.Start();
      ExportRowSink sink(exporter);
      const TableRowsContext context = r.RowsContext(&r.damage);
      if (jobs == 0) {
        ReadTableRows(plan, PageRunOptions{}, context, sink, r.run);
      } else {
        ReadTableRowsInRuns(
            plan, PageRunOptions{}, context, [&] { return std::make_unique<ExportRunRows>(sink, plan.columns); },
            r.run, jobs, runPages);
      }
      totals = exporter.Finish();
      EXPECT_TRUE(file.Close());
    }
    return Bytes(path) + "\n-- " + std::to_string(totals.rowsWritten) + " " +
           std::to_string(totals.valuesNotFetched) + " " + std::to_string(totals.columnsLeftOut) + "\n" +
           DamageSummary(r.damage);
  }

  fs::path dir_;
};

TEST_F(ExportRunsTest, EveryTableOfSeveralDatabasesGivesTheSameScript) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  int tables = 0;
  for (const char* relative : {"northwind-2008-a/northwnd.mdf", "pubs-2008/pubs.mdf", "catalog-2000/catalog_Data.MDF"}) {
    const std::string path = testing::FixturePath(relative);
    if (path.empty()) {
      ADD_FAILURE() << relative << " missing from the fixtures folder";
      continue;
    }
    testing::CoreRecords r;
    ASSERT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete) << path;
    r.shared.CatalogMode = false;
    std::vector<ObjectRow> objects;
    for (const ObjectRow& o : r.store.ObjectRows) {
      if (TrimControl(o.xtype) == "U") objects.push_back(o);
    }
    for (const ObjectRow& o : objects) {
      TableReadPlanRequest request;
      request.objectId = o.id;
      request.objectType = o.xtype;
      const TableReadPlan plan = PlanTableRead(request, r.shared.SqlVersion, r.store);
      if (plan.status != TablePlanStatus::kReady) continue;
      const std::string single = Export(r, plan, o.name, 0, 0);
      for (const int jobs : {1, 2, 4}) {
        for (const size_t runPages : {size_t(1), size_t(3)}) {
          EXPECT_EQ(Export(r, plan, o.name, jobs, runPages), single)
              << relative << " " << o.name << " jobs " << jobs << " runs of " << runPages;
        }
      }
      ++tables;
    }
  }
  EXPECT_GT(tables, 30);
}

TEST_F(ExportRunsTest, TheCommandWritesTheSameFilesAtEveryJobCount) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURES_DIR();
  struct Case {
    const char* fixture;
    const char* what;  // the options after "export"
  };
  const Case cases[] = {
      {"northwind-2008-a/northwnd.mdf", "--all --script"},
      {"pubs-2008/pubs.mdf", "--all --script"},
      {"catalog-2000/catalog_Data.MDF", "--all --script"},
      {"catalog-2000/catalog_Data.MDF", "--all --deleted --script"},
      {"pubs-2008/pubs.mdf", "--all --sqlite"},
      {"catalog-2000/catalog_Data.MDF", "--all --deleted --sqlite"},
  };
  for (const Case& c : cases) {
    const std::string fixture = testing::FixturePath(c.fixture);
    if (fixture.empty()) {
      ADD_FAILURE() << c.fixture << " missing from the fixtures folder";
      continue;
    }
    std::string first;
    std::string firstErr;
    for (const int jobs : {1, 2, 4}) {
      const std::string file = Path("out-" + std::to_string(jobs));
      fs::remove(file);
      const testing::CliRun run = RunCli(std::string("export ") + c.what + " " + Quote(file) + " --jobs " +
                                         std::to_string(jobs) + " " + Quote(fixture));
      ASSERT_EQ(run.status, 0) << c.fixture << " " << c.what << "\n" << run.err;
      const std::string bytes = Bytes(file);
      EXPECT_FALSE(bytes.empty());
      if (jobs == 1) {
        first = bytes;
        firstErr = run.err;
        continue;
      }
      EXPECT_TRUE(bytes == first) << c.fixture << " " << c.what << " jobs " << jobs;
      EXPECT_EQ(run.err, firstErr) << c.fixture << " " << c.what << " jobs " << jobs;
    }
  }
}

}  // namespace
}  // namespace kelvaro
