// Page runs and the 2005/2008 column conversion on built directories and
// hand-filled catalog arrays: the rules no real file shows on its own (free
// pages, type flags, start index, row limit, unreadable pages, columns
// without a rowset-column entry).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalog/catalog_scan.h"
#include "catalog/column_conversion.h"
#include "catalog/page_runs.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "support/core_records.h"
#include "support/page_builder.h"

namespace kelvaro {
namespace {

PageDirectoryEntry Entry(uint8_t type, int32_t objectId, uint16_t indexId, uint8_t typeFlags = 0,
                         uint8_t allocated = 1) {
  PageDirectoryEntry e;
  e.pageType = type;
  e.objectId = objectId;
  e.indexId = indexId;
  e.typeFlags = typeFlags;
  e.allocated = allocated;
  return e;
}

// Pages 0..8 of a made-up set.
PageDirectory Directory() {
  return {
      Entry(1, 41, 1, 4),        // 0 catalog page of object 41
      Entry(1, 41, 256, 0),      // 1 a native table's page, allocation unit 41/256
      Entry(1, 41, 1, 0),        // 2 object 41, index 1, but not type flags 4
      Entry(1, 41, 256, 0, 0),   // 3 a native table's page the PFS marks free
      Entry(2, 41, 256, 0),      // 4 index page, never taken
      Entry(1, 700, 0, 0),       // 5 page of an upgraded table, written before the upgrade
      Entry(1, 700, 1, 0),       // 6 page of that table written after the upgrade
      Entry(1, 700, 2, 0),       // 7 a page of its index 2
      Entry(1, 0, 0, 0),         // 8 a stray data page with object id 0
  };
}

TEST(PageSelection, TheRulesOfEachVersionAndMode) {
  struct Case {
    const char* what;
    SqlVersion version;
    bool catalogMode;
    int32_t objectPart;
    int16_t indexPart;
    bool skipFree;
    std::vector<int32_t> pages;
  };
  const Case cases[] = {
      {"2005 catalog: object and index part, free pages count", SqlVersion::k2005, true, 41, 1, true, {0, 2}},
      {"2008 catalog: type flags 4 as well", SqlVersion::k2008, true, 41, 1, true, {0}},
      {"native table: its index part only, not the catalog's pages", SqlVersion::k2008, false, 41, 256, false, {1, 3}},
      {"native table without free pages", SqlVersion::k2008, false, 41, 256, true, {1}},
      {"2005 native table", SqlVersion::k2005, false, 41, 256, false, {1, 3}},
      {"upgraded table: its index part and index id 0", SqlVersion::k2005, false, 700, 1, false, {5, 6}},
      {"upgraded table under 2008", SqlVersion::k2008, false, 700, 1, false, {5, 6}},
      {"heap of an upgraded table (index part 0)", SqlVersion::k2008, false, 700, 0, false, {5}},
      {"the catalog's own pages read as a table (index part 1)", SqlVersion::k2008, false, 41, 1, false, {0, 2}},
      {"no rowset: allocation unit 0", SqlVersion::k2008, false, 0, 0, false, {}},
      {"unknown version", SqlVersion::kUnknown, false, 41, 256, false, {}},
  };
  const PageDirectory directory = Directory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SelectAllocUnitPages(directory, c.version, c.catalogMode, c.objectPart, c.indexPart, c.skipFree),
              c.pages);
  }
  // 2000: the object id alone; the free-page option always applies.
  EXPECT_EQ(SelectObjectPages(directory, 41, false), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(SelectObjectPages(directory, 41, true), (std::vector<int32_t>{0, 1, 2}));
}

// A run over pages that each hold `rowsPerPage` rows, failing on `badPage`.
class FakeRun {
 public:
  void Begin(int pageCount, const PageRunOptions& options = {}) {
    std::vector<int32_t> pages;
    for (int i = 0; i < pageCount; ++i) pages.push_back(100 + i);
    BeginPageRun(state, pages, options, records_.text);
  }
  void Continue(int64_t rowLimit) {
    PageRunLoop loop;
    loop.parsePage = [&](int32_t page) {
      parsed.push_back(page);
      if (page == badPage) return false;
      rows += rowsPerPage;
      return true;
    };
    loop.dataRows = [&] { return rows; };
    loop.rowLimit = rowLimit;
    ContinuePageRun(state, loop, records_.messages, records_.trace, host);
  }
  std::string TraceText() { return records_.TraceText(); }

