/*
 * Tests the builder of create-table scripts: how each column type code becomes declared type text
 * in file mode and request mode, the shape of the script as file lines or as one request string,
 * how names are bracketed, the marker hand-over in SharedValues, and writing the lines to a file.
 * Column builds the descriptors every test uses, and the table of TypeCase rows drives the type
 * checks. TableScriptFileTest gives each file test its own temporary directory and removes it
 * afterwards.
 */
#include "export/table_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelvaro {
namespace {

// Builds a descriptor from the catalog fields the type text reads. A usertype of 0 falls back to
// xtype, so Column("c", 231, 100) gets xusertype 231 and only CLR-like cases such as 240 need to
// pass one.
ColumnDescriptor Column(std::string name, int32_t xtype, int32_t length = 0,
                        int32_t prec = 0, int32_t scale = 0, int32_t usertype = 0) {
  ColumnDescriptor c;
  c.name = std::move(name);
  c.xtype = xtype;
  c.length = length;
  c.xprec = prec;
  c.xscale = scale;
  c.xusertype = usertype ? usertype : xtype;
  return c;
}

// One expectation per row: file is the text expected in kFile mode, and a null request means
// kRequest must give the same text.
struct TypeCase {
  int32_t xtype, length, prec, scale, usertype;
  const char* file;     // type text in the file
  const char* request;  // type text handed to the data export (null: same)
};

TEST(TableScriptTest, TypeTextOfEveryTypeCode) {
  const TypeCase cases[] = {
      {34, 16, 0, 0, 0, "image", nullptr},
      {35, 16, 0, 0, 0, "text", nullptr},
      {36, 16, 0, 0, 0, "uniqueidentifier", nullptr},
      {40, 3, 10, 0, 0, "date", nullptr},
      {41, 5, 16, 7, 0, "time(7)", nullptr},
      {41, 3, 8, 0, 0, "time(0)", nullptr},
      {42, 8, 27, 3, 0, "datetime2(3)", nullptr},
      {43, 10, 34, 7, 0, "datetimeoffset(7)", nullptr},
      {48, 1, 3, 0, 0, "tinyint", nullptr},
      {52, 2, 5, 0, 0, "smallint", nullptr},
      {56, 4, 10, 0, 0, "int", nullptr},
      {58, 4, 16, 0, 0, "smalldatetime", nullptr},
      {59, 4, 24, 0, 0, "real", nullptr},
      {60, 8, 19, 4, 0, "money", nullptr},
      {61, 8, 23, 3, 0, "datetime", nullptr},
      {62, 8, 53, 0, 0, "float", nullptr},
      {98, 8016, 0, 0, 0, "sql_variant", nullptr},
      {99, 16, 0, 0, 0, "ntext", nullptr},
      {104, 1, 1, 0, 0, "bit", nullptr},
      {106, 9, 18, 2, 0, "decimal(18,2)", nullptr},
      {108, 5, 5, 0, 0, "numeric(5,0)", nullptr},
      {122, 4, 10, 4, 0, "smallmoney", nullptr},
      {127, 8, 19, 0, 0, "bigint", nullptr},
      {165, 100, 0, 0, 0, "varbinary(100)", nullptr},
      {165, -1, 0, 0, 0, "varbinary(max)", nullptr},
      {167, 8000, 0, 0, 0, "varchar(8000)", nullptr},
      {167, -1, 0, 0, 0, "varchar(max)", nullptr},
      {173, 16, 0, 0, 0, "binary(16)", nullptr},
      {175, 10, 0, 0, 0, "char(10)", nullptr},
      {189, 8, 0, 0, 0, "timestamp", "binary(8)"},
      {231, 100, 0, 0, 0, "nvarchar(50)", nullptr},
      {231, 8000, 0, 0, 0, "nvarchar(4000)", nullptr},
      {231, -1, 0, 0, 0, "nvarchar(max)", nullptr},
      {231, 7, 0, 0, 0, "nvarchar(4)", nullptr},  // 3.5 -> 4
      {231, 5, 0, 0, 0, "nvarchar(2)", nullptr},  // 2.5 -> 2
      {239, 20, 0, 0, 0, "nchar(10)", nullptr},
      {239, 7, 0, 0, 0, "nchar(4)", nullptr},
      {239, 5, 0, 0, 0, "nchar(2)", nullptr},
      {240, 892, 0, 0, 128, "hierarchyid", nullptr},
      // Codes with no type of their own: a type that holds their bytes.
      {241, -1, 0, 0, 0, "xml", nullptr},
      {240, -1, 0, 0, 130, "varbinary(max)", nullptr},  // geography
      {240, -1, 0, 0, 129, "varbinary(max)", nullptr},  // geometry
      {240, 100, 0, 0, 257, "varbinary(max)", nullptr},  // a CLR type of the database's own
      {0, 4, 0, 0, 0, "varbinary(max)", nullptr},
      {250, 4, 0, 0, 0, "varbinary(max)", nullptr},
      // Sizes a damaged catalog row may carry: still a declarable type.
      {167, 0, 0, 0, 0, "varchar(max)", nullptr},
      {165, 9000, 0, 0, 0, "varbinary(max)", nullptr},
      {167, -10, 0, 0, 0, "varchar(max)", nullptr},
      {175, -1, 0, 0, 0, "varchar(max)", nullptr},
      {173, 0, 0, 0, 0, "varbinary(max)", nullptr},
      {231, 1, 0, 0, 0, "nvarchar(1)", nullptr},  // 0.5 would give nvarchar(0)
      {239, 1, 0, 0, 0, "nchar(1)", nullptr},
      {239, 8002, 0, 0, 0, "nvarchar(max)", nullptr},
      {239, -1, 0, 0, 0, "nvarchar(max)", nullptr},
      {106, 9, 0, 0, 0, "decimal(38,0)", nullptr},
      {108, 9, 5, 7, 0, "numeric(38,7)", nullptr},
      {106, 9, 40, 2, 0, "decimal(38,2)", nullptr},
      {106, 9, -10, -10, 0, "decimal(38,0)", nullptr},
      {41, 5, 16, 9, 0, "time(7)", nullptr},
      {42, 8, 27, -10, 0, "datetime2(7)", nullptr},
  };
  // Each case is checked three ways: the type text in both modes, and the whole column line in
  // file mode, which is the bracketed name, the type and " null".
  for (const TypeCase& t : cases) {
    ColumnDescriptor c = Column("c", t.xtype, t.length, t.prec, t.scale, t.usertype);
    // The loop alone would not show which row failed. The trace prints the code, the length and
    // the usertype after Column defaulted it.
    SCOPED_TRACE("xtype " + std::to_string(t.xtype) + " length " +
                 std::to_string(t.length) + " usertype " + std::to_string(c.xusertype));
    EXPECT_EQ(ColumnTypeText(c, TableScriptMode::kFile), t.file);
    // Among the cases only timestamp (189) differs here: the request gets binary(8) while the file
    // keeps timestamp.
    EXPECT_EQ(ColumnTypeText(c, TableScriptMode::kRequest), t.request ? t.request : t.file);
    EXPECT_EQ(ColumnScriptText(c, TableScriptMode::kFile),
              std::string("[c] ") + t.file + " null");
  }
}

// The file form opens with "create table [T]( " (trailing blank), ends every column line but the
// last with a comma, and closes with ")" alone. The request form is those same pieces joined with
// nothing between them.
TEST(TableScriptTest, FileAndRequestShapes) {
  const ColumnDescriptors columns = {Column("id", 56, 4), Column("name", 167, 50)};
  EXPECT_EQ(TableScriptLines("T", columns),
            (std::vector<std::string>{"create table [T]( ", "[id] int null,",
                                      "[name] varchar(50) null", ")"}));
  EXPECT_EQ(TableScriptRequest("T", columns),
            "create table [T]( [id] int null,[name] varchar(50) null)");

  // The table name is trimmed of control characters and blanks.
  EXPECT_EQ(TableScriptLines(" \tT\r\n", columns)[0], "create table [T]( ");
  // 18 is the length of "create table [T]( ", so the blanks around the name must be gone.
  EXPECT_EQ(TableScriptRequest("  T ", columns).substr(0, 18), "create table [T]( ");

  // No columns: head and close only.
  EXPECT_EQ(TableScriptLines("T", {}),
            (std::vector<std::string>{"create table [T]( ", ")"}));
  EXPECT_EQ(TableScriptRequest("T", {}), "create table [T]( )");
}

// The name gets the "kpw" suffix only in request mode and only when the trimmed name is exactly
// lowercase "sysobjvalues". 27 characters cover "create table [SysObjValues]", which shows mixed
// case keeps its name.
TEST(TableScriptTest, SysobjvaluesGetsSuffixOnlyInRequestMode) {
  const ColumnDescriptors columns = {Column("valclass", 48, 1), Column("ts", 189, 8)};
  EXPECT_EQ(TableScriptRequest(" sysobjvalues ", columns),
            "create table [sysobjvalueskpw]( [valclass] tinyint null,[ts] binary(8) null)");
  EXPECT_EQ(TableScriptLines("sysobjvalues", columns),
            (std::vector<std::string>{"create table [sysobjvalues]( ",
                                      "[valclass] tinyint null,", "[ts] timestamp null",
                                      ")"}));
  EXPECT_EQ(TableScriptRequest("SysObjValues", columns).substr(0, 27),
            "create table [SysObjValues]");
}

// Bracketing doubles every ']' and leaves '[' alone. A column name holding ") drop table t --"
// therefore stays one identifier inside the script.
TEST(TableScriptTest, ClosingBracketInNamesIsDoubled) {
  EXPECT_EQ(BracketName("a]b"), "[a]]b]");
  EXPECT_EQ(BracketName("]]"), "[]]]]]");
  EXPECT_EQ(BracketName("[x"), "[[x]");
  const ColumnDescriptors columns = {Column("a]b", 56, 4),
                                     Column("x]) drop table t --", 175, 3)};
  EXPECT_EQ(TableScriptLines("t]1", columns),
            (std::vector<std::string>{"create table [t]]1]( ", "[a]]b] int null,",
                                      "[x]]) drop table t --] char(3) null", ")"}));
  EXPECT_EQ(TableScriptRequest("t]1", columns),
            "create table [t]]1]( [a]]b] int null,[x]]) drop table t --] char(3) null)");
}

// TableScriptModeOf picks request mode only when TableScriptText holds the marker. Serving in
// request mode overwrites that text with the request script, so the marker is used up. In file
// mode the call returns false and changes nothing.
TEST(TableScriptTest, RequestMarkerHandOver) {
  const ColumnDescriptors columns = {Column("id", 56, 4), Column("ts", 189, 8)};
  SharedValues values;
  values.TableScriptText = "create table [old]( )";
  EXPECT_EQ(TableScriptModeOf(values), TableScriptMode::kFile);
  EXPECT_FALSE(ServeTableScriptRequest(values, "T", columns));
  EXPECT_EQ(values.TableScriptText, "create table [old]( )");  // file mode leaves it

  values.TableScriptText = std::string(kTableScriptRequestMarker);
  EXPECT_EQ(TableScriptModeOf(values), TableScriptMode::kRequest);
  EXPECT_TRUE(ServeTableScriptRequest(values, "T", columns));
  EXPECT_EQ(values.TableScriptText, "create table [T]( [id] int null,[ts] binary(8) null)");
  // The marker is consumed: a second run is file mode again.
  EXPECT_FALSE(ServeTableScriptRequest(values, "T", columns));
}

// Each test gets a fresh directory. mkdtemp fills in the XXXXXX of the pattern in place, which
// works because pattern.data() is writable.
class TableScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvaro-script-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Binary mode keeps the CR LF pairs byte for byte, so they can be compared exactly.
  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

// Checks four things: an older, longer file is truncated rather than overwritten in part, every
// line including the last ends in CR LF, the UTF-8 bytes of a name pass through unchanged, and no
// ".txt" is added to the chosen path.
TEST_F(TableScriptFileTest, WritesExactlyTheChosenNameWithCrLf) {
  const auto path = dir_ / "t1";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(500, 'x');  // an older, longer file is replaced
  }
  // Length 20 of nvarchar (231) is in bytes, so it is declared as nvarchar(10).
  const ColumnDescriptors columns = {Column("id", 56, 4), Column("n\xC3\xA9", 231, 20)};
  std::string error;
  ASSERT_TRUE(WriteTableScriptFile(path.string(), TableScriptLines("T", columns), &error))
      << error;
  EXPECT_EQ(ReadAll(path),
            "create table [T]( \r\n[id] int null,\r\n[n\xC3\xA9] nvarchar(10) null\r\n)\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "t1.txt"));
}

TEST_F(TableScriptFileTest, ReportsFileThatCannotBeCreated) {
  std::string error;
  // A missing parent directory makes the write fail, and the error text names the path.
  EXPECT_FALSE(WriteTableScriptFile((dir_ / "missing" / "t1").string(), {"x"}, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  // The error argument may be left out.
  EXPECT_FALSE(WriteTableScriptFile(dir_.string(), {"x"}));  // a directory
}

TEST_F(TableScriptFileTest, ReportsWriteFailure) {
  // /dev/full opens but refuses to take data. 100000 bytes are written so that the failure is
  // reached.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  EXPECT_FALSE(WriteTableScriptFile("/dev/full", {std::string(100000, 'x')}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kelvaro
