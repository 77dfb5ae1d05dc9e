// The per-version lists of catalog system tables (record/system_tables.h):
// each list must be one the catalog scan can run from start to end, and the
// page parser must route exactly the listed objects to the catalog store.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "record/page_parser.h"
#include "record/system_tables.h"

namespace kelvaro {
namespace {

constexpr SqlVersion kVersions[] = {SqlVersion::k2000, SqlVersion::k2005, SqlVersion::k2008};

// The scan builds each table's descriptors when it reaches it: from the
// built-in schema, or else from the column rows, which exist only once an
// earlier table's run has produced them. Each table fills an array of its
// own (the scan empties the array before the run), and at the end both the
// column rows and the object rows that the rest of the program reads exist.
TEST(SystemTables, EachListCanBeReadInItsOrder) {
  for (const SqlVersion version : kVersions) {
    SCOPED_TRACE(SqlVersionText(version));
    const auto tables = SystemTables(version);
    ASSERT_FALSE(tables.empty());
    bool columnRows = false;
    bool objectRows = false;
    std::set<int32_t> ids;
    std::set<SystemTableRows> arrays;
    for (const SystemTable& table : tables) {
      SCOPED_TRACE("object " + std::to_string(table.objectId));
      EXPECT_TRUE(ids.insert(table.objectId).second) << "listed twice";
      EXPECT_TRUE(arrays.insert(table.rows).second) << "shares its store array";
      EXPECT_TRUE(!table.schema.empty() || columnRows) << "nothing describes it when the scan reaches it";
      EXPECT_EQ(FindSystemTable(version, table.objectId), &table);
      // 2000 pages carry the object id; later versions are read by allocation unit.
      EXPECT_EQ(table.pages == SystemTablePages::kByObjectId, version == SqlVersion::k2000);
      switch (table.after) {
        case AfterSystemTable::kSortColumnRows:
        case AfterSystemTable::kConvertColumnRows: columnRows = true; break;
        case AfterSystemTable::kBuildObjectRows: objectRows = true; break;
        case AfterSystemTable::kNothing: break;
      }
      if (table.rows == SystemTableRows::kObjectRows) objectRows = true;
    }
    EXPECT_TRUE(columnRows);
    EXPECT_TRUE(objectRows);
  }
  EXPECT_TRUE(SystemTables(SqlVersion::kUnknown).empty());
}

// Listed objects go to the store while the catalog mode is on, and to the
// grid once it is off; every other object goes to the grid; under kUnknown
// nothing is handed on.
TEST(SystemTables, RoutingFollowsTheList) {
  // Ids listed under some version, and ids of ordinary tables.
  const int32_t probes[] = {1, 3, 4, 5, 7, 13, 34, 41, 8, 2105058535};
  for (const SqlVersion version : kVersions) {
    for (const int32_t id : probes) {
      SCOPED_TRACE(std::string(SqlVersionText(version)) + " object " + std::to_string(id));
      const bool listed = FindSystemTable(version, id) != nullptr;
      EXPECT_EQ(ChooseRowRoute(version, true, id), listed ? RowRoute::kCatalogStore : RowRoute::kGrid);
      EXPECT_EQ(ChooseRowRoute(version, false, id), RowRoute::kGrid);
    }
  }
  for (const int32_t id : probes) EXPECT_EQ(ChooseRowRoute(SqlVersion::kUnknown, true, id), RowRoute::kNowhere);
}

}  // namespace
}  // namespace kelvaro
