// The statements of the data export and the run of one table into a
// recording target and a script file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/number_forms.h"
#include "export/data_export.h"
#include "export/insert_statement.h"
#include "support/core_records.h"
#include "support/recording_target.h"

namespace kelvaro {
namespace {

using testing::CoreRecords;
using testing::RecordingTarget;

// Builds a descriptor from name, xtype and length; a usertype of 0 makes the user type the xtype
// itself, so only callers that pass one (128 or 300 below) get a different user type.
ColumnDescriptor Column(std::string name, int32_t xtype, int32_t length = 4, int32_t usertype = 0) {
  ColumnDescriptor c;
  c.name = std::move(name);
  c.xtype = xtype;
  c.length = length;
  c.xusertype = usertype ? usertype : xtype;
  return c;
}

// ExportedColumns chooses the columns that take part for the target kind, InsertHead gives the
// text up to "values (", and BuildInsertStatement fills in the row. Returns the statement text
// and, when asked, copies out the bound values and the trace text.
std::string Statement(const ColumnDescriptors& columns, const RowValues& row, ExportTargetKind kind,
                      std::vector<BoundValue>* values = nullptr, std::string* trace = nullptr) {
  const std::vector<size_t> exported = ExportedColumns(columns, kind);
  InsertStatement s;
  BuildInsertStatement(InsertHead("T", columns, exported, kind), columns, exported, row, kind, s);
  if (values != nullptr) *values = s.values;
  if (trace != nullptr) *trace = s.traceText;
  return s.text;
}

// The same cell in three targets. The script file puts every value in the text and ends with ";";
// SQL Server starts with a space, writes numbers, dates and most binary inline and binds character
// and in-row binary types as "?"; SQLite binds every column, the int id too.
TEST(InsertStatementTest, ValueOfEveryTypeInEachTarget) {
  struct Case {
    int32_t xtype;
    int32_t usertype;
    const char* cell;
    const char* script;     // the value in the script file
    const char* sqlServer;  // the value in the SQL Server statement ("?" bound)
    BoundValue bound;       // what a SQL Server gets bound ("?" only)
    BoundValue sqlite;      // what a SQLite file gets bound (always "?")
  };
  // The two bytes of the hex text "0x01AB", as the binary cases bind them.
  const std::vector<uint8_t> bytes{0x01, 0xAB};
  // Worked case: datetime (61) "1996-07-04 00:00:00.000" becomes '1996-07-04T00:00:00.000' in the
  // script and the SQL Server text, while SQLite gets the cell unchanged. A number cell that
  // cannot stand as a number is null in both texts, but SQLite still binds it as a string, since
  // its statement text holds only placeholders.
  const Case cases[] = {
      {56, 0, "-12", "-12", "-12", {}, BoundValue::String("-12")},
      {127, 0, "9223372036854775807", "9223372036854775807", "9223372036854775807", {},
       BoundValue::String("9223372036854775807")},
      {62, 0, "1.5E-5", "1.5E-5", "1.5E-5", {}, BoundValue::String("1.5E-5")},
      {60, 0, "12.3400", "12.3400", "12.3400", {}, BoundValue::String("12.3400")},
      {106, 0, "-0.50", "-0.50", "-0.50", {}, BoundValue::String("-0.50")},
      {104, 0, "1", "1", "1", {}, BoundValue::String("1")},
      // datetime and smalldatetime in ISO 8601 with a "T": read alike under
      // every date format setting; date, datetime2 and datetimeoffset are
      // so already in their own forms. SQLite keeps the text as shown.
      {61, 0, "1996-07-04 00:00:00.000", "'1996-07-04T00:00:00.000'", "'1996-07-04T00:00:00.000'", {},
       BoundValue::String("1996-07-04 00:00:00.000")},
      {58, 0, "1996-07-04 13:05:00", "'1996-07-04T13:05:00'", "'1996-07-04T13:05:00'", {},
       BoundValue::String("1996-07-04 13:05:00")},
      {40, 0, "2001-02-03", "'2001-02-03'", "'2001-02-03'", {}, BoundValue::String("2001-02-03")},
      {42, 0, "2001-02-03 10:20:30.1234567", "'2001-02-03 10:20:30.1234567'", "'2001-02-03 10:20:30.1234567'", {},
       BoundValue::String("2001-02-03 10:20:30.1234567")},
      {43, 0, "2001-02-03 10:20:30.0 +08:00", "'2001-02-03 10:20:30.0 +08:00'", "'2001-02-03 10:20:30.0 +08:00'", {},
       BoundValue::String("2001-02-03 10:20:30.0 +08:00")},
      {36, 0, "0x01AB", "0x01AB", "0x01AB", {}, BoundValue::Binary(bytes)},
      {173, 0, "0x01AB", "0x01AB", "0x01AB", {}, BoundValue::Binary(bytes)},
      {189, 0, "0x01AB", "0x01AB", "0x01AB", {}, BoundValue::Binary(bytes)},
      {240, 128, "0x01AB", "0x01AB", "0x01AB", {}, BoundValue::Binary(bytes)},
      // in-row binary is bound as the bytes of its hex text
      {165, 0, "0x01ab", "0x01ab", "?", BoundValue::Binary(bytes), BoundValue::Binary(bytes)},
      {34, 0, "0x01AB", "0x01AB", "?", BoundValue::Binary(bytes), BoundValue::Binary(bytes)},
      {165, 0, "0x", "0x", "?", BoundValue::Binary({}), BoundValue::Binary({})},
      // quotes doubled; N'' for the national types in the script file
      {167, 0, "Chef Anton's", "'Chef Anton''s'", "?", BoundValue::Text("Chef Anton's"),
       BoundValue::Text("Chef Anton's")},
      {35, 0, "a'", "'a'''", "?", BoundValue::Text("a'"), BoundValue::Text("a'")},
      {231, 0, "x'y", "N'x''y'", "?", BoundValue::Text("x'y"), BoundValue::Text("x'y")},
      {99, 0, "n", "N'n'", "?", BoundValue::Text("n"), BoundValue::Text("n")},
      {175, 0, "ab  ", "'ab  '", "?", BoundValue::String("ab  "), BoundValue::Text("ab  ")},
      {239, 0, "ab", "N'ab'", "?", BoundValue::String("ab"), BoundValue::Text("ab")},
      {98, 0, "0x38", "'0x38'", "?", BoundValue::String("0x38"), BoundValue::Binary({0x38})},
      // NULL is null for every type, the empty text '' for the character types only
      {167, 0, "<NULL>", "null", "?", BoundValue::Null(), BoundValue::Null()},
      {175, 0, "<NULL>", "null", "?", BoundValue::Null(), BoundValue::Null()},
      {99, 0, "<NULL>", "null", "?", BoundValue::Null(), BoundValue::Null()},
      {56, 0, "<NULL>", "null", "null", {}, BoundValue::Null()},
      {167, 0, "", "''", "?", BoundValue::Text(""), BoundValue::Text("")},
      {56, 0, "", "null", "null", {}, BoundValue::Null()},
      // a cell of binary form that is no hex text is null (and reported unusable)
      {165, 0, "zz", "zz", "?", BoundValue::Null(), BoundValue::Null()},
      // a cell written as it stands that is no plain word of a number or of
      // binary is null: it would be read as more of the statement
      {56, 0, "1);drop table t;--", "null", "null", {}, BoundValue::String("1);drop table t;--")},
      {106, 0, "1.5,2", "null", "null", {}, BoundValue::String("1.5,2")},
      {173, 0, "0x01),(0x02", "null", "null", {}, BoundValue::Null()},
      {62, 0, "1 ", "null", "null", {}, BoundValue::String("1 ")},
      {62, 0, "-0.5--", "null", "null", {}, BoundValue::String("-0.5--")},  // the rest would be a comment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xtype) + " " + c.cell);
    // Column a (int, value 7) is always inline for SQL Server, so at most the tested column is
    // bound there.
    const ColumnDescriptors columns{Column("a", 56), Column("v", c.xtype, 4, c.usertype)};
    const RowValues row{"7", c.cell};
    EXPECT_EQ(Statement(columns, row, ExportTargetKind::kScriptFile),
              std::string("insert into [T]([a],[v]) values (7,") + c.script + ");");
    std::vector<BoundValue> values;
    EXPECT_EQ(Statement(columns, row, ExportTargetKind::kSqlServer, &values),
              std::string(" insert into [T]([a],[v]) values (7,") + c.sqlServer + ")");
    // The bound list is filled only when the tested column was bound; an inline value leaves it
    // empty.
    if (std::string(c.sqlServer) == "?") {
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0], c.bound);
    } else {
      EXPECT_TRUE(values.empty());
    }
    // SQLite uses placeholders for both columns, the first bound as the string "7".
    EXPECT_EQ(Statement(columns, row, ExportTargetKind::kSqlite, &values),
              " insert into \"T\"(\"a\",\"v\") values (?,?)");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], BoundValue::String("7"));
    EXPECT_EQ(values[1], c.sqlite);
  }
}