 private:
  testing::CoreRecords records_{TraceFileMode::OpenPerLine};

 public:
  testing::RecordingHost& host = records_.host;
  PageRunState& state = records_.run;
  std::vector<int32_t> parsed;
  int64_t rows = 0;
  int64_t rowsPerPage = 2000;
  int32_t badPage = -1;
};

TEST(PageRun, GridPagesEndAfterThePageThatPassesTheLimit) {
  FakeRun run;
  run.Begin(7);
  EXPECT_EQ(run.state.PageTotalText, "共计7");
  run.Continue(kGridRowLimit);
  // 2000, 4000, 6000 rows: the third page passes 5000.
  EXPECT_EQ(run.parsed, (std::vector<int32_t>{100, 101, 102}));
  EXPECT_EQ(run.state.NextPageIndex, 3);
  EXPECT_TRUE(run.state.MorePages);
  EXPECT_TRUE(run.state.stoppedAtLimit);
  EXPECT_EQ(run.state.RowCount, 6000);

  // The next grid page starts empty and continues with the following page.
  run.rows = 0;
  run.Continue(kGridRowLimit);
  EXPECT_EQ(run.state.NextPageIndex, 6);
  EXPECT_TRUE(run.state.MorePages);
  run.rows = 0;
  run.Continue(kGridRowLimit);  // the last page, below the limit
  EXPECT_EQ(run.parsed.size(), 7u);
  EXPECT_EQ(run.state.RowCount, 2000);
  EXPECT_FALSE(run.state.MorePages);
  EXPECT_FALSE(run.state.stoppedAtLimit);
  // A run to the end leaves the index past the list: a further step parses
  // nothing rather than the last grid page again.
  EXPECT_EQ(run.state.NextPageIndex, 7);
  run.rows = 0;
  run.Continue(kGridRowLimit);
  EXPECT_EQ(run.parsed.size(), 7u);
  EXPECT_EQ(run.state.RowCount, 0);
  EXPECT_EQ(run.state.NextPageIndex, 7);
  EXPECT_FALSE(run.state.MorePages);

  // A limit passed on the last page leaves no more pages.
  FakeRun exact;
  exact.Begin(3);
  exact.Continue(kGridRowLimit);
  EXPECT_EQ(exact.state.NextPageIndex, 3);
  EXPECT_TRUE(exact.state.stoppedAtLimit);
  EXPECT_FALSE(exact.state.MorePages);

  // Without a limit every page is parsed.
  FakeRun whole;
  whole.Begin(7);
  whole.Continue(kNoRowLimit);
  EXPECT_EQ(whole.parsed.size(), 7u);
  EXPECT_EQ(whole.state.RowCount, 14000);
  EXPECT_FALSE(whole.state.stoppedAtLimit);
  EXPECT_EQ(whole.state.NextPageIndex, 7);
}

TEST(PageRun, StopRequestEndsTheRunAfterThePageJustParsed) {
  // Asked while the first page's rows are shown: the run ends there, as at
  // the row limit, and the next step goes on from the next page.
  FakeRun run;
  run.Begin(4);
  run.host.stopRequested = true;
  run.Continue(kGridRowLimit);
  EXPECT_EQ(run.parsed, (std::vector<int32_t>{100}));
  EXPECT_TRUE(run.state.stoppedByUser);
  EXPECT_FALSE(run.state.stoppedAtLimit);
  EXPECT_EQ(run.state.NextPageIndex, 1);
  EXPECT_TRUE(run.state.MorePages);
  EXPECT_EQ(run.state.RowCount, 2000);
  run.host.stopRequested = false;
  run.Continue(kNoRowLimit);
  EXPECT_EQ(run.parsed, (std::vector<int32_t>{100, 101, 102, 103}));
  EXPECT_FALSE(run.state.stoppedByUser);
  EXPECT_FALSE(run.state.MorePages);

  // On the last page there is nothing left to stop: the run ends as usual.
  FakeRun last;
  last.Begin(1);
  last.host.stopRequested = true;
  last.Continue(kNoRowLimit);
  EXPECT_EQ(last.parsed.size(), 1u);
  EXPECT_FALSE(last.state.stoppedByUser);
  EXPECT_FALSE(last.state.MorePages);
  EXPECT_EQ(last.state.NextPageIndex, 1);
}

TEST(PageRun, StartFromPageOption) {
  struct Case {
    const char* text;
    int pages;
    std::vector<int32_t> parsed;
  };
  const Case cases[] = {
      {"3", 5, {103, 104}},
      {" 3 ", 5, {103, 104}},  // blanks around the number are allowed
      {"5", 5, {}},            // at the end: nothing parsed
      {"9", 5, {}},
      {"-2", 3, {100, 101, 102}},  // a negative index starts at the first page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeRun run;
    run.rows = 7;
    run.Begin(c.pages, PageRunOptions{false, true, c.text});
    run.Continue(kGridRowLimit);
    EXPECT_EQ(run.parsed, c.parsed);
    EXPECT_FALSE(run.state.MorePages);
    EXPECT_EQ(run.state.RowCount, run.rows);
    EXPECT_EQ(run.state.NextPageIndex, c.pages);  // past the list, whatever the start
  }
  FakeRun off;
  off.Begin(2, PageRunOptions{false, false, "abc"});  // the text is not read when the option is off
  EXPECT_EQ(off.state.NextPageIndex, 0);

  FakeRun bad;
  EXPECT_THROW(bad.Begin(4, PageRunOptions{false, true, "3x"}), ConversionError);
  EXPECT_EQ(bad.state.PageList.size(), 4u);
  EXPECT_EQ(bad.state.PageTotalText, "共计4");
}

TEST(PageRun, UnreadablePageEndsTheRunWithMessage31) {
  FakeRun run;
  run.state.MorePages = true;  // as left by an earlier grid page
  run.badPage = 101;
  run.Begin(4);
  run.Continue(kGridRowLimit);
  EXPECT_EQ(run.parsed, (std::vector<int32_t>{100, 101}));
  EXPECT_EQ(run.state.failedPageIndex, 1);
  EXPECT_EQ(run.state.NextPageIndex, 0);
  EXPECT_TRUE(run.state.MorePages);
  EXPECT_EQ(run.host.shown, (std::vector<std::string>{"get data error"}));
  // The trace line names the index in the page list.
  const std::string trace = run.TraceText();
  EXPECT_NE(trace.find("data page1get data error\r\n"), std::string::npos) << trace;
}

ColParRow ColPar(int32_t id, int32_t colid, const std::string& name, int32_t number = 0) {
  ColParRow c;
  c.id = id;
  c.colid = colid;
  c.name = name;
  c.number = number;
  c.xtype = 56;
  c.utype = 56;
  c.length = 4;
  c.prec = 10;
  c.status = 7;
  return c;
}

TEST(ColumnConversion, Sql2008OffsetAndNullBitTakeTheirLow16Bits) {
  CatalogStore store;
  RowsetRow2008 rowset;
  rowset.rowsetid = 900;
  rowset.idmajor = 77;
  rowset.idminor = 1;
  store.RowsetRows2008.push_back(rowset);
  store.ColParRows = {ColPar(77, 1, "a"), ColPar(77, 2, "b"), ColPar(77, 3, "c")};
  RsColRow a;
  a.rsid = 900;
  a.rscolid = 1;
  a.offset = 0x00010008;   // a second number above the offset
  a.nullbit = 0x00020003;  // key of a non-unique clustered index
  a.bitpos = 0;
  RsColRow b;
  b.rsid = 900;
  b.rscolid = 2;
  b.offset = 0x0000FFFE;   // -2: the second variable-length column
  b.nullbit = 4;
  b.bitpos = 5;
  store.RsColRows = {a, b};  // no entry for column 3
  ConvertColumnRows(store, SqlVersion::k2008);
  ASSERT_EQ(store.ColumnRows.size(), 3u);
  const ColumnDescriptor& da = store.ColumnRows[0];
  EXPECT_EQ(da.xoffset, 8);
  EXPECT_EQ(da.colorder, 3);
  const ColumnDescriptor& db = store.ColumnRows[1];
  EXPECT_EQ(db.xoffset, -2);
  EXPECT_EQ(db.colorder, 4);
  EXPECT_EQ(db.bitpos, 5);
  // No rowset-column entry: nothing carried over from column b.
  const ColumnDescriptor& dc = store.ColumnRows[2];
  EXPECT_EQ(dc.name, "c");
  EXPECT_EQ(dc.xoffset, 0);
  EXPECT_EQ(dc.colorder, 0);
  EXPECT_EQ(dc.bitpos, 0);
  // The catalog fields of the column parameter row.
  EXPECT_EQ(da.typestat, 7);
  EXPECT_EQ(da.colstat, 7);
  EXPECT_EQ(da.xusertype, 56);
  EXPECT_EQ(da.xprec, 10);
}

TEST(ColumnConversion, Sql2005GoesThroughTheHobtColumns) {
  CatalogStore store;
  store.RowsetRows2005.push_back(RowsetRow2005{.rowsetid = 500, .idmajor = 77, .idminor = 0});
  store.ColParRows = {ColPar(77, 1, "a"), ColPar(77, 2, "b"), ColPar(77, 3, "c")};
  store.RowsetColumnRows = {RowsetColumnRow{.rowsetid = 500, .rowsetcolid = 1, .hobtcolid = 11},
                            RowsetColumnRow{.rowsetid = 500, .rowsetcolid = 3, .hobtcolid = 13}};
  HobtColumnRow h11{.hobtid = 500, .hobtcolumnid = 11};
  h11.offsetleaf = 4;
  h11.bitposleaf = 0;
  h11.nullbitleaf = 1;
  HobtColumnRow h13{.hobtid = 500, .hobtcolumnid = 13};
  h13.offsetleaf = -1;
  h13.nullbitleaf = 3;
  store.HobtColumnRows = {h11, h13};
  ConvertColumnRows(store, SqlVersion::k2005);
  ASSERT_EQ(store.ColumnRows.size(), 3u);
  EXPECT_EQ(store.ColumnRows[0].xoffset, 4);
  EXPECT_EQ(store.ColumnRows[0].colorder, 1);
  // Column 2 has no rowset-column entry: not column 1's hobt column.
  EXPECT_EQ(store.ColumnRows[1].xoffset, 0);
  EXPECT_EQ(store.ColumnRows[1].colorder, 0);
  EXPECT_EQ(store.ColumnRows[2].xoffset, -1);
  EXPECT_EQ(store.ColumnRows[2].colorder, 3);
}

TEST(ColumnConversion, ColumnsOfEachObjectInColumnOrder) {
  CatalogStore store;
  // Page order: the second page of object 77's rows came first; object 5's
  // parameters (number 1) follow its columns (number 0).
  store.ColParRows = {ColPar(77, 3, "c"), ColPar(77, 4, "d"), ColPar(5, 1, "p1", 1), ColPar(77, 1, "a"),
                      ColPar(5, 2, "y"),  ColPar(77, 2, "b"), ColPar(5, 1, "x")};
  ConvertColumnRows(store, SqlVersion::k2008);
  std::vector<std::string> names;
  for (const ColumnDescriptor& d : store.ColumnRows) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "p1", "a", "b", "c", "d"}));

  // Under 2000 the column rows themselves are sorted, equal keys kept in order.
  ColumnDescriptors rows(4);
  const auto set = [&](int i, const char* name, int32_t id, int32_t colid) {
    rows[i].name = name;
    rows[i].id = id;
    rows[i].colid = colid;
  };
  set(0, "b", 9, 2);
  set(1, "a1", 9, 1);
  set(2, "a2", 9, 1);
  set(3, "z", 3, 5);
  SortColumnRows(rows);
  EXPECT_EQ(rows[0].name, "z");
  EXPECT_EQ(rows[1].name, "a1");
  EXPECT_EQ(rows[2].name, "a2");
  EXPECT_EQ(rows[3].name, "b");
}

