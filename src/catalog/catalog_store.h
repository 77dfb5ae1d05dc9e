#pragma once
// CatalogStore: the recovered rows of the SQL Server system tables.
//
// The page parser hands every decoded row of a catalog system table to
// StoreCatalogRow, which converts its texts into one typed record and appends
// it to the array of that table and on-disk layout. The store reads no pages;
// the catalog scan chooses the pages and the column descriptors, and empties
// each array (ClearCatalogTable) before it loads that table.
//
// Every array is a growable vector; its size is the number of entries in use
// (the "counter" of the table, e.g. ColParCount == ColParRows.size()). A scan
// empties the array and refills it from index 0, so no entry of an earlier
// file survives a new load.
//
// Field conversion, for every stored field:
//   int32 fields   ParseCatalogInt   ("<NULL>", "" or unparsable -> -10)
//   int64 fields   ParseCatalogInt64 (the same rule, 64 bits)
//   text fields    the text itself, cut to its first 255 characters
// -10 is the catalog's marker for a missing value; lookups compare stored
// values as they are.
//
// Two arrays are the catalog the rest of the program reads: ColumnRows (one
// ColumnDescriptor per column of every object) and ObjectRows (one record per
// object). Under 2000 both are filled here from objects 3 and 1; under
// 2005/2008 the catalog scan derives them from the raw arrays.
//
// Which object ids are stored, and into which array, is the version's
// system-table list (record/system_tables.h, SystemTableRows):
//   2000  3 -> ColumnRows, 1 -> ObjectRows (by column name),
//         2 -> IndexRows2000 (by column name)
//   2005  41 -> ColParRows, 13 -> HobtColumnRows, 5 -> RowsetRows2005,
//         4 -> RowsetColumnRows, 7 -> AllocUnitRows2005,
//         34 -> SchObjRows (by column name)
//   2008  41 -> ColParRows, 3 -> RsColRows, 5 -> RowsetRows2008,
//         7 -> AllocUnitRows2008, 34 -> SchObjRows (by column name)
// Positional arrays take field p from the p-th text of the row; a row shorter
// than an array's highest position reads "<NULL>" (so -10) for what is
// missing. By-name arrays match each column's trimmed descriptor name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"
#include "common/shared_values.h"
#include "record/row_sink.h"