// A SQLite TEXT column keeps the text it is given, so exact numbers get every
// place of their scale there; the script and a SQL Server take the number
// into a column of the right scale and keep the cell as it stands.
TEST(InsertStatementTest, ExactNumbersKeepTheirScaleInSqlite) {
  struct Case {
    int32_t xtype;
    int32_t scale;
    const char* cell;
    const char* sqlite;
  };
  // Worked: decimal (106) with scale 2 and "10.5" is bound as "10.50"; money (60) with xscale 0
  // still gets "14.0000", so for money the four places do not come from xscale. An int column (56)
  // with scale 2 keeps "7".
  const Case cases[] = {
      {106, 2, "10.5", "10.50"},      {108, 2, "-3", "-3.00"},       {106, 4, "0.0001", "0.0001"},
      {106, 0, "12345", "12345"},     {106, 38, "0.5", "0.50000000000000000000000000000000000000"},
      {60, 4, "32.38", "32.3800"},    {60, 0, "14", "14.0000"},      {122, 4, "-0.5", "-0.5000"},
      {60, 4, "922337203685477.5807", "922337203685477.5807"},
      {106, 2, "<NULL>", ""},  // null stays null
      {56, 2, "7", "7"},       // an integer column has no places to fill
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xtype) + " " + c.cell);
    ColumnDescriptor column = Column("v", c.xtype, 9);
    // Column has no parameter for the scale, so it is set afterwards.
    column.xscale = c.scale;
    const ColumnDescriptors columns{column};
    std::vector<BoundValue> values;
    Statement(columns, {c.cell}, ExportTargetKind::kSqlite, &values);
    ASSERT_EQ(values.size(), 1u);
    // Null is bound as null, every other cell as the filled string.
    EXPECT_EQ(values[0], std::string(c.cell) == "<NULL>" ? BoundValue::Null() : BoundValue::String(c.sqlite));
    // The script keeps the cell exactly as given, with <NULL> written as null.
    EXPECT_EQ(Statement(columns, {c.cell}, ExportTargetKind::kScriptFile),
              std::string("insert into [T]([v]) values (") + (std::string(c.cell) == "<NULL>" ? "null" : c.cell) +
                  ");");
  }
}