TEST(ColumnConversion, ObjectRowsFromSchemaObjects) {
  CatalogStore store;
  store.ObjectRows.resize(5);  // left from an earlier scan
  store.SchObjRows.resize(2);
  store.SchObjRows[0].id = 34;
  store.SchObjRows[0].name = "sysschobjs";
  store.SchObjRows[0].type = "S ";
  store.SchObjRows[0].created = "2005-10-14";
  store.SchObjRows[1].id = 1977058079;
  store.SchObjRows[1].name = "authors";
  store.SchObjRows[1].status = 3;
  store.SchObjRows[1].type = "U ";
  BuildObjectRows(store);
  ASSERT_EQ(store.ObjectRows.size(), 2u);
  EXPECT_EQ(store.ObjectRows[0].name, "sysschobjs");
  EXPECT_EQ(store.ObjectRows[0].id, 34);
  EXPECT_EQ(store.ObjectRows[0].xtype, "S ");
  EXPECT_EQ(store.ObjectRows[0].crdate, "2005-10-14");
  EXPECT_EQ(store.ObjectRows[1].xtype, "U ");
  EXPECT_EQ(store.ObjectRows[1].status, 0);
}

TEST(CatalogScanTest, FileThatCannotBeOpenedEndsTheScan) {
  testing::CoreRecords r;
  r.store.ObjectRows.resize(3);
  CatalogScanRequest request;
  request.primaryPath = "/nonexistent/db.mdf";
  const CatalogScanResult result = CatalogScan(request, r.ScanContext());
  EXPECT_EQ(result.status, CatalogScanStatus::kMountFailed);
  EXPECT_TRUE(result.tables.empty());
  EXPECT_TRUE(r.shared.CatalogMode);
  EXPECT_EQ(r.store.ObjectRows.size(), 3u);  // nothing read, nothing emptied
  ASSERT_EQ(r.host.shown.size(), 1u);
  EXPECT_EQ(r.host.shown[0], MessageText(r.messages, 23));
}