namespace kelvaro {

// Texts kept in catalog records are cut to this many characters.
inline constexpr std::size_t kCatalogTextLimit = 255;

// One object (object 1 under 2000, filled by column name; under
// 2005/2008 the scan copies name, id, xtype and crdate from
// SchObjRows). Readers use name, id and xtype; the rest is carried.
struct ObjectRow {
  std::string name;
  int32_t id = 0;
  std::string xtype;  // object type text as stored, e.g. "U " or "S "
  int32_t uid = 0;
  int32_t info = 0;
  int32_t status = 0;
  int32_t base_schema_ver = 0;
  int32_t replinfo = 0;
  int32_t parent_obj = 0;
  std::string crdate;
  int32_t ftcatid = 0;
};

// Column parameter row (object 41, 2005 and 2008), positions 0-15.
struct ColParRow {
  int32_t id = 0;  // object id
  int32_t number = 0;
  int32_t colid = 0;
  std::string name;
  int32_t xtype = 0;
  int32_t utype = 0;
  int32_t length = 0;
  int32_t prec = 0;
  int32_t scale = 0;
  int32_t collationid = 0;
  int32_t status = 0;
  int32_t maxinrow = 0;
  int32_t xmlns = 0;
  int32_t dflt = 0;
  int32_t chk = 0;
  std::string idtval;
};

// Hobt column row (object 13, 2005), positions 0-14.
struct HobtColumnRow {
  int64_t hobtid = 0;
  int32_t hobtcolumnid = 0;
  int32_t status = 0;
  int32_t ordkey = 0;
  int32_t xtype = 0;
  int32_t length = 0;
  int32_t prec = 0;
  int32_t scale = 0;
  int32_t collationid = 0;
  int32_t offsetleaf = 0;
  int32_t offsetint = 0;
  int32_t bitposleaf = 0;
  int32_t bitposint = 0;
  int32_t nullbitleaf = 0;
  int32_t nullbitint = 0;
};

// Rowset row (object 5, 2005), positions 0-7. idmajor is the object id,
// idminor the index id.
struct RowsetRow2005 {
  int64_t rowsetid = 0;
  int32_t ownertype = 0;
  int32_t idmajor = 0;
  int32_t idminor = 0;
  int32_t numpart = 0;
  int32_t status = 0;
  int32_t fgidfs = 0;
  int64_t rcrows = 0;
};

// Rowset row (object 5, 2008): positions 0-7 as under 2005, then
// 8-12 int32, 13-14 text, 15 int32. Positions 8-15 are carried, never read;
// their kinds are the record's, not those of the columns at these positions.
struct RowsetRow2008 {
  int64_t rowsetid = 0;
  int32_t ownertype = 0;
  int32_t idmajor = 0;
  int32_t idminor = 0;
  int32_t numpart = 0;
  int32_t status = 0;
  int32_t fgidfs = 0;
  int64_t rcrows = 0;
  int32_t cmprlevel = 0;   // position 8
  int32_t fillfact = 0;    // position 9
  int32_t maxnullbit = 0;  // position 10
  int32_t maxleaf = 0;     // position 11
  int32_t maxint = 0;      // position 12
  std::string minleaf;     // position 13
  std::string minint;      // position 14
  int32_t rsguid = 0;      // position 15
};

// Rowset column row (object 4, 2005), positions 0-5.
struct RowsetColumnRow {
  int64_t rowsetid = 0;
  int32_t rowsetcolid = 0;
  int32_t hobtcolid = 0;
  int32_t status = 0;
  int64_t rcmodified = 0;
  int32_t maxinrowlen = 0;
};

// Rowset column row (object 3, 2008), positions 0-13.
struct RsColRow {
  int64_t rsid = 0;
  int32_t rscolid = 0;
  int32_t hbcolid = 0;
  int64_t rcmodified = 0;
  int32_t ti = 0;
  int32_t cid = 0;
  int32_t ordkey = 0;
  int32_t maxinrowlen = 0;
  int32_t status = 0;
  int32_t offset = 0;
  int32_t nullbit = 0;
  int32_t bitpos = 0;
  std::string colguid;
  int32_t dbfragid = 0;
};

// Allocation-unit row (object 7): positions 0-10 under 2005, 0-11
// under 2008 (dbfragid). Readers use auid, type and ownerid only. The
// descriptors of object 7 come from the database's own column rows, so a
// row may be shorter than 11/12 values; missing positions read -10 / "<NULL>".
struct AllocUnitRow {
  int64_t auid = 0;     // 0 allocation-unit id
  int32_t type = 0;     // 1 unit type (1 in-row data, 2 large objects, 3 row overflow)
  int64_t ownerid = 0;  // 2 owner rowset id
  int32_t status = 0;   // 3
  int32_t fgid = 0;     // 4
  std::string pgfirst;     // 5
  std::string pgroot;      // 6
  std::string pgfirstiam;  // 7
  int64_t pcused = 0;      // 8
  int64_t pcdata = 0;      // 9
  int64_t pcreserved = 0;  // 10
  int32_t dbfragid = 0;    // 11, 2008 only (0 under 2005)
};

// Schema object row (object 34, 2005 and 2008), filled by column
// name. Readers use id, name, type and created.
struct SchObjRow {
  int32_t id = 0;
  std::string name;
  int32_t nsid = 0;
  int32_t nsclass = 0;
  int32_t status = 0;
  std::string type;  // object type text as stored, e.g. "U "
  int32_t pid = 0;
  int32_t pclass = 0;
  int32_t intprop = 0;
  std::string created;
  std::string modified;
};

// One index of a table (object 2 under 2000, filled by column name): index
// id 0 is the heap, 1 the clustered index; rowcnt is the row count SQL
// Server 2000 keeps for them (it can lag behind the table).
struct IndexRow2000 {
  int32_t id = 0;  // the table's object id
  int32_t status = 0;
  std::string first;  // "0x" + 6 bytes: the first page
  int32_t indid = 0;
  std::string root;
  int32_t keycnt = 0;
  int32_t groupid = 0;
  int32_t dpages = 0;
  int64_t rowcnt = 0;
  std::string FirstIAM;
  std::string keys;
  std::string name;
};

// The catalog store: one array per system table and layout, plus the
// partition list of the object last asked for. One instance lives in the
// program state for the whole run (a second one may hold the catalog of an
// earlier copy of a database); it is passed by reference.
struct CatalogStore {
  ColumnDescriptors ColumnRows;          // counter ColumnRowCount
  std::vector<ObjectRow> ObjectRows;     // its length
  std::vector<ColParRow> ColParRows;     // ColParCount
  std::vector<HobtColumnRow> HobtColumnRows;        // HobtColumnCount
  std::vector<RowsetRow2005> RowsetRows2005;        // RowsetCount2005
  std::vector<RowsetColumnRow> RowsetColumnRows;    // RowsetColumnCount
  std::vector<AllocUnitRow> AllocUnitRows2005;      // AllocUnitCount2005
  std::vector<RsColRow> RsColRows;                  // RsColCount
  std::vector<RowsetRow2008> RowsetRows2008;        // RowsetCount2008
  std::vector<AllocUnitRow> AllocUnitRows2008;      // AllocUnitCount2008
  std::vector<SchObjRow> SchObjRows;                // SchObjCount
  std::vector<IndexRow2000> IndexRows2000;
  // Rowset ids of the object last asked for by ListObjectRowsets, in the
  // order the data commands number the partitions. Callers empty it first.
  std::vector<int64_t> PartitionList;

