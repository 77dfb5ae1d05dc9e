// The window's decisions on a recovered schema, on made-up schemas: which
// module groups the tree gets and in what order, the text of an encrypted or
// lost module, which table the table script writes with its keys, and the
// lines of a script text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_schema.h"

namespace kelvaro {
namespace {

ModuleDefinition Module(const char* type, const char* name, DefinitionState state = DefinitionState::kText,
                        const char* text = "") {
  ModuleDefinition m;
  m.type = type;
  m.schema = "dbo";
  m.name = name;
  m.definitionState = state;
  m.definition = text;
  return m;
}

// Maps each index a group holds into schema.modules to its node name, so a wrong or stale index
// shows up as a wrong name list rather than a crash-free pass.
std::vector<std::string> Names(const DatabaseSchema& schema, const ModuleGroup& group) {
  std::vector<std::string> names;
  for (size_t i : group.modules) names.push_back(ModuleNodeName(schema.modules[i]));
  return names;
}

TEST(WindowSchemaTest, GroupsInKindOrderOnlyWithEntriesSortedWithoutRegardToCase) {
  DatabaseSchema schema;
  // Expected order is views, functions, triggers, whatever the input order; FN, IF and TF all land
  // in "functions". Sorting ignores case: a case-sensitive sort would put "Scalar" before
  // "inline", since 'S' sorts before 'i'.
  schema.modules = {Module("TR", "trg"),   Module("V", "zeta"),  Module("IF", "inline"), Module("V", "Alpha"),
                    Module("TF", "table"), Module("V", "beta"),  Module("FN", "Scalar"), Module("D", "a default")};
  const std::vector<ModuleGroup> groups = GroupModules(schema);
  // "D" gives no group and no "P" is present, so only three groups remain.
  ASSERT_EQ(groups.size(), 3u) << "no procedures, and a default is no module";
  EXPECT_STREQ(groups[0].caption, "views");
  EXPECT_EQ(Names(schema, groups[0]), (std::vector<std::string>{"dbo.Alpha", "dbo.beta", "dbo.zeta"}));
  EXPECT_STREQ(groups[1].caption, "functions");
  EXPECT_EQ(Names(schema, groups[1]), (std::vector<std::string>{"dbo.inline", "dbo.Scalar", "dbo.table"}));
  EXPECT_STREQ(groups[2].caption, "triggers");
  // An empty schema yields no groups at all, not groups with empty lists.
  EXPECT_TRUE(GroupModules(DatabaseSchema{}).empty());
}

TEST(WindowSchemaTest, HeadingAndTextOfEachDefinitionState) {
  DatabaseSchema schema;
  TableDefinition employee;
  employee.objectId = 7;
  employee.schema = "hr";
  employee.name = "employee";
  schema.tables.push_back(employee);
  ModuleDefinition trigger = Module("TR", "employee_insupd", DefinitionState::kText, "CREATE TRIGGER x\r\nAS\r\n");
  // parentId 7 matches employee.objectId, so the heading appends "on hr.employee", using the
  // table's own schema rather than the trigger's "dbo".
  trigger.parentId = 7;
  EXPECT_EQ(ModuleHeading(schema, trigger), "trigger dbo.employee_insupd on hr.employee");
  EXPECT_EQ(ModuleTextShown(trigger), "CREATE TRIGGER x\r\nAS\r\n");

  struct Case {
    ModuleDefinition module;
    const char* heading;
    const char* text;
  };
  // For kEncrypted and kMissing the shown text is a single SQL comment line naming the kind and
  // name; the empty definition from Module is not shown.
  const Case cases[] = {
      {Module("V", "v1", DefinitionState::kText, "create view v1 as select 1"), "view dbo.v1",
       "create view v1 as select 1"},
      {Module("P", "secret", DefinitionState::kEncrypted), "procedure dbo.secret",
       "-- The text of procedure dbo.secret is encrypted (it was created WITH ENCRYPTION): it cannot be shown."},
      {Module("FN", "lost", DefinitionState::kMissing), "function dbo.lost",
       "-- The text of function dbo.lost is missing: it could not be recovered from the file."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModuleHeading(schema, c.module), c.heading);
    EXPECT_EQ(ModuleTextShown(c.module), c.text);
  }
}

TEST(WindowSchemaTest, ScriptLinesSplitAtLineEnds) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // LF ends a line and a CR just before it is dropped; a final LF adds no empty last line, while
  // the blank line between "b" and "GO" is kept as "".
  const Case cases[] = {
      {"", {}},
      {"GO\n", {"GO"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n\nGO\n", {"a", "b", "", "GO"}},
      {"x\ry\n", {"x\ry"}},  // a CR alone stays
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptLines(c.text), c.lines) << c.text;
}

TEST(WindowSchemaTest, ProblemsBecomeNotesOfTheDamageLine) {
  DatabaseSchema schema;
  schema.problems = {"sysobjvalues could not be read: no definition, default or check text", "view v: lost"};
  // Each problem becomes one note, in the same order, prefixed "schema: ".
  EXPECT_EQ(SchemaNotes(schema),
            (std::vector<std::string>{"schema: sysobjvalues could not be read: no definition, default or check text",
                                      "schema: view v: lost"}));
}

}  // namespace
}  // namespace kelvaro
