/*
 * Converts the rows that page runs deliver for system tables into records of the CatalogStore
 * arrays, choosing the array from the version's system table list entry for the object id. Most
 * tables are read by position, with missing positions reading "<NULL>". Object, schema-object and
 * 2000 index rows are instead matched to fields by column name through the NamedField tables. The
 * checked path first refuses rows whose key columns are absent or unusable, and CatalogStoreSink
 * uses that path for catalog rows while forwarding other rows to an optional grid sink.
 * ClearCatalogTable and CatalogTableSize let the scan empty and count the array of one table.
 */
#include "catalog/catalog_store.h"

#include <array>
#include <optional>
#include <span>

#include "common/number_forms.h"
#include "record/system_tables.h"

namespace kelvaro {
namespace {

// Rows shorter than a record's positions read this text, and MissingCatalogKey treats it as an
// absent key value.
constexpr std::string_view kNullText = "<NULL>";

// Reads the texts of one positional row; a position past the end of the row
// reads "<NULL>".
class RowReader {
 public:
  explicit RowReader(const RowValues& values) : values_(values) {}

  // A short row never throws here: any position at or beyond its size yields "<NULL>".
  std::string_view At(std::size_t p) const {
    return p < values_.size() ? std::string_view(values_[p]) : kNullText;
  }
  // Numeric conversions go through the catalog parsers on the text returned by At, so a missing
  // position is parsed from "<NULL>".
  int32_t Int(std::size_t p) const { return ParseCatalogInt(At(p)); }
  int64_t Int64(std::size_t p) const { return ParseCatalogInt64(At(p)); }
  std::string Text(std::size_t p) const { return CatalogText(At(p)); }

  // Every stored catalog text is cut to at most kCatalogTextLimit characters, whether it is read
  // by position or by name.
  static std::string CatalogText(std::string_view text) {
    return std::string(text.substr(0, kCatalogTextLimit));
  }