  // The counters of the tables: the number of entries in use.
  int32_t ColumnRowCount() const { return Count(ColumnRows); }
  int32_t ColParCount() const { return Count(ColParRows); }
  int32_t HobtColumnCount() const { return Count(HobtColumnRows); }
  int32_t RowsetCount2005() const { return Count(RowsetRows2005); }
  int32_t RowsetColumnCount() const { return Count(RowsetColumnRows); }
  int32_t AllocUnitCount2005() const { return Count(AllocUnitRows2005); }
  int32_t RsColCount() const { return Count(RsColRows); }
  int32_t RowsetCount2008() const { return Count(RowsetRows2008); }
  int32_t AllocUnitCount2008() const { return Count(AllocUnitRows2008); }
  int32_t SchObjCount() const { return Count(SchObjRows); }

 private:
  template <typename Array>
  static int32_t Count(const Array& rows) {
    return static_cast<int32_t>(rows.size());
  }
};

// Stores one decoded system-table row. `values` holds one text per entry of
// `columns` (the descriptors the parser used), "<NULL>" for a NULL. Returns
// true when the row was stored, false when `objectId` is no system table of
// `sqlVersion` (nothing is stored then). Never throws on bad texts.
bool StoreCatalogRow(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                     const ColumnDescriptors& columns, const RowValues& values);

// The key columns of a catalog row: the values without which the row cannot
// be placed (2000 column rows: id, colid; object rows: name, id, xtype;
// column parameter rows: id, colid; hobt column rows: hobtid, hobtcolumnid;
// rowset rows: rowsetid, idmajor, idminor; rowset column rows: rowsetid or
// rsid, rowsetcolid or rscolid; allocation units: auid, type, ownerid;
// schema objects: id, name, type). Returns the name of the first key column
// that `columns` lack, or whose value is "<NULL>", empty or (a number
// column) no number; the empty text when every key is there, and for an
// object that is no system table of the version.
std::string_view MissingCatalogKey(SqlVersion sqlVersion, int32_t objectId, const ColumnDescriptors& columns,
                                   const RowValues& values);

// StoreCatalogRow for rows read from pages: a row with a missing key
// (MissingCatalogKey) is not stored and CatalogRowRefused is thrown, naming
// the key, so that the page parser reports the record.
bool StoreCheckedCatalogRow(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                            const ColumnDescriptors& columns, const RowValues& values);

// Empties the array that StoreCatalogRow fills for `objectId` under
// `sqlVersion` (sets its counter to 0); does nothing for other ids. The
// catalog scan calls it before it loads each system table.
void ClearCatalogTable(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId);

// Entries in the array that StoreCatalogRow fills for `objectId` under
// `sqlVersion`; 0 for other ids.
int32_t CatalogTableSize(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId);

// Receiver of the page parser for the catalog scan: catalog rows go into the
// store (StoreCheckedCatalogRow: a row without its key is refused) under the layout that `shared.SqlVersion` names at the time of each
// call; every other row goes on to `gridRows` (dropped, and counted, when it
// is null). The referenced objects must outlive the sink.
class CatalogStoreSink : public RowSink {
 public:
  CatalogStoreSink(CatalogStore& store, const SharedValues& shared, RowSink* gridRows = nullptr)
      : store_(store), shared_(shared), gridRows_(gridRows) {}
  CatalogStoreSink(CatalogStore&, SharedValues&&, RowSink* = nullptr) = delete;

  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns, const RowValues& values) override;
  void AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) override;

  // Rows handed to StoreCatalogRow that belong to no system table of the
  // layout, and grid rows that had no receiver.
  int64_t IgnoredCatalogRows() const { return ignoredCatalogRows_; }
  int64_t DroppedGridRows() const { return droppedGridRows_; }

 private:
  CatalogStore& store_;
  const SharedValues& shared_;
  RowSink* gridRows_;
  int64_t ignoredCatalogRows_ = 0;
  int64_t droppedGridRows_ = 0;
};

}  // namespace kelvaro