// A 2008 file built page by page: file header page, boot page with version
// word 655 and one page of column parameter rows (object 41, index 1, type
// flags 4).
class BuiltFile {
 public:
  explicit BuiltFile(const std::vector<testing::RecordSpec>& columnRows)
      : dir_(std::filesystem::temp_directory_path() / ("kelvaro-built-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "built.mdf").string();
    std::vector<PageBuffer> pages(16);
    for (PageBuffer& p : pages) p.fill(0);
    pages[0][0] = 1;  // file header page
    pages[0][1] = 15;
    pages[9][0] = 1;  // boot page
    pages[9][1] = 13;
    pages[9][100] = 655 & 0xFF;
    pages[9][101] = 655 >> 8;
    testing::PageHeaderSpec header;
    header.typeFlags = 4;
    header.objectId = 41;
    header.indexId = 1;
    header.pageId = 10;
    testing::PageBuilder builder(header);
    for (const testing::RecordSpec& r : columnRows) builder.AddRecord(r);
    pages[10] = builder.page();
    std::ofstream out(path_, std::ios::binary);
    for (const PageBuffer& p : pages) out.write(reinterpret_cast<const char*>(p.data()), kPageSize);
  }
  ~BuiltFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// One column parameter row in the layout of object 41 (fixed part to offset
// 45, then name and idtval).
testing::RecordSpec ColParRecord(int32_t objectId, int32_t colid, const std::string& name, uint8_t xtype) {
  using namespace testing;
  RecordSpec r;
  r.fixed = Join({I32Bytes(objectId), I16Bytes(0), I32Bytes(colid), U8Bytes(xtype), I32Bytes(xtype), I16Bytes(8),
                  U8Bytes(0), U8Bytes(0), I32Bytes(0), I32Bytes(0), I16Bytes(8), I32Bytes(0), I32Bytes(0),
                  I32Bytes(0)});
  r.columnCount = 16;
  r.variables = {VariableColumn{Utf16Bytes(name)}, VariableColumn{}};
  return r;
}

// Under 2008 the schema objects' own column rows with a column type the
// decoder refuses (sql_variant) do not give their known layout: the table is
// read with the known layout instead, nothing is refused, the scan runs to
// its end and its load says so.
TEST(CatalogScanTest, DisagreeingSystemTableIsReadWithItsKnownLayout) {
  BuiltFile file({ColParRecord(34, 1, "id", 56), ColParRecord(34, 2, "value", 98)});
  testing::CoreRecords r;
  CatalogScanRequest request;
  request.primaryPath = file.path();
  const CatalogScanResult result = CatalogScan(request, r.ScanContext());
  EXPECT_EQ(r.shared.SqlVersion, SqlVersion::k2008);
  EXPECT_EQ(result.status, CatalogScanStatus::kComplete);
  EXPECT_FALSE(r.shared.CatalogMode);
  EXPECT_TRUE(r.host.shown.empty());
  // The tables read before it stay: the two column rows, converted.
  ASSERT_EQ(r.store.ColParCount(), 2);
  EXPECT_EQ(r.store.ColParRows[1].name, "value");
  ASSERT_EQ(r.store.ColumnRows.size(), 2u);
  EXPECT_EQ(r.store.ColumnRows[1].xtype, 98);
  ASSERT_EQ(result.tables.size(), 5u);  // 41, 3, 5, 34, 7
  EXPECT_EQ(result.tables[0].pages, 1);
  EXPECT_FALSE(result.tables[0].knownLayout);
  EXPECT_TRUE(result.tables[3].knownLayout);
  ASSERT_EQ(r.columns.size(), 12u);  // the known layout of 7, read last
  EXPECT_EQ(r.columns[0].name, "auid");
  EXPECT_TRUE(result.treeNames.empty());
}

}  // namespace
}  // namespace kelvaro
