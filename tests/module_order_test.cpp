// The order the schema script writes modules in: creation order, except that
// a module comes after the modules it uses (one altered after it was made
// can use a later one).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/schema_reader.h"

namespace kelvaro {
namespace {

std::vector<ModuleDefinition> Modules(std::initializer_list<int32_t> ids) {
  std::vector<ModuleDefinition> modules;
  for (int32_t id : ids) {
    ModuleDefinition m;
    m.objectId = id;
    modules.push_back(m);
  }
  return modules;
}

std::vector<int32_t> Ids(const std::vector<ModuleDefinition>& modules) {
  std::vector<int32_t> ids;
  for (const ModuleDefinition& m : modules) ids.push_back(m.objectId);
  return ids;
}

TEST(ModuleOrderTest, UsedModulesComeFirstAndTheRestKeepsItsOrder) {
  const struct {
    const char* what;
    std::map<int64_t, std::set<int64_t>> needs;
    std::vector<int32_t> expected;
  } cases[] = {
      {"no uses", {}, {1, 2, 3, 4}},
      {"1 uses 3", {{1, {3}}}, {3, 1, 2, 4}},
      {"a chain 1 -> 2 -> 4", {{1, {2}}, {2, {4}}}, {4, 2, 1, 3}},
      {"uses of tables and unknown ids", {{2, {99, 1000}}}, {1, 2, 3, 4}},
      {"a cycle keeps its order", {{1, {2}}, {2, {1}}}, {2, 1, 3, 4}},
      {"two used, earliest first", {{1, {4, 3}}}, {3, 4, 1, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ids(DependenciesFirst(Modules({1, 2, 3, 4}), c.needs)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kelvaro
