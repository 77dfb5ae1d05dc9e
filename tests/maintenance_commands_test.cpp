// The maintenance commands against a recording target: the exact texts,
// spacing and quoting of every statement, the order in which they go out,
// what a failed statement does (trace, skip, roll back, end), and the rows
// of the object-id table from a small catalog of each layout.

#include <gtest/gtest.h>

#include "export/maintenance_commands.h"
#include "export/maintenance_statements.h"
#include "support/core_records.h"
#include "support/recording_target.h"

namespace kelvaro {
namespace {

using testing::RecordingTarget;
using Strings = std::vector<std::string>;

// Each case sets the built text beside the exact text expected, so one extra or missing space
// fails. A ']' inside a name is doubled within its brackets ("a]b" gives "[a]]b]"), and a quote
// inside a value is doubled ("O'Brien" gives 'O''Brien'). The smallest int32 is written out as
// -2147483648, and an empty column list gives an empty string. The uneven spacing is part of each
// statement: "DISABLE  TRIGGER      ALL" has six spaces before ALL, while "ENABLE  TRIGGER  ALL"
// has two.
TEST(MaintenanceStatements, NamesAreBracketedAndQuotedWithTheSpacingKept) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The second and third names hold a ']' and a space, so the list shows both the doubling and
  // that names are joined by bare commas.
  ColumnDescriptors columns(3);
  columns[0].name = "id";
  columns[1].name = "odd]name";
  columns[2].name = "two words";
  const Case cases[] = {
      {CountStatement("Orders"), "select cc =count(*) from [Orders]"},
      {CountStatement("a]b"), "select cc =count(*) from [a]]b]"},
      {std::string(kObjectIdTableCreate), "create table kpwobinfo1 ( name varchar(100) null,auid int null,obid int null)"},
      {ObjectIdInsert("Orders", 256, 41), "insert into kpwobinfo1 values ( 'Orders',256,41)"},
      {ObjectIdInsert("O'Brien", -3, -2147483647 - 1), "insert into kpwobinfo1 values ( 'O''Brien',-3,-2147483648)"},
      {BracketedColumnList(columns), "[id],[odd]]name],[two words]"},
      {BracketedColumnList({}), ""},
      {CopyDelete("sdev123", "Orders"), "delete from   [sdev123]..[Orders]"},
      {CopyDelete("x]y", "T]"), "delete from   [x]]y]..[T]]]"},
      {IdentityInsertSwitch("sdev123", "Orders", true), "set identity_insert [sdev123]..[Orders] on"},
      {IdentityInsertSwitch("sdev123", "Orders", false), "set identity_insert [sdev123]..[Orders] off"},
      {CopyInsertSelect("sdev123", "Orders", "[a],[b]"),
       " insert into [sdev123]..[Orders]([a],[b]) select [a],[b] from [Orders]"},
      {ConstraintSwitch("db", "T", true), "alter table [db]..[T] CHECK CONSTRAINT  ALL"},
      {ConstraintSwitch("db", "T", false), "alter table [db]..[T] NOCHECK CONSTRAINT  ALL"},
      {TriggerSwitch("db", "T", true), "alter table [db]..[T] ENABLE  TRIGGER  ALL"},
      {TriggerSwitch("db", "T", false), "alter table [db]..[T] DISABLE  TRIGGER      ALL"},
      {ConstraintSwitch("d]b", "[T]", false), "alter table [d]]b]..[[T]]] NOCHECK CONSTRAINT  ALL"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A 2008 catalog of a few tables, each with an int column; "Stamped" has
// two timestamp columns and "Variant" a sql_variant column (which the
// descriptor build refuses).
class MaintenanceWalkTest : public ::testing::Test {
 protected:
  // Five tables with ids 101 to 105. "Missing" has catalog rows but no count entry in
  // target.integers, and the copy walk reports it as not found.
  void SetUp() override {
    AddTable("Orders", 101, {{"OrderID", 56}, {"Note", 167}});
    AddTable("Empty", 102, {{"id", 56}});
    AddTable("Missing", 103, {{"id", 56}});
    AddTable("Stamped", 104, {{"id", 56}, {"ts", 189}, {"ts2", 189}});
    AddTable("Variant", 105, {{"v", 98}});
    // These are the results the recording target returns for the count statement naming each
    // bracketed table; "Empty" returns 0.
    target.integers = {{"[Orders]", 3}, {"[Empty]", 0}, {"[Stamped]", 2}, {"[Variant]", 1}};
  }

  // Adds one "U " object row, then one column row per pair, with colid and colorder numbered from
  // 1 in the order given. That order decides the copy's column list, so "Orders" yields
  // [OrderID],[Note].
  void AddTable(const std::string& name, int32_t id, std::vector<std::pair<std::string, int32_t>> columns) {
    ObjectRow object;
    object.name = name;
    object.id = id;
    object.xtype = "U ";
    r.store.ObjectRows.push_back(object);
    int32_t colid = 0;
    for (const auto& [column, xtype] : columns) {
      ColumnDescriptor row;
      row.name = column;
      row.id = id;
      row.xtype = xtype;
      row.colid = ++colid;
      row.colorder = colid;
      r.store.ColumnRows.push_back(row);
    }
  }

  // Builds the 2008 context from the shared records and this target. The callback records each
  // table the walk announces, so a test can see how far a walk got before it ended.
  MaintenanceContext Context() {
    return {target, r.trace, r.messages, r.store, SqlVersion::k2008, r.columns, r.shape,
            [this](const std::string& table) { announced.push_back(table); }};
  }

  testing::CoreRecords r;
  RecordingTarget target;
  Strings announced;
};

// "Orders" gets the full sequence, with the delete, the identity switches and the insert-select
// all between BEGIN and COMMIT. "Empty" (count 0) and "Missing" (no count) get only their count
// statement.
TEST_F(MaintenanceWalkTest, CopySkipsEmptyAndMissingTablesAndCopiesTheOthersInOneTransaction) {
  const MaintenanceOutcome outcome = CopyTablesToDatabase(Context(), {"Orders", "Empty", "Missing"}, "sdev123");
  EXPECT_EQ(outcome.kind, MaintenanceOutcome::Kind::kDone);
  EXPECT_EQ(announced, (Strings{"Orders", "Empty", "Missing"}));
  EXPECT_EQ(target.Statements(), (Strings{
                                     "select cc =count(*) from [Orders]",
                                     "BEGIN",
                                     "delete from   [sdev123]..[Orders]",
                                     "set identity_insert [sdev123]..[Orders] on",
                                     " insert into [sdev123]..[Orders]([OrderID],[Note]) select [OrderID],[Note] from [Orders]",
                                     "set identity_insert [sdev123]..[Orders] off",
                                     "COMMIT",
                                     "select cc =count(*) from [Empty]",
                                     "select cc =count(*) from [Missing]",
                                 }));
  const std::string trace = r.TraceText();
  EXPECT_NE(trace.find(" table not find: Missing"), std::string::npos) << trace;
  // An empty table is passed over without a word: its name appears nowhere in the trace.
  EXPECT_EQ(trace.find("Empty"), std::string::npos) << trace;
}

// Refused statements are picked by a piece of their text. When the insert-select of "Orders"
// fails, the identity switch still goes off before ROLLBACK. When the delete of "Stamped" fails,
// ROLLBACK follows at once, with no identity switch or insert.
TEST_F(MaintenanceWalkTest, CopyRollsBackWhenTheInsertSelectOrTheDeleteFails) {
  // The insert-select fails: the delete is undone, the identity switch still
  // goes off, and the walk goes on.
  target.refuse = {" insert into [sdev123]..[Orders]", "delete from   [sdev123]..[Stamped]"};
  const MaintenanceOutcome outcome = CopyTablesToDatabase(Context(), {"Orders", "Stamped"}, "sdev123");
  EXPECT_EQ(outcome.kind, MaintenanceOutcome::Kind::kDone);
  EXPECT_EQ(target.Statements(), (Strings{
                                     "select cc =count(*) from [Orders]",
                                     "BEGIN",
                                     "delete from   [sdev123]..[Orders]",
                                     "set identity_insert [sdev123]..[Orders] on",
                                     " insert into [sdev123]..[Orders]([OrderID],[Note]) select [OrderID],[Note] from [Orders]",
                                     "set identity_insert [sdev123]..[Orders] off",
                                     "ROLLBACK",
                                     "select cc =count(*) from [Stamped]",
                                     "BEGIN",
                                     "delete from   [sdev123]..[Stamped]",
                                     "ROLLBACK",
                                 }));
  const std::string trace = r.TraceText();
  // The trace quotes the failed statement without its leading space.
  EXPECT_NE(trace.find("copy table fail: insert into [sdev123]..[Orders]([OrderID],[Note]) select"), std::string::npos)
      << trace;
  EXPECT_NE(trace.find("delete table error1sdev123..Stamped"), std::string::npos) << trace;

  // A target that starts no transaction gets nothing deleted.
  target.calls.clear();
  // With BEGIN refused, nothing follows it: no delete, and no ROLLBACK either.
  target.refuse = {"BEGIN"};
  CopyTablesToDatabase(Context(), {"Orders"}, "sdev123");
  EXPECT_EQ(target.Statements(), (Strings{"select cc =count(*) from [Orders]", "BEGIN"}));
  EXPECT_NE(r.TraceText().find("copy table fail: no transaction for sdev123..Orders"), std::string::npos);

  // A commit that fails is rolled back and said.
  target.calls.clear();
  // With COMMIT refused, the walk ends the table with ROLLBACK and traces the commit failure.
  target.refuse = {"COMMIT"};
  CopyTablesToDatabase(Context(), {"Orders"}, "sdev123");
  EXPECT_EQ(target.Statements().back(), "ROLLBACK");
  EXPECT_NE(r.TraceText().find("copy table fail: commit of sdev123..Orders"), std::string::npos);
}

// "Variant" comes first, and its descriptor build fails before any statement is sent, so "Orders"
// is never reached. The message runs the table id 105 into the text with no spaces.
TEST_F(MaintenanceWalkTest, ADescriptorFailureEndsTheWalkWithTheTableIdInTheMessage) {
  const MaintenanceOutcome copy = CopyTablesToDatabase(Context(), {"Variant", "Orders"}, "d");
  EXPECT_EQ(copy.kind, MaintenanceOutcome::Kind::kDescriptorFailed);
  EXPECT_EQ(copy.message, "get table ID105structure error");
  EXPECT_FALSE(copy.refusal.empty());
  EXPECT_TRUE(target.calls.empty());  // nothing sent, not even for the next table

  // In the timestamp walk, "Orders" is counted before "Variant" fails, so exactly one count
  // statement goes out and "Stamped" is never reached.
  const MaintenanceOutcome stamps = TraceTimestampTables(Context(), {"Orders", "Variant", "Stamped"});
  EXPECT_EQ(stamps.kind, MaintenanceOutcome::Kind::kDescriptorFailed);
  EXPECT_EQ(target.Statements(), (Strings{"select cc =count(*) from [Orders]"}));
}

// Each table gets its constraint statement, then its trigger statement. A refused constraint
// statement ("Empty") skips that table's trigger. A refused trigger statement ("Orders") is only
// traced. "Any" has no catalog rows yet gets both statements, since this walk sends no count.
TEST_F(MaintenanceWalkTest, ConstraintsAndTriggersPerTableAndAFailedConstraintStatementSkipsTheTrigger) {
  target.refuse = {"[db]..[Empty] NOCHECK", "[db]..[Orders] DISABLE"};
  const MaintenanceOutcome outcome = SwitchConstraintsAndTriggers(Context(), {"Orders", "Empty", "Any"}, "db", false);
  EXPECT_EQ(outcome.kind, MaintenanceOutcome::Kind::kDone);
  EXPECT_EQ(announced, (Strings{"Orders", "Empty", "Any"}));
  EXPECT_EQ(target.Statements(), (Strings{
                                     "alter table [db]..[Orders] NOCHECK CONSTRAINT  ALL",
                                     "alter table [db]..[Orders] DISABLE  TRIGGER      ALL",
                                     "alter table [db]..[Empty] NOCHECK CONSTRAINT  ALL",
                                     "alter table [db]..[Any] NOCHECK CONSTRAINT  ALL",
                                     "alter table [db]..[Any] DISABLE  TRIGGER      ALL",
                                 }));
  const std::string trace = r.TraceText();
  // Trace code error2 marks a failed trigger statement and error1 a failed constraint statement.
  EXPECT_NE(trace.find("alter table error2 Orders"), std::string::npos) << trace;
  EXPECT_NE(trace.find("alter table error1 Empty"), std::string::npos) << trace;

  target.calls.clear();
  // With enabling set to true, the same order is kept, using CHECK and ENABLE.
  SwitchConstraintsAndTriggers(Context(), {"Orders"}, "db", true);
  EXPECT_EQ(target.Statements(), (Strings{"alter table [db]..[Orders] CHECK CONSTRAINT  ALL",
                                          "alter table [db]..[Orders] ENABLE  TRIGGER  ALL"}));
}

// "Orders" has no timestamp column and is not traced. "Stamped" is traced once per timestamp
// column. The refused count of "Missing" ends the command with kCountFailed, carrying the target's
// refusal text, and "Empty" is never announced.
TEST_F(MaintenanceWalkTest, TimestampTablesTracedOncePerTimestampColumnAndAFailedCountEndsTheCommand) {
  target.refuse = {"[Missing]"};
  target.refuseText = "Invalid object name 'Missing'.";
  const MaintenanceOutcome outcome = TraceTimestampTables(Context(), {"Orders", "Stamped", "Missing", "Empty"});
  EXPECT_EQ(outcome.kind, MaintenanceOutcome::Kind::kCountFailed);
  EXPECT_EQ(outcome.message, "Invalid object name 'Missing'.");
  EXPECT_EQ(announced, (Strings{"Orders", "Stamped", "Missing"}));
  const std::string trace = r.TraceText();
  size_t lines = 0;
  // Counts each place the marker appears (spelled "timeamp" as the code writes it), and every one
  // must name "Stamped".
  for (size_t at = trace.find("timeamp table : "); at != std::string::npos; at = trace.find("timeamp table : ", at + 1)) {
    EXPECT_EQ(trace.compare(at, 23, "timeamp table : Stamped"), 0) << trace;
    ++lines;
  }
  EXPECT_EQ(lines, 2u);

  // An empty table is passed over even with a timestamp column.
  target.refuse.clear();
  target.integers = {{"[Stamped]", 0}};
  // A fresh record set, so the trace lines of the first half are not counted; the empty callback
  // shows that no announcer is needed.
  testing::CoreRecords quiet;
  MaintenanceContext other{target, quiet.trace, r.messages, r.store, SqlVersion::k2008, r.columns, r.shape, {}};
  EXPECT_EQ(TraceTimestampTables(other, {"Stamped"}).kind, MaintenanceOutcome::Kind::kDone);
  EXPECT_EQ(quiet.TraceText().find("timeamp"), std::string::npos);
}

// The 2000 layout lists only the user object, with auid 0 and obid set to the object id, and drops
// the "S " system object. The 2005 and 2008 layouts need rowsets for an object, and this store has
// none.
TEST(ObjectIdTable, RowsOfEachLayoutAndTheFirstFailedInsertEndsIt) {
  CatalogStore store;
  ObjectRow user;
  user.name = "O'Brien";
  user.id = 7;
  user.xtype = "U ";
  ObjectRow system = user;
  system.name = "sysobjects";
  system.xtype = "S ";
  store.ObjectRows = {user, system};
  const std::vector<ObjectIdRow> rows2000 = ListObjectIdRows(store, SqlVersion::k2000);
  ASSERT_EQ(rows2000.size(), 1u);
  EXPECT_EQ(rows2000[0].auid, 0);
  EXPECT_EQ(rows2000[0].obid, 7);
  // 2005 and 2008 without rowsets for the object: left out.
  EXPECT_TRUE(ListObjectIdRows(store, SqlVersion::k2008).empty());
  EXPECT_TRUE(ListObjectIdRows(store, SqlVersion::k2005).empty());

  RecordingTarget target;
  // A refused create is taken as the table already being there, and the inserts still go out. The
  // refused second insert ends the command with "error1", so "third" is never sent.
  target.refuse = {"kpwobinfo1 ( name", "'second'"};  // the table exists already; the second row fails
  const MaintenanceOutcome outcome =
      WriteObjectIdTable(target, {{"O'Brien", 0, 7}, {"second", 0, 8}, {"third", 0, 9}});
  EXPECT_EQ(outcome.kind, MaintenanceOutcome::Kind::kInsertFailed);
  EXPECT_EQ(outcome.message, "error1");
  EXPECT_EQ(target.Statements(), (Strings{std::string(kObjectIdTableCreate),
                                          "insert into kpwobinfo1 values ( 'O''Brien',0,7)",
                                          "insert into kpwobinfo1 values ( 'second',0,8)"}));
}

}  // namespace
}  // namespace kelvaro
