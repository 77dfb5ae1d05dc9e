// Table reads without the real files: the csv/tsv forms of `kelvaro-cli
// rows`, the buffered output, and the script reader the fixture tests
// compare against.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "recovery/row_output.h"
#include "support/reference_data.h"

namespace kelvaro {
namespace {

TEST(RowOutputTest, CsvFieldsFollowRfc4180) {
  struct Case {
    std::string value;
    std::string csv;
  } cases[] = {
      {"plain", "plain"},
      {"<NULL>", ""},            // NULL: empty, unquoted
      {"", "\"\""},              // zero-length value: quoted empty
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"<NULL> ", "<NULL> "},    // only the exact NULL text is NULL
      {"tab\there", "tab\there"},
      {" lead", " lead"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(c.value, out);
    EXPECT_EQ(out, c.csv) << c.value;
  }
  std::string header;
  AppendCsvHeaderField("<NULL>", header);  // a column may be called that
  EXPECT_EQ(header, "<NULL>");
}

TEST(RowOutputTest, TsvFieldsEscapeLikeCopyText) {
  struct Case {
    std::string value;
    std::string tsv;
  } cases[] = {
      {"plain", "plain"},
      {"<NULL>", "<NULL>"},
      {"", ""},
      {"a\tb", "a\\tb"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"C:\\dir", "C:\\\\dir"},
      {"q\"uote,comma", "q\"uote,comma"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendTsvField(c.value, out);
    EXPECT_EQ(out, c.tsv) << c.value;
  }
}

TEST(RowOutputTest, ParsesOnlyTheTwoFormats) {
  RowFormat format = RowFormat::kTsv;
  EXPECT_TRUE(ParseRowFormat("csv", format));
  EXPECT_EQ(format, RowFormat::kCsv);
  EXPECT_TRUE(ParseRowFormat("tsv", format));
  EXPECT_EQ(format, RowFormat::kTsv);
  EXPECT_FALSE(ParseRowFormat("CSV", format));
  EXPECT_FALSE(ParseRowFormat("", format));
  EXPECT_EQ(format, RowFormat::kTsv);
}

// Reads everything a pipe received once the writer is closed.
std::string Drain(int fd) {
  std::string all;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
  return all;
}

ColumnDescriptors Columns(std::initializer_list<const char*> names) {
  ColumnDescriptors columns;
  for (const char* n : names) {
    ColumnDescriptor c;
    c.name = n;
    columns.push_back(c);
  }
  return columns;
}

TEST(RowOutputTest, SinkWritesHeaderAndRowsOneLineEachUpToTheLimit) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const ColumnDescriptors columns = Columns({"id", "note, with comma", "when"});
  {
    OutputBuffer output(fds[1], 16);  // tiny capacity: many writes
    RowTextSink sink(RowFormat::kCsv, output, 2);
    sink.WriteHeader(columns);
    sink.AppendGridRow(columns, {"1", "multi\nline", "<NULL>"});
    sink.AppendGridRow(columns, {"2", "", "2001-01-01 00:00:00.000"});
    EXPECT_TRUE(sink.full());
    sink.AppendGridRow(columns, {"3", "x", "y"});
    sink.StoreCatalogRow(3, columns, {"a", "b", "c"});
    EXPECT_EQ(sink.rowsWritten(), 2);
    EXPECT_EQ(sink.droppedRows(), 1);
    EXPECT_EQ(sink.catalogRows(), 1);
  }
  ::close(fds[1]);
  EXPECT_EQ(Drain(fds[0]),
            "id,\"note, with comma\",when\n"
            "1,\"multi\nline\",\n"
            "2,\"\",2001-01-01 00:00:00.000\n");
  ::close(fds[0]);

  ASSERT_EQ(::pipe(fds), 0);
  {
    OutputBuffer output(fds[1]);
    RowTextSink sink(RowFormat::kTsv, output);
    sink.WriteHeader(columns);
    sink.AppendGridRow(columns, {"1", "multi\nline", "<NULL>"});
    EXPECT_FALSE(sink.full());
  }
  ::close(fds[1]);
  EXPECT_EQ(Drain(fds[0]), "id\tnote, with comma\twhen\n1\tmulti\\nline\t<NULL>\n");
  ::close(fds[0]);
}

TEST(RowOutputTest, FailedWriteIsReportedAndNotRetried) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: writing gets EPIPE (SIGPIPE ignored here)
  signal(SIGPIPE, SIG_IGN);
  OutputBuffer output(fds[1], 4);
  output.text() = "some bytes";
  EXPECT_FALSE(output.Flush());
  EXPECT_TRUE(output.failed());
  output.text() = "more";
  EXPECT_FALSE(output.Flush());
  EXPECT_TRUE(output.text().empty());
  ::close(fds[1]);
}

// ---- The script reader of the fixture tests ----

using testing::DecoderForm;
using testing::ParseInsertScripts;
using testing::ScriptRow;
using testing::ScriptValue;

TEST(ReferenceDataTest, ReadsTheInsertFormsOfTheInstallScripts) {
  const std::string script =
      "-- comment with insert foo values (1)\n"
      "set identity_insert \"Orders\" on\n"
      "INSERT INTO \"Orders\"\n(\"OrderID\",\"ShipName\")\nVALUES (10248,N'Vins et l''Abbaye')\n"
      "insert titles values ('PC8888', $20.00, -5, NULL, 0x0aFF, getdate())\n"
      "GO\nCREATE TRIGGER t ON x FOR insert, UPDATE AS /* insert x values (2) */ select 1\n"
      "INSERT INTO [dbo].[Artist] ([id], [name]) VALUES (4, N'Bruce')\n"
      "Insert Into Region Values (1,'Eastern')\n";
  const std::vector<ScriptRow> rows = ParseInsertScripts(script);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].table, "Orders");
  EXPECT_EQ(rows[0].columns, (std::vector<std::string>{"OrderID", "ShipName"}));
  ASSERT_EQ(rows[0].values.size(), 2u);
  EXPECT_EQ(rows[0].values[1].kind, ScriptValue::kUnicodeText);
  EXPECT_EQ(rows[0].values[1].text, "Vins et l'Abbaye");
  ASSERT_EQ(rows[1].values.size(), 6u);
  EXPECT_EQ(rows[1].values[1].kind, ScriptValue::kMoney);
  EXPECT_EQ(rows[1].values[1].text, "20.00");
  EXPECT_EQ(rows[1].values[2].text, "-5");
  EXPECT_EQ(rows[1].values[3].kind, ScriptValue::kNull);
  EXPECT_EQ(rows[1].values[4].text, "0AFF");
  EXPECT_EQ(rows[1].values[5].kind, ScriptValue::kFunction);
  EXPECT_EQ(rows[2].table, "Artist");
  EXPECT_EQ(rows[3].table, "Region");
  EXPECT_EQ(testing::RowsOf(rows, "region").size(), 1u);
}

