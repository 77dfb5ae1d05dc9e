// The early-copy route of the dropped-table recovery on catalogs built in
// memory: what it makes of an early catalog that names the table but holds
// little else.
#include <gtest/gtest.h>

#include "recovery/dropped_table.h"

namespace kelvaro {
namespace {

ColumnDescriptor IntColumn(int32_t id, int32_t colid, int32_t xoffset) {
  ColumnDescriptor c;
  c.name = "c" + std::to_string(colid);
  c.id = id;
  c.xtype = 56;
  c.xusertype = 56;
  c.length = 4;
  c.colid = colid;
  c.colorder = colid;
  c.xoffset = xoffset;
  return c;
}

TEST(DroppedFromEarlyCatalog, StructureNeedsTheTablesColumnRows) {
  struct Case {
    const char* what;
    ColumnDescriptors columnRows;
    bool ok;
    std::vector<int32_t> colids;
  };
  const Case cases[] = {
      // The object row alone (its column rows lost or never read) is no
      // structure to read a table with.
      {"no column rows", {}, false, {}},
      {"column rows of another object only", {IntColumn(9, 1, 4)}, false, {}},
      {"column rows out of order, one repeated", {IntColumn(5, 2, 8), IntColumn(5, 1, 4), IntColumn(5, 2, 8)}, true,
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogStore store;
    ObjectRow gone;
    gone.name = "Gone";
    gone.id = 5;
    gone.xtype = "U ";
    store.ObjectRows.push_back(gone);
    store.ColumnRows = c.columnRows;
    const DroppedPlan plan = PlanFromEarlyCatalog("gone", SqlVersion::k2000, store);
    EXPECT_EQ(plan.ok, c.ok) << plan.failure;
    if (!c.ok) {
      EXPECT_NE(plan.failure.find("gone"), std::string::npos) << plan.failure;
      continue;
    }
    std::vector<int32_t> colids;
    for (const ColumnDescriptor& column : plan.plan.columns) colids.push_back(column.colid);
    EXPECT_EQ(colids, c.colids);
  }
}

}  // namespace
}  // namespace kelvaro