 private:
  const RowValues& values_;
};

// Positions 0 to 20 follow the column order in which the run delivers the values; moving a field
// would shift every later position.
void StoreColumnRow(CatalogStore& store, const RowReader& r) {
  ColumnDescriptor& d = store.ColumnRows.emplace_back();
  d.name = r.Text(0);
  d.id = r.Int(1);
  d.xtype = r.Int(2);
  d.typestat = r.Int(3);
  d.xusertype = r.Int(4);
  d.length = r.Int(5);
  d.xprec = r.Int(6);
  d.xscale = r.Int(7);
  d.colid = r.Int(8);
  d.xoffset = r.Int(9);
  d.bitpos = r.Int(10);
  d.reserved = r.Int(11);
  d.colstat = r.Int(12);
  d.cdefault = r.Int(13);
  d.domain = r.Int(14);
  d.number = r.Int(15);
  d.colorder = r.Int(16);
  d.autoval = r.Text(17);
  d.offset = r.Int(18);
  d.collationid = r.Int(19);
  d.language = r.Int(20);  // the row's own language column
}

void StoreColParRow(CatalogStore& store, const RowReader& r) {
  ColParRow& c = store.ColParRows.emplace_back();
  c.id = r.Int(0);
  c.number = r.Int(1);
  c.colid = r.Int(2);
  c.name = r.Text(3);
  c.xtype = r.Int(4);
  c.utype = r.Int(5);
  c.length = r.Int(6);
  c.prec = r.Int(7);
  c.scale = r.Int(8);
  c.collationid = r.Int(9);
  c.status = r.Int(10);
  c.maxinrow = r.Int(11);
  c.xmlns = r.Int(12);
  c.dflt = r.Int(13);
  c.chk = r.Int(14);
  c.idtval = r.Text(15);
}

void StoreHobtColumnRow(CatalogStore& store, const RowReader& r) {
  HobtColumnRow& h = store.HobtColumnRows.emplace_back();
  h.hobtid = r.Int64(0);
  h.hobtcolumnid = r.Int(1);
  h.status = r.Int(2);
  h.ordkey = r.Int(3);
  h.xtype = r.Int(4);
  h.length = r.Int(5);
  h.prec = r.Int(6);
  h.scale = r.Int(7);
  h.collationid = r.Int(8);
  h.offsetleaf = r.Int(9);
  h.offsetint = r.Int(10);
  h.bitposleaf = r.Int(11);
  h.bitposint = r.Int(12);
  h.nullbitleaf = r.Int(13);
  h.nullbitint = r.Int(14);
}

// The 2005 and 2008 rowset rows share their first eight positions, and this template fills both.
template <typename Row>
void FillRowsetHead(Row& s, const RowReader& r) {
  s.rowsetid = r.Int64(0);
  s.ownertype = r.Int(1);
  s.idmajor = r.Int(2);
  s.idminor = r.Int(3);
  s.numpart = r.Int(4);
  s.status = r.Int(5);
  s.fgidfs = r.Int(6);
  s.rcrows = r.Int64(7);
}

void StoreRowsetRow2005(CatalogStore& store, const RowReader& r) {
  FillRowsetHead(store.RowsetRows2005.emplace_back(), r);
}

// The 2008 rowset layout continues at position 8, after the shared head.
void StoreRowsetRow2008(CatalogStore& store, const RowReader& r) {
  RowsetRow2008& s = store.RowsetRows2008.emplace_back();
  FillRowsetHead(s, r);
  s.cmprlevel = r.Int(8);
  s.fillfact = r.Int(9);
  s.maxnullbit = r.Int(10);
  s.maxleaf = r.Int(11);
  s.maxint = r.Int(12);
  s.minleaf = r.Text(13);
  s.minint = r.Text(14);
  s.rsguid = r.Int(15);
}

void StoreRowsetColumnRow(CatalogStore& store, const RowReader& r) {
  RowsetColumnRow& c = store.RowsetColumnRows.emplace_back();
  c.rowsetid = r.Int64(0);
  c.rowsetcolid = r.Int(1);
  c.hobtcolid = r.Int(2);
  c.status = r.Int(3);
  c.rcmodified = r.Int64(4);
  c.maxinrowlen = r.Int(5);
}

void StoreRsColRow(CatalogStore& store, const RowReader& r) {
  RsColRow& c = store.RsColRows.emplace_back();
  c.rsid = r.Int64(0);
  c.rscolid = r.Int(1);
  c.hbcolid = r.Int(2);
  c.rcmodified = r.Int64(3);
  c.ti = r.Int(4);
  c.cid = r.Int(5);
  c.ordkey = r.Int(6);
  c.maxinrowlen = r.Int(7);
  c.status = r.Int(8);
  c.offset = r.Int(9);
  c.nullbit = r.Int(10);
  c.bitpos = r.Int(11);
  c.colguid = r.Text(12);
  c.dbfragid = r.Int(13);
}

// Only the 2008 allocation units carry dbfragid at position 11. With withFragment false the field
// keeps its default.
void StoreAllocUnitRow(std::vector<AllocUnitRow>& rows, const RowReader& r, bool withFragment) {
  AllocUnitRow& a = rows.emplace_back();
  a.auid = r.Int64(0);
  a.type = r.Int(1);
  a.ownerid = r.Int64(2);
  a.status = r.Int(3);
  a.fgid = r.Int(4);
  a.pgfirst = r.Text(5);
  a.pgroot = r.Text(6);
  a.pgfirstiam = r.Text(7);
  a.pcused = r.Int64(8);
  a.pcdata = r.Int64(9);
  a.pcreserved = r.Int64(10);
  if (withFragment) a.dbfragid = r.Int(11);
}

// A field of a by-name record: the column name it takes, and where the
// converted value goes (exactly one of the two members is set).
template <typename Row>
struct NamedField {
  // The column name is compared with the trimmed descriptor name; exactly one of the three member
  // pointers below is set.
  std::string_view column;
  std::string Row::*text = nullptr;
  int32_t Row::*number = nullptr;
  int64_t Row::*wide = nullptr;
};

// Each helper fills the member pointers in declaration order (text, number, wide), leaving the
// others null.
template <typename Row>
constexpr NamedField<Row> TextField(std::string_view column, std::string Row::*field) {
  return {column, field, nullptr};
}
template <typename Row>
constexpr NamedField<Row> IntField(std::string_view column, int32_t Row::*field) {
  return {column, nullptr, field};
}
template <typename Row>
constexpr NamedField<Row> Int64Field(std::string_view column, int64_t Row::*field) {
  return {column, nullptr, nullptr, field};
}

// Columns of the object table not named here are read but not stored.
const std::array<NamedField<ObjectRow>, 11> kObjectFields = {{
    TextField("name", &ObjectRow::name),
    IntField("id", &ObjectRow::id),
    TextField("xtype", &ObjectRow::xtype),
    IntField("uid", &ObjectRow::uid),
    IntField("info", &ObjectRow::info),
    IntField("status", &ObjectRow::status),
    IntField("base_schema_ver", &ObjectRow::base_schema_ver),
    IntField("replinfo", &ObjectRow::replinfo),
    IntField("parent_obj", &ObjectRow::parent_obj),
    TextField("crdate", &ObjectRow::crdate),
    IntField("ftcatid", &ObjectRow::ftcatid),
}};

const std::array<NamedField<SchObjRow>, 11> kSchObjFields = {{
    IntField("id", &SchObjRow::id),
    TextField("name", &SchObjRow::name),
    IntField("nsid", &SchObjRow::nsid),
    IntField("nsclass", &SchObjRow::nsclass),
    IntField("status", &SchObjRow::status),
    TextField("type", &SchObjRow::type),
    IntField("pid", &SchObjRow::pid),
    IntField("pclass", &SchObjRow::pclass),
    IntField("intprop", &SchObjRow::intprop),
    TextField("created", &SchObjRow::created),
    TextField("modified", &SchObjRow::modified),
}};

// Names match exactly, so "FirstIAM" must keep its capitals to be found.
const std::array<NamedField<IndexRow2000>, 12> kIndexFields = {{
    IntField("id", &IndexRow2000::id),
    IntField("status", &IndexRow2000::status),
    TextField("first", &IndexRow2000::first),
    IntField("indid", &IndexRow2000::indid),
    TextField("root", &IndexRow2000::root),
    IntField("keycnt", &IndexRow2000::keycnt),
    IntField("groupid", &IndexRow2000::groupid),
    IntField("dpages", &IndexRow2000::dpages),
    Int64Field("rowcnt", &IndexRow2000::rowcnt),
    TextField("FirstIAM", &IndexRow2000::FirstIAM),
    TextField("keys", &IndexRow2000::keys),
    TextField("name", &IndexRow2000::name),
}};

// Appends one default (zero, empty) record and fills it by column name: the
// value at position p goes to the field whose name equals descriptor p's
// name trimmed of characters 0 to 32 (case matters). Columns with other
// names, and values without a descriptor, are ignored.
template <typename Row, std::size_t N>
void StoreByName(std::vector<Row>& rows, const std::array<NamedField<Row>, N>& fields,
                 const ColumnDescriptors& columns, const RowValues& values) {
  // The record is appended even when no column name matches, so every delivered row gives one
  // entry.
  Row& row = rows.emplace_back();
  // Only positions that have both a value and a descriptor are looked at.
  const std::size_t n = values.size() < columns.size() ? values.size() : columns.size();
  for (std::size_t p = 0; p < n; ++p) {
    const std::string_view column = TrimControl(columns[p].name);
    for (const NamedField<Row>& f : fields) {
      if (f.column != column) continue;
      if (f.text != nullptr) {
        row.*(f.text) = RowReader::CatalogText(values[p]);
      } else if (f.wide != nullptr) {
        row.*(f.wide) = ParseCatalogInt64(values[p]);
      } else {
        row.*(f.number) = ParseCatalogInt(values[p]);
      }
      // The first field with a matching name takes the value, and later duplicates in the table
      // are not tried.
      break;
    }
  }
}

}  // namespace

// Returns false only when the object is not a system table of the version. No key checks are made
// here, so missing values are parsed from "<NULL>".
bool StoreCatalogRow(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                     const ColumnDescriptors& columns, const RowValues& values) {
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  if (table == nullptr) return false;
  const RowReader row(values);
  switch (table->rows) {
    case SystemTableRows::kColumnRows: StoreColumnRow(store, row); break;
    case SystemTableRows::kObjectRows: StoreByName(store.ObjectRows, kObjectFields, columns, values); break;
    case SystemTableRows::kColParRows: StoreColParRow(store, row); break;
    case SystemTableRows::kHobtColumnRows: StoreHobtColumnRow(store, row); break;
    case SystemTableRows::kRowsetRows2005: StoreRowsetRow2005(store, row); break;
    case SystemTableRows::kRowsetColumnRows: StoreRowsetColumnRow(store, row); break;
    case SystemTableRows::kAllocUnitRows2005: StoreAllocUnitRow(store.AllocUnitRows2005, row, false); break;
    case SystemTableRows::kRsColRows: StoreRsColRow(store, row); break;
    case SystemTableRows::kRowsetRows2008: StoreRowsetRow2008(store, row); break;
    case SystemTableRows::kAllocUnitRows2008: StoreAllocUnitRow(store.AllocUnitRows2008, row, true); break;
    case SystemTableRows::kSchObjRows: StoreByName(store.SchObjRows, kSchObjFields, columns, values); break;
    case SystemTableRows::kIndexRows2000: StoreByName(store.IndexRows2000, kIndexFields, columns, values); break;
  }
  return true;
}

namespace {

// One key column a catalog row must carry. When number is true, the value must also parse as a
// whole number.
struct CatalogKey {
  std::string_view column;
  bool number;
};

// Column rows and column-parameter rows share the keys id and colid. Keys are matched by
// descriptor name even for tables stored by position.
std::span<const CatalogKey> KeysOf(SystemTableRows rows) {
  static constexpr CatalogKey kColumnKeys[] = {{"id", true}, {"colid", true}};
  static constexpr CatalogKey kObjectKeys[] = {{"name", false}, {"id", true}, {"xtype", false}};
  static constexpr CatalogKey kHobtColumnKeys[] = {{"hobtid", true}, {"hobtcolumnid", true}};
  static constexpr CatalogKey kRowsetKeys[] = {{"rowsetid", true}, {"idmajor", true}, {"idminor", true}};
  static constexpr CatalogKey kRowsetColumnKeys[] = {{"rowsetid", true}, {"rowsetcolid", true}};
  static constexpr CatalogKey kRsColKeys[] = {{"rsid", true}, {"rscolid", true}};
  static constexpr CatalogKey kAllocUnitKeys[] = {{"auid", true}, {"type", true}, {"ownerid", true}};
  static constexpr CatalogKey kSchObjKeys[] = {{"id", true}, {"name", false}, {"type", false}};
  static constexpr CatalogKey kIndexKeys[] = {{"id", true}, {"indid", true}};
  switch (rows) {
    case SystemTableRows::kColumnRows:
    case SystemTableRows::kColParRows: return kColumnKeys;
    case SystemTableRows::kObjectRows: return kObjectKeys;
    case SystemTableRows::kHobtColumnRows: return kHobtColumnKeys;
    case SystemTableRows::kRowsetRows2005:
    case SystemTableRows::kRowsetRows2008: return kRowsetKeys;
    case SystemTableRows::kRowsetColumnRows: return kRowsetColumnKeys;
    case SystemTableRows::kRsColRows: return kRsColKeys;
    case SystemTableRows::kAllocUnitRows2005:
    case SystemTableRows::kAllocUnitRows2008: return kAllocUnitKeys;
    case SystemTableRows::kSchObjRows: return kSchObjKeys;
    case SystemTableRows::kIndexRows2000: return kIndexKeys;
  }
  // A value outside the enumerators handled above has no keys, so every row of it passes.
  return {};
}

// True when `text` is a whole number ParseCatalogInt64 takes as it is
// written (its -10 stands for "no number").
bool IsCatalogNumber(std::string_view text) {
  // Because the parser returns -10 for text it cannot read, a result of -10 counts as a number
  // only when the text itself is "-10".
  return ParseCatalogInt64(text) != -10 || TrimControl(text) == "-10";
}

}  // namespace

// Returns the name of the first key, in KeysOf order, that is absent, empty, "<NULL>" or, for a
// numeric key, not a number. The view points into static arrays, so it outlives the call. It is
// empty when every key is usable or the object is no system table of the version.
std::string_view MissingCatalogKey(SqlVersion sqlVersion, int32_t objectId, const ColumnDescriptors& columns,
                                   const RowValues& values) {
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  if (table == nullptr) return {};
  for (const CatalogKey& key : KeysOf(table->rows)) {
    std::optional<std::string_view> value;
    const std::size_t n = values.size() < columns.size() ? values.size() : columns.size();
    for (std::size_t p = 0; p < n; ++p) {
      // Only the first descriptor with the key's name is checked.
      if (TrimControl(columns[p].name) == key.column) {
        value = values[p];
        break;
      }
    }
    // For example, a column row whose colid value is empty makes this return "colid".
    if (!value.has_value() || value->empty() || *value == kNullText) return key.column;
    if (key.number && !IsCatalogNumber(*value)) return key.column;
  }
  return {};
}

bool StoreCheckedCatalogRow(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId,
                            const ColumnDescriptors& columns, const RowValues& values) {
  // A refused row throws CatalogRowRefused naming the object and the key, for instance "catalog
  // row of object 3 without its colid". The store is left unchanged.
  const std::string_view key = MissingCatalogKey(sqlVersion, objectId, columns, values);
  if (!key.empty()) {
    throw CatalogRowRefused("catalog row of object " + std::to_string(objectId) + " without its " +
                            std::string(key));
  }
  return StoreCatalogRow(store, sqlVersion, objectId, columns, values);
}

// An object id outside the version's list clears nothing.
void ClearCatalogTable(CatalogStore& store, SqlVersion sqlVersion, int32_t objectId) {
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  if (table == nullptr) return;
  switch (table->rows) {
    case SystemTableRows::kColumnRows: store.ColumnRows.clear(); return;
    case SystemTableRows::kObjectRows: store.ObjectRows.clear(); return;
    case SystemTableRows::kColParRows: store.ColParRows.clear(); return;
    case SystemTableRows::kHobtColumnRows: store.HobtColumnRows.clear(); return;
    case SystemTableRows::kRowsetRows2005: store.RowsetRows2005.clear(); return;
    case SystemTableRows::kRowsetColumnRows: store.RowsetColumnRows.clear(); return;
    case SystemTableRows::kAllocUnitRows2005: store.AllocUnitRows2005.clear(); return;
    case SystemTableRows::kRsColRows: store.RsColRows.clear(); return;
    case SystemTableRows::kRowsetRows2008: store.RowsetRows2008.clear(); return;
    case SystemTableRows::kAllocUnitRows2008: store.AllocUnitRows2008.clear(); return;
    case SystemTableRows::kSchObjRows: store.SchObjRows.clear(); return;
    case SystemTableRows::kIndexRows2000: store.IndexRows2000.clear(); return;
  }
}

// The count is taken from the one array that StoreCatalogRow fills for this table, or is 0 when
// the object is no system table of the version.
int32_t CatalogTableSize(const CatalogStore& store, SqlVersion sqlVersion, int32_t objectId) {
  const SystemTable* table = FindSystemTable(sqlVersion, objectId);
  if (table == nullptr) return 0;
  switch (table->rows) {
    case SystemTableRows::kColumnRows: return store.ColumnRowCount();
    case SystemTableRows::kObjectRows: return static_cast<int32_t>(store.ObjectRows.size());
    case SystemTableRows::kColParRows: return store.ColParCount();
    case SystemTableRows::kHobtColumnRows: return store.HobtColumnCount();
    case SystemTableRows::kRowsetRows2005: return store.RowsetCount2005();
    case SystemTableRows::kRowsetColumnRows: return store.RowsetColumnCount();
    case SystemTableRows::kAllocUnitRows2005: return store.AllocUnitCount2005();
    case SystemTableRows::kRsColRows: return store.RsColCount();
    case SystemTableRows::kRowsetRows2008: return store.RowsetCount2008();
    case SystemTableRows::kAllocUnitRows2008: return store.AllocUnitCount2008();
    case SystemTableRows::kSchObjRows: return store.SchObjCount();
    case SystemTableRows::kIndexRows2000: return static_cast<int32_t>(store.IndexRows2000.size());
  }
  return 0;
}

void CatalogStoreSink::StoreCatalogRow(int32_t objectId, const ColumnDescriptors& columns,
                                       const RowValues& values) {
  // A false return means the object is not a system table of the version; those rows are counted,
  // not stored. A refused row's exception passes on to the caller.
  if (!StoreCheckedCatalogRow(store_, shared_.SqlVersion, objectId, columns, values)) ++ignoredCatalogRows_;
}

// Without a grid sink, non-catalog rows are counted and discarded.
void CatalogStoreSink::AppendGridRow(const ColumnDescriptors& columns, const RowValues& values) {
  if (gridRows_ != nullptr) {
    gridRows_->AppendGridRow(columns, values);
  } else {
    ++droppedGridRows_;
  }
}

}  // namespace kelvaro
