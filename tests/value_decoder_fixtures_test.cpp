// The value decoder on the rows of a real SQL Server 2000 file: a user table's
// bigint, varchar and datetime columns, described by the file's own catalog,
// read as the published data script wrote them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalog/system_schemas.h"
#include "common/codepage.h"
#include "common/host.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/mount.h"
#include "storage/page_parser.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

class KeepingSink : public RowSink {
 public:
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues& values) override { rows.push_back(values); }
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override { rows.push_back(values); }
  std::vector<RowValues> rows;
};

// A mounted 2000 file whose data pages can be parsed by object id.
class Mounted2000 {
 public:
  explicit Mounted2000(const std::string& path)
      : converter_(CodePages{"UTF-8", "CP1252"}),
        traceDir_(std::filesystem::temp_directory_path() / ("kelvaro-decode-fixture-" + std::to_string(::getpid()))),
        trace_(traceDir_.string(), "I:") {
    BuildEnglishTable(messages_);
    SelectLanguage(messages_, 1);
    MountRequest request;
    request.primaryPath = path;
    VersionChoice choice = VersionChoice::Sql2000;
    NullHost host;
    mounted_ = MountFileSet(request, files_, choice, shared_, messages_, host);
  }
  ~Mounted2000() { std::filesystem::remove_all(traceDir_); }

  bool mounted() const { return mounted_; }

  std::vector<RowValues> Rows(int32_t objectId, const ColumnDescriptors& columns) {
    KeepingSink sink;
    PageParseContext context{files_, columns, shared_, skip_, trace_, converter_, messages_, sink};
    for (size_t n = 0; n < files_.directory.size(); ++n) {
      const PageDirectoryEntry& e = files_.directory[n];
      if (e.pageType == 1 && e.objectId == objectId) ParsePage(context, objectId, int32_t(n));
    }
    return sink.rows;
  }

 private:
  TextConverter converter_;
  std::filesystem::path traceDir_;
  TraceLog trace_;
  MessageTables messages_;
  FileSet files_;
  SharedValues shared_;
  PageSkipOptions skip_;
  bool mounted_ = false;
};

size_t IndexOf(const ColumnDescriptors& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// The descriptors of object `id` from the file's column rows (object 3).
ColumnDescriptors ColumnsOf(Mounted2000& db, int32_t id) {
  ColumnDescriptors schema;
  EXPECT_TRUE(BuiltInSchemaDescriptors("SQL2000", 3, schema));
  ColumnDescriptors out;
  for (const RowValues& row : db.Rows(3, schema)) {
    auto number = [&](std::string_view name) { return ParseCatalogInt(row[IndexOf(schema, name)]); };
    if (number("id") != id || number("colstat") == 4) continue;
    ColumnDescriptor d;
    d.name = row[IndexOf(schema, "name")];
    d.id = id;
    d.xtype = number("xtype");
    d.xusertype = number("xusertype");
    d.length = number("length");
    d.xprec = number("xprec");
    d.xscale = number("xscale");
    d.colid = number("colid");
    d.xoffset = number("xoffset");
    d.bitpos = number("bitpos");
    d.colorder = number("colorder");
    out.push_back(d);
  }
  return out;
}

TEST(ValueDecoderFixtures, RecordingRowsOfCatalog2000ReadAsTheirScript) {
  KELVARO_REQUIRE_FIXTURE(path, "catalog-2000/catalog_Data.MDF");
  Mounted2000 db(path);
  ASSERT_TRUE(db.mounted());

  const ColumnDescriptors objectColumns = ColumnsOf(db, 1);
  int32_t recordingId = 0;
  for (const RowValues& row : db.Rows(1, objectColumns)) {
    if (row[IndexOf(objectColumns, "name")] == "Recording" &&
        TrimControl(row[IndexOf(objectColumns, "xtype")]) == "U") {
      recordingId = ParseCatalogInt(row[IndexOf(objectColumns, "id")]);
    }
  }
  ASSERT_GT(recordingId, 0);

  const ColumnDescriptors columns = ColumnsOf(db, recordingId);
  ASSERT_EQ(columns.size(), 5u);
  const std::vector<RowValues> rows = db.Rows(recordingId, columns);

  // dbo.Recording.data.sql: (4, 'The Rising', '2002-07-30 00:00:00', 4, 4),
  // (100001, 'Example Recording Title', '2003-08-06 00:00:00', 100001, 100001).
  struct Expected {
    const char* id;
    const char* title;
    const char* releasedate;
  };
  const Expected expected[] = {
      {"4", "The Rising", "2002-07-30 00:00:00.000"},
      {"100001", "Example Recording Title", "2003-08-06 00:00:00.000"},
  };
  for (const Expected& e : expected) {
    bool found = false;
    for (const RowValues& row : rows) {
      if (row[IndexOf(columns, "id")] != e.id) continue;
      found = true;
      EXPECT_EQ(row[IndexOf(columns, "title")], e.title);
      EXPECT_EQ(row[IndexOf(columns, "releasedate")], e.releasedate);
      EXPECT_EQ(row[IndexOf(columns, "labelid")], e.id);
      EXPECT_EQ(row[IndexOf(columns, "artistid")], e.id);
    }
    EXPECT_TRUE(found) << "no Recording row " << e.id << " among " << rows.size();
  }
}

}  // namespace
}  // namespace kelvaro
