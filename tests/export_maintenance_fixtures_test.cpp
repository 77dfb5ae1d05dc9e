// The maintenance commands on real data files and a real target: the rows of
// the object-id table from the catalog of a SQL Server 2000 file (auid 0, the
// object id) and of a 2008 file (the allocation unit's parts, which the
// table's data pages carry), written into SQLite through Qt's SQLite driver
// and through the SQLite3 ODBC driver and read back; and the count query,
// which SQLite does not understand, sending the copy and the timestamp trace
// down their failure paths.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "export/maintenance_commands.h"
#include "export/maintenance_statements.h"
#include "support/core_records.h"
#include "support/fixtures.h"
#include "target/target_open.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

// Qt's SQL drivers want an application object.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "export_maintenance_fixtures_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

bool OdbcSqliteInstalled() { return std::system("odbcinst -q -d -n SQLite3 >/dev/null 2>&1") == 0; }

class MaintenanceFixturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    std::string pattern = (fs::temp_directory_path() / "kelvaro-maintenance-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A new SQLite database: through Qt's driver, or through ODBC.
  std::unique_ptr<TargetDatabase> Open(bool odbc, const std::string& name) {
    const std::string file = (dir_ / name).string();
    std::string error;
    std::unique_ptr<TargetDatabase> target =
        odbc ? OpenOdbcTarget("DRIVER={SQLite3};DATABASE=" + file, &error) : OpenSqliteTarget(file, &error);
    EXPECT_NE(target, nullptr) << error;
    return target;
  }

  static int64_t Count(TargetDatabase& target, const std::string& where) {
    return target.QueryInteger("select count(*) as n from kpwobinfo1 where " + where, "n").value_or(-1);
  }

  fs::path dir_;
};

TEST_F(MaintenanceFixturesTest, ObjectIdTableOfA2000FileHoldsEveryUserTableWithAuidZero) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  testing::CoreRecords r;
  ASSERT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete);
  const std::vector<ObjectIdRow> rows = ListObjectIdRows(r.store, r.shared.SqlVersion);
  ASSERT_EQ(rows.size(), 9u);  // the nine user tables, dtproperties among them
  for (const ObjectIdRow& row : rows) EXPECT_EQ(row.auid, 0) << row.name;

  for (const bool odbc : {false, true}) {
    if (odbc && !OdbcSqliteInstalled()) {
      GTEST_SKIP() << "the SQLite3 ODBC driver is not installed (packages unixodbc, libsqliteodbc)";
    }
    SCOPED_TRACE(odbc ? "odbc" : "qt sqlite");
    std::unique_ptr<TargetDatabase> target = Open(odbc, odbc ? "odbc.db" : "qt.db");
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(WriteObjectIdTable(*target, rows).kind, MaintenanceOutcome::Kind::kDone);
    EXPECT_EQ(Count(*target, "auid = 0"), 9);
    EXPECT_EQ(Count(*target, "name = 'Artist' and obid = 757577737"), 1);
    EXPECT_EQ(Count(*target, "name = 'Review' and obid = 1509580416"), 1);
    // A second run finds the table there (its creation fails, unheeded) and
    // adds the rows again; a name with a quote goes in whole.
    ASSERT_EQ(WriteObjectIdTable(*target, {{"O'Brien's", 0, 7}}).kind, MaintenanceOutcome::Kind::kDone);
    EXPECT_EQ(Count(*target, "name = 'O''Brien''s' and obid = 7"), 1);
    EXPECT_EQ(Count(*target, "1 = 1"), 10);
  }
}