TEST(InsertStatementTest, NamesBracketedAndColumnsWithoutFormLeftOut) {
  // The column of xtype 240 with user type 300 has no form, so ExportedColumns leaves it out of
  // the head and its empty cell out of the values.
  const ColumnDescriptors columns{Column("Order]ID", 56), Column("odd", 240, 4, 300), Column("Unit Price", 60)};
  std::string trace;
  std::vector<BoundValue> values;
  const std::vector<size_t> exported = ExportedColumns(columns, ExportTargetKind::kSqlServer);
  InsertStatement s;
  BuildInsertStatement(InsertHead("Order Details", columns, exported, ExportTargetKind::kSqlServer), columns,
                       exported, {"1", "", "2.5000"}, ExportTargetKind::kSqlServer, s);
  EXPECT_EQ(s.text, " insert into [Order Details]([Order]]ID],[Unit Price]) values (1,2.5000)");
  // For SQL Server " sysobjvalues " is written without its spaces as sysobjvalueskpw; the script
  // file keeps sysobjvalues.
  EXPECT_EQ(InsertHead(" sysobjvalues ", columns, exported, ExportTargetKind::kSqlServer),
            " insert into [sysobjvalueskpw]([Order]]ID],[Unit Price]) values (");
  EXPECT_EQ(InsertHead("sysobjvalues", columns, exported, ExportTargetKind::kScriptFile),
            "insert into [sysobjvalues]([Order]]ID],[Unit Price]) values (");
  // true gives "on"; the name gets the same "]" doubling as in inserts.
  EXPECT_EQ(IdentityInsertStatement("a]b", true), "set identity_insert [a]]b] on");
  // SQLite quotes names with "..." (it refuses [..] around a "]").
  EXPECT_EQ(SqliteTableStatement("T", columns, exported),
            "create table \"T\"( \"Order]ID\" INTEGER null,\"Unit Price\" TEXT null)");
  // Names with a double quote, brackets, an apostrophe, a leading digit, a non-ASCII letter and a
  // keyword: SQLite doubles only the double quote and SQL Server only the "]", and both leave the
  // rest as it is inside their quotes.
  const ColumnDescriptors hostile{Column("a\"b", 56), Column("[c]", 56), Column("it's", 56), Column("1st", 56),
                                  Column("naïve name", 56), Column("select", 56)};
  const std::vector<size_t> all = ExportedColumns(hostile, ExportTargetKind::kSqlite);
  EXPECT_EQ(SqliteTableStatement("t\"]x", hostile, all),
            "create table \"t\"\"]x\"( \"a\"\"b\" INTEGER null,\"[c]\" INTEGER null,\"it's\" INTEGER null,"
            "\"1st\" INTEGER null,\"naïve name\" INTEGER null,\"select\" INTEGER null)");
  EXPECT_EQ(InsertHead("t\"]x", hostile, all, ExportTargetKind::kSqlite),
            " insert into \"t\"\"]x\"(\"a\"\"b\",\"[c]\",\"it's\",\"1st\",\"naïve name\",\"select\") values (");
  EXPECT_EQ(InsertHead("t\"]x", hostile, all, ExportTargetKind::kSqlServer),
            " insert into [t\"]]x]([a\"b],[[c]]],[it's],[1st],[naïve name],[select]) values (");
  // the placeholders of a rejected row's trace line are named by column index
  const ColumnDescriptors named{Column("a", 56), Column("b", 167), Column("c", 175)};
  // Column a is inline while b and c are bound, so the trace shows :p1 and :p2 where the statement
  // has "?".
  Statement(named, {"1", "x", "<NULL>"}, ExportTargetKind::kSqlServer, &values, &trace);
  EXPECT_EQ(trace, " insert into [T]([a],[b],[c]) values (1,:p1,:p2)");
}

DataExportOptions Options(std::string table, ExportFilter filter = {}, bool skipCreate = false) {
  DataExportOptions options;
  options.tableName = std::move(table);
  options.filter = std::move(filter);
  options.skipCreate = skipCreate;
  return options;
}

// Column 0 is the grid row number and 1 onward the data columns in order, as the cases below show;
// dateMode compares dates instead of integers.
ExportFilter Filter(int column, std::string threshold, bool dateMode = false) {
  ExportFilter filter;
  filter.column = column;
  filter.threshold = std::move(threshold);
  filter.dateMode = dateMode;
  return filter;
}

// Holds what an export writes its text, trace and messages into; the context's last member is
// null, leaving the export no way to fetch large values.
struct ExportRun {
  CoreRecords records;
  DataExportContext Context() { return {records.text, records.trace, records.messages, nullptr}; }
};

// A SQL Server run sends create table, identity_insert on, the rows and identity_insert off.
TEST(DataExportTest, SqlServerRunSendsCreateIdentityRowsAndIdentityOffOnEveryWayOut) {
  const ColumnDescriptors columns{Column("id", 56), Column("name", 167, 20)};
  ExportRun run;
  RecordingTarget target;
  // No statement sent here contains 'bad', so nothing is refused.
  target.refuse = {"'bad'"};
  {
    DataExport exporter(target, columns, Options("T"), run.Context());
    // ExportRow returns true for a written row; name is varchar(20) from xtype 167 and length 20,
    // and its value is bound.
    EXPECT_TRUE(exporter.ExportRow({"1", "a"}, 1));
    EXPECT_EQ(exporter.totals().rowsWritten, 1);
  }  // ends without Finish: "off" is still sent
  EXPECT_EQ(target.Statements(),
            (std::vector<std::string>{"create table [T]( [id] int null,[name] varchar(20) null)",
                                      "set identity_insert [T] on",
                                      " insert into [T]([id],[name]) values (1,?)",
                                      "set identity_insert [T] off"}));

  // sysobjvalues: created under its kpw name, no identity statements
  RecordingTarget sysTarget;
  // For sysobjvalues the create uses the kpw name and neither identity statement is sent, even
  // with Finish called.
  DataExport sys(sysTarget, columns, Options("sysobjvalues"), run.Context());
  sys.ExportRow({"1", "a"}, 1);
  sys.Finish();
  EXPECT_EQ(sysTarget.Statements(),
            (std::vector<std::string>{"create table [sysobjvalueskpw]( [id] int null,[name] varchar(20) null)",
                                      " insert into [sysobjvalueskpw]([id],[name]) values (1,?)"}));
}

// A refused insert is counted, its target error kept as firstError and its text traced, while rows
// 1 and 3 are still written.
TEST(DataExportTest, RejectedRowsAreCountedTracedAndTheRunGoesOn) {
  const ColumnDescriptors columns{Column("id", 56), Column("d", 61, 8)};
  ExportRun run;
  RecordingTarget target;
  // Refuses only the insert of row 2, whose text holds "values (2,".
  target.refuse = {"values (2,"};
  target.refuseText = "duplicate key";
  DataExport exporter(target, columns, Options("T"), run.Context());
  for (int r = 1; r <= 3; ++r) exporter.ExportRow({std::to_string(r), "2000-01-01 00:00:00.000"}, r);
  const DataExportTotals& totals = exporter.Finish();
  EXPECT_EQ(totals.rowsWritten, 2);
  EXPECT_EQ(totals.rowsRejected, 1);
  EXPECT_EQ(totals.firstError, "duplicate key");
  // The traced statement has its values written out, the date in its T form, as no column here is
  // bound.
  EXPECT_NE(run.records.TraceText().find("insert row error  insert into [T]([id],[d]) values (2,'2000-01-01T00:00:00.000')"),
            std::string::npos);
}

// SQLite gets its own create (INTEGER, TEXT for money, BLOB for image) and rows in batches:
// PageDone commits the open batch, the second row comes in a batch of its own, and Finish commits
// that.
TEST(DataExportTest, SqliteRunTranslatesTheTableAndBatchesTheRows) {
  const ColumnDescriptors columns{Column("id", 56), Column("price", 60, 8), Column("pic", 34, 16)};
  ExportRun run;
  RecordingTarget target(TargetDialect::kSqlite);
  DataExport exporter(target, columns, Options("T"), run.Context());
  exporter.ExportRow({"1", "1.0000", "0x00FF"}, 1);
  exporter.PageDone();
  exporter.ExportRow({"2", "<NULL>", "<NULL>"}, 2);
  exporter.Finish();
  EXPECT_EQ(target.Statements(),
            (std::vector<std::string>{"create table \"T\"( \"id\" INTEGER null,\"price\" TEXT null,\"pic\" BLOB null)",
                                      "BEGIN", " insert into \"T\"(\"id\",\"price\",\"pic\") values (?,?,?)", "COMMIT",
                                      "BEGIN", " insert into \"T\"(\"id\",\"price\",\"pic\") values (?,?,?)", "COMMIT"}));
  // calls[2] is the first insert after create and BEGIN: the hex cell 0x00FF is bound as its two
  // bytes.
  EXPECT_EQ(target.calls[2].values[2], BoundValue::Binary({0x00, 0xFF}));
  // calls[5] is the second insert; its null money cell is bound as null.
  EXPECT_EQ(target.calls[5].values[1], BoundValue::Null());
}

// A table of the same name already in the target: left as it is, replaced,
// or appended to; a target that cannot tell is not written into under
// "fail". The question and the drop quote the name as each target reads it.
TEST(DataExportTest, ExistingTableIsRefusedReplacedOrAppendedTo) {
  const ColumnDescriptors columns{Column("id", 56)};
  // An apostrophe, a "]" and a double quote, so every quoting rule shows.
  const std::string name = "O'k]\"";
  // SQLite looks the name up in sqlite_master as a string literal with the apostrophe doubled,
  // compared without case.
  const std::string sqliteQuery =
      "select count(*) as n from sqlite_master where type = 'table' and name = 'O''k]\"' collate nocase";
  // SQL Server asks object_id with the bracketed name, "]" doubled, inside an N'' literal with the
  // apostrophe doubled.
  const std::string serverQuery = "select case when object_id(N'[O''k]]\"]', N'U') is null then 0 else 1 end as n";
  struct Case {
    TargetDialect dialect;
    IfTableExists ifExists;
    std::optional<int64_t> answer;  // nothing: the query fails
    std::vector<std::string> statements;
    bool refused;
    bool replaced;
  };
  const std::string sqliteCreate = "create table \"O'k]\"\"\"( \"id\" INTEGER null)";
  const std::string sqliteInsert = " insert into \"O'k]\"\"\"(\"id\") values (?)";
  // Under kFail a table found or a failed query refuses the export and nothing is created;
  // kReplace drops the table and goes on; kAppend sends no query and goes straight to the create.
  // The SQL Server drop carries its own object_id guard.
  const Case cases[] = {
      {TargetDialect::kSqlite, IfTableExists::kFail, 1, {sqliteQuery}, true, false},
      {TargetDialect::kSqlite, IfTableExists::kFail, 0, {sqliteQuery, sqliteCreate, "BEGIN", sqliteInsert, "COMMIT"},
       false, false},
      {TargetDialect::kSqlite, IfTableExists::kFail, std::nullopt, {sqliteQuery}, true, false},
      {TargetDialect::kSqlite, IfTableExists::kReplace, 1,
       {sqliteQuery, "drop table \"O'k]\"\"\"", sqliteCreate, "BEGIN", sqliteInsert, "COMMIT"}, false, true},
      {TargetDialect::kSqlite, IfTableExists::kAppend, 1, {sqliteCreate, "BEGIN", sqliteInsert, "COMMIT"}, false,
       false},
      {TargetDialect::kSqlServer, IfTableExists::kFail, 1, {serverQuery}, true, false},
      {TargetDialect::kSqlServer, IfTableExists::kReplace, 1,
       {serverQuery, "if object_id(N'[O''k]]\"]', N'U') is not null drop table [O'k]]\"]",
        "create table [O'k]]\"]( [id] int null)", "set identity_insert [O'k]]\"] on",
        " insert into [O'k]]\"]([id]) values (1)", "set identity_insert [O'k]]\"] off"},
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.dialect)) + "/" + std::to_string(int(c.ifExists)) + "/" +
                 std::to_string(c.answer.value_or(-1)));
    ExportRun run;
    RecordingTarget target(c.dialect);
    if (c.answer.has_value()) {
      // The existence query is answered with this count.
      target.integers = {{"as n", *c.answer}};
    } else {
      // With no answer the existence query is refused, so it fails.
      target.refuse = {"as n"};
    }
    DataExportOptions options = Options(name);
    options.ifExists = c.ifExists;
    DataExport exporter(target, columns, options, run.Context());
    exporter.Start();
    // ExportRow returns false once the export is refused, and the row is not written.
    EXPECT_EQ(exporter.ExportRow({"1"}, 1), !c.refused);
    const DataExportTotals totals = exporter.Finish();
    EXPECT_EQ(target.Statements(), c.statements);
    EXPECT_EQ(totals.refused, c.refused);
    EXPECT_EQ(totals.replaced, c.replaced);
    EXPECT_EQ(totals.rowsWritten, c.refused ? 0 : 1);
    if (c.refused) {
      // The refusal text names the table as given.
      EXPECT_NE(totals.refusal.find(name), std::string::npos) << totals.refusal;
    }
  }
  EXPECT_EQ(ParseIfTableExists("replace"), IfTableExists::kReplace);
  // "Append" with a capital gives no value.
  EXPECT_EQ(ParseIfTableExists("Append"), std::nullopt);
}

// With skipCreate and no rows, Finish sends nothing: no create and no identity_insert on or off.
TEST(DataExportTest, SkipCreateSendsNeitherCreateNorIdentity) {
  const ColumnDescriptors columns{Column("id", 56)};
  ExportRun run;
  RecordingTarget target;
  DataExport exporter(target, columns, Options("T", {}, true), run.Context());
  exporter.Finish();
  EXPECT_TRUE(target.calls.empty());
}

TEST(DataExportTest, StartRowAndFilterChooseTheRows) {
  const ColumnDescriptors columns{Column("id", 56), Column("d", 61, 8)};
  struct Case {
    ExportFilter filter;
    int64_t startRow;
    std::vector<int64_t> written;  // grid rows
  };
  const std::vector<RowValues> rows{{"50", "1999-12-31 23:59:59.997"},
                                    {"100", "2000-01-01 00:00:00.000"},
                                    {"101", "not a date"},
                                    {"x", "2000-06-01 12:00:00.000"}};
  // Worked: Filter(1, "100") compares the id against 100: 50 and 100 fail, 101 passes and "x"
  // counts as 0, so only row 3. With start row 4 only the "x" row is left, which fails. The date
  // filter keeps row 2 at exact midnight and row 4, dropping the earlier time and "not a date".
  const Case cases[] = {
      {{}, 0, {1, 2, 3, 4}},
      {Filter(1, "100"), 0, {3}},             // above 100 only; "x" counts as 0
      {Filter(1, "100"), 4, {}},
      {{}, 3, {3, 4}},                                        // from the start row on
      {Filter(2, "2000-01-01", true), 0, {2, 4}},  // at or after the date
      {Filter(0, "2"), 0, {3, 4}},           // column 0: the row number
  };
  for (const Case& c : cases) {
    ExportRun run;
    RecordingTarget target;
    DataExport exporter(target, columns, Options("T", c.filter), run.Context());
    exporter.SetStartRow(c.startRow);
    std::vector<int64_t> written;
    for (size_t r = 0; r < rows.size(); ++r) {
      // Rows go in with their 1-based number, which the start row and filter column 0 compare
      // against.
      if (exporter.ExportRow(rows[r], int64_t(r) + 1)) written.push_back(int64_t(r) + 1);
    }
    EXPECT_EQ(written, c.written) << c.filter.threshold << " start " << c.startRow;
  }
  ExportRun run;
  RecordingTarget target;
  // A threshold that is no integer throws ConversionError at the first row, not when the exporter
  // is built; in date mode it is DateConversionError.
  DataExport badInt(target, columns, Options("T", Filter(1, "abc")), run.Context());
  EXPECT_THROW(badInt.ExportRow(rows[0], 1), ConversionError);
  DataExport badDate(target, columns, Options("T", Filter(1, "abc", true)),
                     run.Context());
  EXPECT_THROW(badDate.ExportRow(rows[0], 1), DateConversionError);
}

// A cell starting "dbclick more:" stands for a large value not yet fetched; with no fetch context
// the export writes null, counts it and traces the row and column.
TEST(DataExportTest, LargeValueNotFetchedIsNullAndTraced) {
  const ColumnDescriptors columns{Column("id", 56), Column("notes", 35, 16), Column("logo", 34, 16)};
  const RowValues row{"1", "dbclick more:0x0102030405060708090A0B0C0D0E0F10", "dbclick more:0x0102"};
  ExportRun run;
  RecordingTarget target;
  DataExport exporter(target, columns, Options("T"), run.Context());  // no fetch context
  exporter.ExportRow(row, 1);
  EXPECT_EQ(exporter.totals().valuesNotFetched, 2);
  // Create, identity_insert on and the insert; off is not sent yet, as the exporter is still
  // alive.
  ASSERT_EQ(target.calls.size(), 3u);
  // Only the text and image columns are bound, both null; the id is inline.
  EXPECT_EQ(target.calls[2].values, (std::vector<BoundValue>{BoundValue::Null(), BoundValue::Null()}));
  EXPECT_NE(run.records.TraceText().find("export [T] row 1 column [notes]: large value not fetched"),
            std::string::npos);

  ScriptFile file;
  const std::filesystem::path path = run.records.traceDir / "script.txt";
  ASSERT_TRUE(file.Open(path.string()));
  {
    // Scoped so the exporter ends before file.Close below.
    DataExport script(file, columns, Options("Order Details"), run.Context());
    script.ExportRow(row, 1);
    script.ExportRow({"2", "it's", "0x00"}, 2);
    script.Finish();
  }
  ASSERT_TRUE(file.Close());
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Script lines end in CRLF; unfetched values are null, the apostrophe is doubled and the image
  // cell 0x00 is written inline.
  EXPECT_EQ(text,
            "insert into [Order Details]([id],[notes],[logo]) values (1,null,null);\r\n"
            "insert into [Order Details]([id],[notes],[logo]) values (2,'it''s',0x00);\r\n");
  // ScriptFileName adds ".txt" even to a name already ending in it.
  EXPECT_EQ(ScriptFileName("data.txt"), "data.txt.txt");
}

}  // namespace
}  // namespace kelvaro