ColumnDescriptor Typed(int32_t xtype, int32_t length = 0) {
  ColumnDescriptor c;
  c.xtype = xtype;
  c.length = length;
  return c;
}

TEST(ReferenceDataTest, MapsScriptValuesOntoTheDecoderForms) {
  auto num = [](std::string t) { return ScriptValue{ScriptValue::kNumber, std::move(t)}; };
  auto text = [](std::string t) { return ScriptValue{ScriptValue::kText, std::move(t)}; };
  struct Case {
    ScriptValue value;
    ColumnDescriptor column;
    std::optional<std::string> form;
  } cases[] = {
      {num("20.00"), Typed(60), "20"},
      {num("-0.50"), Typed(60), "-0.5"},
      {num("007"), Typed(56), "7"},
      {num("3"), Typed(104), "1"},
      {num("0"), Typed(104), "0"},
      {num("0.15"), Typed(59), "0.150000005960464"},
      {num("0.15"), Typed(62), "0.15"},
      {num("12.500"), Typed(106, 5), "12.5"},
      {text("7/4/1996"), Typed(61), "1996-07-04 00:00:00.000"},
      {text("06/12/94"), Typed(61), "1994-06-12 00:00:00.000"},
      {text("2002-07-30 00:00:00"), Typed(61), "2002-07-30 00:00:00.000"},
      {text("2000-01-01 10:00:00.002"), Typed(61), "2000-01-01 10:00:00.003"},
      {text("2000-01-01 10:00:29"), Typed(58), "2000-01-01 10:00:00"},
      {text("2000-01-01 10:00:30"), Typed(58), "2000-01-01 10:01:00"},
      {text("ab"), Typed(175, 4), "ab  "},
      {text("München"), Typed(175, 8), "München "},
      {text("ab"), Typed(239, 8), "ab  "},
      {text("ab"), Typed(167, 8), "ab"},
      {ScriptValue{ScriptValue::kBinary, "0AFF"}, Typed(173, 3), "0x0AFF00"},
      {text("6F9619FF-8B86-D011-B42D-00C04FC964FF"), Typed(36), "0xFF19966F868B11D0B42D00C04FC964FF"},
      {ScriptValue{ScriptValue::kNull, ""}, Typed(56), "<NULL>"},
      {ScriptValue{ScriptValue::kFunction, "getdate"}, Typed(61), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecoderForm(c.value, c.column), c.form) << c.value.text << " as " << c.column.xtype;
  }
}

}  // namespace
}  // namespace kelvaro