TEST_F(MaintenanceFixturesTest, ObjectIdTableOfA2005Or2008FileHoldsTheIdsItsDataPagesCarry) {
  KELVARO_REQUIRE_FIXTURES_DIR();
  struct Case {
    const char* path;
    SqlVersion version;
    size_t tables;      // user tables, at least
    const char* table;  // one with several data pages
  };
  const Case cases[] = {
      {"northwind-2008-a/northwnd.mdf", SqlVersion::k2008, 13, "Orders"},
      {"aspnetdb-2005/aspnetdb.mdf", SqlVersion::k2005, 7, "aspnet_SchemaVersions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::CoreRecords r;
    ASSERT_EQ(r.ScanFixture(testing::FixturePath(c.path)).status, CatalogScanStatus::kComplete);
    ASSERT_EQ(r.shared.SqlVersion, c.version);
    const std::vector<ObjectIdRow> rows = ListObjectIdRows(r.store, r.shared.SqlVersion);
    ASSERT_GE(rows.size(), c.tables);
    const ObjectIdRow* chosen = nullptr;
    for (const ObjectIdRow& row : rows) {
      // Tables this file's own server created: the unit's index part 256
      // and a small object part.
      EXPECT_EQ(row.auid, 256) << row.name;
      EXPECT_GT(row.obid, 0) << row.name;
      EXPECT_LT(row.obid, 1000) << row.name;
      if (row.name == c.table) chosen = &row;
    }
    ASSERT_NE(chosen, nullptr);
    // The table's data pages carry exactly these two numbers in their headers.
    size_t pages = 0;
    for (const PageDirectoryEntry& entry : r.files.directory) {
      if (entry.pageType == 1 && entry.objectId == chosen->obid && entry.indexId == uint16_t(chosen->auid)) ++pages;
    }
    EXPECT_GE(pages, 1u);

    std::unique_ptr<TargetDatabase> target = Open(false, "ids.db");
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(WriteObjectIdTable(*target, rows).kind, MaintenanceOutcome::Kind::kDone);
    EXPECT_EQ(Count(*target, "name = '" + std::string(c.table) + "' and auid = 256 and obid = " +
                                 std::to_string(chosen->obid)),
              1);
    EXPECT_EQ(Count(*target, "1 = 1"), int64_t(rows.size()));
    target.reset();
    fs::remove(dir_ / "ids.db");
  }
}

TEST_F(MaintenanceFixturesTest, CountQueriesSqliteRefusesSkipTheCopyAndEndTheTimestampTrace) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  testing::CoreRecords r;
  ASSERT_EQ(r.ScanFixture(path).status, CatalogScanStatus::kComplete);
  std::unique_ptr<TargetDatabase> target = Open(false, "count.db");
  ASSERT_NE(target, nullptr);
  // The destination table has a row that must stay.
  ASSERT_TRUE(target->Execute("create table kpwobinfo1 (name varchar(100))"));
  ASSERT_TRUE(target->Execute("insert into kpwobinfo1 values ('kept')"));
  std::vector<std::string> announced;
  const MaintenanceContext context{*target, r.trace, r.messages, r.store, r.shared.SqlVersion, r.columns, r.shape,
                                   [&](const std::string& table) { announced.push_back(table); }};
  const MaintenanceOutcome copy = CopyTablesToDatabase(context, {"Artist", "Genre"}, "main");
  EXPECT_EQ(copy.kind, MaintenanceOutcome::Kind::kDone);
  EXPECT_EQ(announced, (std::vector<std::string>{"Artist", "Genre"}));
  const std::string trace = r.TraceText();
  EXPECT_NE(trace.find(" table not find: Artist"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" table not find: Genre"), std::string::npos) << trace;
  EXPECT_EQ(Count(*target, "name = 'kept'"), 1);

  const MaintenanceOutcome stamps = TraceTimestampTables(context, {"Artist", "Genre"});
  EXPECT_EQ(stamps.kind, MaintenanceOutcome::Kind::kCountFailed);
  EXPECT_FALSE(stamps.message.empty());
  EXPECT_EQ(announced.back(), "Artist");

  // Constraint statements are SQL Server's own: each table is traced.
  const MaintenanceOutcome alter = SwitchConstraintsAndTriggers(context, {"Artist"}, "main", false);
  EXPECT_EQ(alter.kind, MaintenanceOutcome::Kind::kDone);
  EXPECT_NE(r.TraceText().find("alter table error1 Artist"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro
