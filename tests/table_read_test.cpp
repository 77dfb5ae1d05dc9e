// Table reads without the real files: the csv/tsv forms of `kelvaro-cli
// rows`, the buffered output, and the script reader the fixture tests
// compare against.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/catalog_store.h"
#include "common/codepage.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "recovery/row_output.h"
#include "recovery/table_data.h"
#include "recovery/whole_table_read.h"
#include "storage/mount.h"
#include "support/collecting_sink.h"
#include "support/core_records.h"
#include "support/page_builder.h"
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
      // Past the first eight bytes (copied a word at a time).
      {"a long value, with a comma", "\"a long value, with a comma\""},
      {"0123456789abcdef\"", "\"0123456789abcdef\"\"\""},
      {"01234567\n", "\"01234567\n\""},
      {"0123456789abcdefghijklmnop", "0123456789abcdefghijklmnop"},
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
      {"C:\\Program Files\\kelvaro\tend", "C:\\\\Program Files\\\\kelvaro\\tend"},
      {"0123456789abcdef\r", "0123456789abcdef\\r"},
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
  // A row larger than the whole block still goes out in one piece (to a
  // file: a pipe nobody reads yet would not take it).
  {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
      OutputBuffer output(::fileno(file), 8);
      const std::string wide(100000, 'w');
      RowTextSink wideSink(RowFormat::kCsv, output);
      wideSink.AppendGridRow(columns, {wide, wide, wide});
      EXPECT_TRUE(output.pending().empty());
      EXPECT_EQ(output.bytesWritten(), 300003);
    }
    EXPECT_EQ(std::ftell(file), 300003);
    std::fclose(file);
  }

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

TEST(RowOutputTest, NumberAndDateColumnsKeepTheSameRules) {
  // Columns whose texts are numbers, dates or hexadecimal are copied without
  // a scan; NULL and zero-length still differ, in both forms.
  ColumnDescriptors columns = Columns({"id", "when", "bytes", "name"});
  columns[0].xtype = 56;
  columns[1].xtype = 61;
  columns[2].xtype = 165;
  columns[3].xtype = 167;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    OutputBuffer output(::fileno(file));
    RowTextSink csv(RowFormat::kCsv, output);
    csv.AppendGridRow(columns, {"-12", "2001-01-01 10:00:00.000", "0x0AFF", "a,b"});
    csv.AppendGridRow(columns, {"<NULL>", "<NULL>", "", "<NULL>"});
    RowTextSink tsv(RowFormat::kTsv, output);
    tsv.AppendGridRow(columns, {"<NULL>", "1999-12-31 23:59:59.997", "", "x\ty"});
  }
  std::rewind(file);
  char buffer[256] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer, n),
            "-12,2001-01-01 10:00:00.000,0x0AFF,\"a,b\"\n"
            ",,\"\",\n"
            "<NULL>\t1999-12-31 23:59:59.997\t\tx\\ty\n");
}

TEST(RowOutputTest, FailedWriteIsReportedAndNotRetried) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: writing gets EPIPE (SIGPIPE ignored here)
  signal(SIGPIPE, SIG_IGN);
  OutputBuffer output(fds[1], 4);
  output.Append("some bytes");
  EXPECT_FALSE(output.Flush());
  EXPECT_TRUE(output.failed());
  output.Append("more");
  EXPECT_FALSE(output.Flush());
  EXPECT_TRUE(output.pending().empty());
  EXPECT_EQ(output.bytesWritten(), 0);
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

// ---- Grid pages and partitions on a built file ----

using testing::I32Bytes;
using testing::PageBuilder;
using testing::PageHeaderSpec;
using testing::RecordSpec;

// A data file of pages built here: ten empty pages, then data pages each
// holding `rowsPerPage[i]` one-int records (values numbered from 1), owned by
// (objectId, indexId) as their header says.
class BuiltTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-rows-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  struct DataPages {
    int32_t objectId = 0;
    uint16_t indexId = 0;
    std::vector<int> rowsPerPage;
  };

  void Mount(const std::vector<DataPages>& tables, SqlVersion version) {
    const std::string path = (dir_ / "t.mdf").string();
    std::ofstream out(path, std::ios::binary);
    const PageBuffer empty{};
    for (int i = 0; i < 10; ++i) out.write(reinterpret_cast<const char*>(empty.data()), kPageSize);
    int32_t value = 0;
    int32_t pageId = 10;
    for (const DataPages& t : tables) {
      for (int n : t.rowsPerPage) {
        PageHeaderSpec header;
        header.objectId = t.objectId;
        header.indexId = t.indexId;
        header.pageId = pageId++;
        header.typeFlags = 4;
        PageBuilder page(header);
        for (int r = 0; r < n; ++r) {
          RecordSpec record;
          record.statusA = 0x10;
          record.fixed = I32Bytes(++value);
          record.columnCount = 1;
          record.nullBitmap = {0};
          page.AddRecord(record);
        }
        out.write(reinterpret_cast<const char*>(page.page().data()), kPageSize);
      }
    }
    out.close();
    MountRequest request{path, {}, false, version};
    ASSERT_TRUE(MountFileSet(request, r_.files, r_.versionChoice, r_.shared, r_.messages, r_.host));
    r_.shared.CatalogMode = false;
  }

  // One int column "n" for object `id` in the catalog's column rows.
  void AddIntColumn(int32_t id) {
    ColumnDescriptor c;
    c.name = "n";
    c.id = id;
    c.xtype = 56;
    c.length = 4;
    c.xoffset = 4;
    c.colorder = 1;
    c.colid = 1;
    r_.store.ColumnRows.push_back(c);
  }

  // A 2005 rowset with its in-row allocation unit (object part, index part).
  void AddRowset2005(int64_t rowset, int32_t objectId, int32_t indexId, int32_t objectPart, int16_t indexPart) {
    RowsetRow2005 r;
    r.rowsetid = rowset;
    r.idmajor = objectId;
    r.idminor = indexId;
    r_.store.RowsetRows2005.push_back(r);
    AllocUnitRow a;
    a.auid = (int64_t(uint16_t(indexPart)) << 48) | (int64_t(uint32_t(objectPart)) << 16);
    a.type = 1;
    a.ownerid = rowset;
    r_.store.AllocUnitRows2005.push_back(a);
  }

  TableReadContext Context() { return r_.ReadContext(grid_); }

  std::filesystem::path dir_;
  testing::CoreRecords r_;
  testing::CollectingSink grid_;
};

TEST_F(BuiltTable, GridPagesEndAtTheDataPageThatPassesFiveThousandRows) {
  // 4990 rows in the first pages, then 40, then 100 more pages of 50.
  std::vector<int> pages(49, 100);
  pages.push_back(90);   // 4990
  pages.push_back(40);   // 5030: the first grid page ends here
  for (int i = 0; i < 100; ++i) pages.push_back(50);
  Mount({{77, 0, pages}}, SqlVersion::k2000);
  AddIntColumn(77);
  r_.shared.CommandContext = CommandKind::kNone;
  r_.shared.RecoveryMode = GridContent::kDroppedTable;
  TableDataRequest request;
  request.objectType = "U ";
  request.objectId = 77;
  const TableDataResult first = LoadTableData(request, Context());
  EXPECT_EQ(first.outcome, TableDataOutcome::kRead);
  EXPECT_EQ(grid_.header, (std::vector<std::string>{"n"}));
  EXPECT_EQ(first.rowCount, 5030);
  EXPECT_TRUE(first.morePages);
  EXPECT_EQ(first.pageTotalText, r_.text.Utf8ToSystem("共计") + "151");
  EXPECT_EQ(grid_.rows.back(), (RowValues{"5030"}));
  EXPECT_EQ(r_.shared.LastTableKey, "77");
  EXPECT_EQ(r_.shared.RecoveryMode, GridContent::kTableData);
  EXPECT_EQ(r_.shared.CommandContext, CommandKind::kTableData);

  // The remaining 100 pages of 50 hold exactly 5000 rows: not past the
  // limit, so one grid page takes them all and no page remains.
  const NextRowsResult second = NextRowsPage(77, Context());
  EXPECT_EQ(second.rowCount, 5000);
  EXPECT_FALSE(second.morePages);
  EXPECT_EQ(grid_.rows.front(), (RowValues{"5031"}));
  // Once every page is parsed, a further next-rows step reads nothing (it
  // does not read the last grid page again).
  const NextRowsResult third = NextRowsPage(77, Context());
  EXPECT_EQ(third.rowCount, 0);
  EXPECT_FALSE(third.morePages);
  EXPECT_TRUE(grid_.rows.empty());
}

TEST_F(BuiltTable, TypeRuleAndGivenIdUnder2000) {
  Mount({{77, 0, {3}}, {117, 0, {2}}}, SqlVersion::k2000);
  AddIntColumn(77);
  TableDataRequest request;
  request.objectId = 77;
  request.objectType = "V ";  // a view: nothing is read, the grid is kept
  grid_.rows = {{"kept"}};
  EXPECT_EQ(LoadTableData(request, Context()).outcome, TableDataOutcome::kNotRead);
  EXPECT_EQ(grid_.resets, 0);
  EXPECT_EQ(grid_.rows.size(), 1u);
  EXPECT_EQ(r_.shared.CommandContext, CommandKind::kTableData);

  // Given id 117: its pages, decoded with the columns of object 77.
  request.objectType = "U";
  request.givenIdOn = true;
  request.givenObjectPart = 117;
  const TableDataResult given = LoadTableData(request, Context());
  EXPECT_EQ(given.rowCount, 2);
  EXPECT_EQ(grid_.rows, (std::vector<RowValues>{{"4"}, {"5"}}));
  EXPECT_EQ(r_.shared.LastTableKey, "77");
}

TEST_F(BuiltTable, PartitionsOf2005TableAndTheBrowseChoice) {
  // Three partitions of object 500 (index id 1), plus a nonclustered index
  // (index id 2) whose unit must not be read by the whole-table read.
  Mount({{1001, 256, {2}}, {1002, 256, {3}}, {1003, 256, {4}}, {1004, 256, {5}}}, SqlVersion::k2005);
  AddIntColumn(500);
  AddRowset2005(9002, 500, 1, 1002, 256);
  AddRowset2005(9004, 500, 2, 1004, 256);
  AddRowset2005(9001, 500, 1, 1001, 256);
  AddRowset2005(9003, 500, 1, 1003, 256);
  ASSERT_EQ(r_.shared.SqlVersion, SqlVersion::k2005);
  TableDataRequest request;
  request.objectType = "U ";
  request.objectId = 500;
  const TableDataResult result = LoadTableData(request, Context());
  ASSERT_EQ(result.outcome, TableDataOutcome::kRead);
  EXPECT_EQ(result.partitionCaptions,
            (std::vector<std::string>{"normpartion:1", "normpartion:2", "normpartion:3", "normpartion:4"}));
  EXPECT_TRUE(result.partitionChoiceEnabled);
  EXPECT_TRUE(result.partsChosen);
  EXPECT_EQ(result.objectPart, 1002);  // the first rowset of index id 1 in array order
  EXPECT_EQ(result.indexPart, 256);
  EXPECT_EQ(r_.shared.LastTableKey, std::to_string(result.allocUnitId));
  EXPECT_EQ(result.rowCount, 3);

  // Browse the third entry: "part" (a 2008 caption) is read like "norm".
  for (const char* caption : {"normpartion:3", "partion:3"}) {
    const BrowseResult browse = BrowsePartition(2, caption, r_.store, r_.shared);
    EXPECT_EQ(browse.objectPart, 1003) << caption;
    EXPECT_EQ(browse.indexPart, 256);
    EXPECT_EQ(browse.next, BrowseCommand::kTableData);
    EXPECT_EQ(r_.shared.CommandContext, CommandKind::kPartitionBrowse);
  }
  EXPECT_EQ(BrowsePartition(0, "btndpartion:1", r_.store, r_.shared).next, BrowseCommand::kDeletedRows);
  EXPECT_EQ(BrowsePartition(1, "droppartion:2", r_.store, r_.shared, [](int64_t) { return int64_t(1004) << 16; })
                .objectPart,
            1004);
  EXPECT_EQ(BrowsePartition(9, "normpartion:9", r_.store, r_.shared).allocUnitId, 0);

  // The browse command then runs the table data command on the parts given,
  // keeping the partition list.
  request.givenObjectPart = 1003;
  request.givenIndexPart = 256;
  const TableDataResult browsed = LoadTableData(request, Context());
  EXPECT_FALSE(browsed.partitionsRebuilt);
  EXPECT_EQ(browsed.rowCount, 4);
  EXPECT_EQ(r_.store.PartitionList.size(), 4u);

  // Whole-table read: the three index-1 rowsets in PartitionList order.
  TableReadPlanRequest plan;
  plan.objectId = 500;
  plan.objectType = "U ";
  const TableReadPlan whole = PlanTableRead(plan, r_.shared.SqlVersion, r_.store);
  ASSERT_EQ(whole.status, TablePlanStatus::kReady);
  ASSERT_EQ(whole.units.size(), 3u);
  testing::CollectingSink sink;
  const TableRowsContext rows = r_.RowsContext();
  const TableReadTotals totals = ReadTableRows(whole, PageRunOptions{}, rows, sink, r_.run);
  EXPECT_EQ(totals.rows, 2 + 3 + 4);
  EXPECT_EQ(sink.rows.front(), (RowValues{"3"}));  // partition 1 is rowset 9002 (object part 1002)
  // --partition 4 is the index, as the window's list would read it.
  plan.partition = 4;
  const TableReadPlan fourth = PlanTableRead(plan, r_.shared.SqlVersion, r_.store);
  ASSERT_EQ(fourth.units.size(), 1u);
  EXPECT_EQ(fourth.units[0].indexId, 2);
  plan.partition = 5;
  EXPECT_EQ(PlanTableRead(plan, r_.shared.SqlVersion, r_.store).status, TablePlanStatus::kNoSuchPartition);
  // A row limit stops after the page that reaches it.
  testing::CollectingSink limited;
  EXPECT_EQ(ReadTableRows(whole, PageRunOptions{}, rows, limited, r_.run, 3).rows, 5);
}

TEST_F(BuiltTable, TableWithoutRowsetsIsResetAndNotRead) {
  Mount({{1001, 256, {2}}}, SqlVersion::k2008);
  AddIntColumn(600);
  TableDataRequest request;
  request.objectType = "U ";
  request.objectId = 600;
  r_.shared.CommandContext = CommandKind::kNone;
  const TableDataResult result = LoadTableData(request, Context());
  EXPECT_EQ(result.outcome, TableDataOutcome::kNoRowsets);
  EXPECT_EQ(grid_.resets, 1);
  EXPECT_EQ(r_.shared.CommandContext, CommandKind::kNone);
  EXPECT_EQ(PartitionCaptions(SqlVersion::k2008, 2), (std::vector<std::string>{"partion:1", "partion:2"}));
}

}  // namespace
}  // namespace kelvaro
