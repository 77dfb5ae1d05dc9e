/*
 * Builds a DatabaseSchema for a SQL Server 2000 or 7.0 file. Reader2000 first indexes the store's
 * object rows by id, then reads owners and syscomments texts, because tables, defaults, checks and
 * modules look up names and texts in what those steps filled. Tables must be read before indexes,
 * foreign keys and checks, which find their table only through tableAt_ and are dropped when their
 * parent was not kept as a table. Each gap found becomes a sentence in schema_.problems, and the
 * rest of the schema is still returned.
 */
#include "schema/schema_reader_2000.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "schema/catalog_2000_layouts.h"
#include "schema/expression_check.h"
#include "schema/schema_fields.h"
#include "schema/system_table_rows.h"

namespace kelvaro {
namespace {

// Object ids of the system tables that ReadSystemTableRows reads here; sysobjects and syscolumns
// are absent because their rows are already in the store.
constexpr int32_t kSysIndexes = 2;
constexpr int32_t kSysComments = 6;
constexpr int32_t kSysUsers = 10;
constexpr int32_t kSysReferences = 14;
// The only user id whose unknown name becomes dbo without a problem; any other unknown owner also
// becomes dbo but is reported.
constexpr int64_t kDboUser = 1;
// The indid range of sysindexes rows that ReadIndexes takes; rows outside it are skipped.
constexpr int64_t kFirstIndexId = 1;
constexpr int64_t kLastIndexId = 254;

using TextKey = std::pair<int64_t, int64_t>;  // (id, number)

// The state the parts of the read share.
class Reader2000 {
 public:
  // Holds references only, so context, store and options must outlive the reader; objects_ later
  // points into store_.ObjectRows, so those rows must not be moved while Read runs.
  Reader2000(const TableRowsContext& context, CatalogStore& store, const SchemaReadOptions& options)
      : context_(context), store_(store), options_(options) {}

  // The call order matters: owners and texts feed every later step, and tableAt_, filled by
  // ReadTables, is how indexes, foreign keys and checks find their table.
  DatabaseSchema Read() {
    // A later row with the same id overwrites an earlier one.
    for (const ObjectRow& row : store_.ObjectRows) objects_[row.id] = &row;
    ReadOwners();
    ReadTexts();
    ReadTables();
    ReadIndexes();
    ReadForeignKeys();
    ReadChecks();
    ReadModules();
    return std::move(schema_);
  }

 private:
  // An object is dropped when its status has the shipped bit, unless options_.shippedObjects is
  // set; constraints are not tested here and simply follow their table.
  bool Wanted(const ObjectRow& object) const {
    return options_.shippedObjects || (uint32_t(object.status) & kObjectShipped2000) == 0;
  }

  void Problem(std::string text) { schema_.problems.push_back(std::move(text)); }

  // Maps uid to trimmed name, skipping rows whose uid gives no integer; usersRead_ records whether
  // both columns were found, so OwnerOf can say why a name is missing.
  void ReadOwners() {
    const SystemTableRows users = ReadSystemTableRows(kSysUsers, context_, store_);
    const RowReader r(users, {"uid", "name"});
    usersRead_ = r.complete();
    for (const RowValues& row : users.rows) {
      if (const auto uid = r.Int(row, 0)) owners_[*uid] = Trim(r.Text(row, 1));
    }
  }

  // Falls back to dbo when the uid is absent or its name is empty, and reports it unless the uid
  // is 1. Example: uid 5 with no sysusers row gives dbo plus a problem naming user id 5 as not in
  // sysusers, or as unknown if sysusers failed.
  std::string OwnerOf(const ObjectRow& object) {
    const auto it = owners_.find(object.uid);
    if (it != owners_.end() && !it->second.empty()) return it->second;
    if (object.uid == kDboUser) return "dbo";
    Problem("the owner of " + object.name + " (user id " + std::to_string(object.uid) +
            (usersRead_ ? ") is not in sysusers" : ") is unknown: sysusers could not be read") + ": written as dbo");
    return "dbo";
  }

  // Groups syscomments rows by (id, number), drops rows lacking any of id, number, colid or
  // status, decodes ctext from hex, and lets JoinCommentText2000 join each group's chunks using
  // the context's text settings.
  void ReadTexts() {
    const SystemTableRows comments = ReadSystemTableRows(kSysComments, context_, store_);
    const RowReader r(comments, {"id", "number", "colid", "status", "ctext"});
    if (!r.complete()) Problem("syscomments could not be read: no definition, default, check or computed column text");
    std::map<TextKey, std::vector<CommentChunk2000>> chunks;
    for (const RowValues& row : comments.rows) {
      const auto id = r.Int(row, 0), number = r.Int(row, 1), colid = r.Int(row, 2), status = r.Int(row, 3);
      if (!id || !number || !colid || !status) continue;
      chunks[{*id, *number}].push_back({*colid, *status, HexValueBytes(r.Text(row, 4))});
    }
    for (auto& [key, list] : chunks) texts_[key] = JoinCommentText2000(std::move(list), context_.text);
  }

  // Returns nullptr when no chunk of that (id, number) was read; callers also check state, because
  // a present entry may hold no usable text.
  const CommentText2000* TextOf(int64_t id, int64_t number) const {
    const auto it = texts_.find({id, number});
    return it == texts_.end() ? nullptr : &it->second;
  }

  // Linear search of the store's column rows, counting only rows with number 0; callers treat an
  // empty result as an unknown column.
  std::string ColumnName(int32_t tableId, int64_t columnId) const {
    for (const ColumnDescriptor& d : store_.ColumnRows) {
      if (d.id == tableId && d.colid == columnId && d.number == 0) return d.name;
    }
    return {};
  }

  // Only objects whose trimmed xtype is U and whose id is positive are read as tables.
  void ReadTables() {
    for (const ObjectRow& object : store_.ObjectRows) {
      if (Trim(object.xtype) != "U" || object.id <= 0 || !Wanted(object)) continue;
      TableDefinition table;
      table.objectId = object.id;
      table.schema = OwnerOf(object);
      table.name = object.name;
      std::vector<const ColumnDescriptor*> rows;
      for (const ColumnDescriptor& d : store_.ColumnRows) {
        if (d.id == object.id && d.number == 0) rows.push_back(&d);
      }
      // Orders the columns by colid; stable_sort keeps store order for equal colids.
      std::stable_sort(rows.begin(), rows.end(),
                       [](const ColumnDescriptor* a, const ColumnDescriptor* b) { return a->colid < b->colid; });
      for (const ColumnDescriptor* d : rows) table.columns.push_back(ReadColumn(table, *d));
      // Stores a position rather than a pointer, so later push_backs into schema_.tables cannot
      // invalidate it.
      tableAt_[object.id] = schema_.tables.size();
      schema_.tables.push_back(std::move(table));
    }
  }

  // The computed bit is tested first, so a column is never both computed and identity here.
  // Computed text is looked up under (table id, column id) and kept only when IsWholeExpression
  // accepts it.
  ColumnDefinition ReadColumn(const TableDefinition& table, const ColumnDescriptor& d) {
    ColumnDefinition column;
    column.columnId = d.colid;
    column.name = d.name;
    column.descriptor = d;
    column.notNull = (d.typestat & kColumnNotNull2000) != 0;
    const std::string where = table.name + "." + column.name;
    if (d.colstat & kColumnComputed2000) {
      const CommentText2000* text = TextOf(table.objectId, d.colid);
      if (text != nullptr && text->state == DefinitionState::kText && IsWholeExpression(text->text)) {
        column.computed = text->text;
      } else {
        Problem(where + ": the expression of the computed column is missing or not one expression");
      }
    } else if (d.colstat & kColumnIdentity2000) {
      column.identity = true;
      // autoval arrives as hex text; if it cannot be decoded, seed and increment keep their
      // initial values and a problem is added.
      if (const auto numbers = DecodeIdentityValue(HexValueBytes(d.autoval))) {
        column.identitySeed = numbers->seed;
        column.identityIncrement = numbers->increment;
      } else {
        Problem(where + ": the identity's seed and increment are unknown");
      }
    }
    // Only a positive cdefault is looked up.
    if (d.cdefault > 0) ReadDefault(table, d, where, column);
    return column;
  }

  // A default is written only when it is an object of xtype D whose parent is this table and whose
  // number-0 text is one whole expression. In every other case a problem is added and the column
  // gets no default.
  void ReadDefault(const TableDefinition& table, const ColumnDescriptor& d, const std::string& where,
                   ColumnDefinition& column) {
    const auto found = objects_.find(d.cdefault);
    if (found == objects_.end()) {
      Problem(where + ": the default " + std::to_string(d.cdefault) + " is missing");
      return;
    }
    const ObjectRow& object = *found->second;
    if (Trim(object.xtype) != "D") {
      Problem(where + ": the default " + object.name + " is missing");
      return;
    }
    if (object.parent_obj != table.objectId) {
      // A default made with CREATE DEFAULT and bound to the column.
      Problem(where + ": bound to the default object " + object.name + " (CREATE DEFAULT), which is not written");
      return;
    }
    const CommentText2000* text = TextOf(object.id, 0);
    if (text == nullptr || text->state != DefinitionState::kText || !IsWholeExpression(text->text)) {
      Problem(where + ": the default " + object.name + " is missing or not one expression");
      return;
    }
    column.defaultName = object.name;
    column.defaultText = text->text;
  }

  // Keeps rows only for a table read by ReadTables, with an indid in 1-254 and a status without
  // kIndexNotAnIndex2000; IndexKeyEntries2000 splits the keys blob into keycnt entries.
  void ReadIndexes() {
    const SystemTableRows indexes = ReadSystemTableRows(kSysIndexes, context_, store_);
    const RowReader r(indexes, {"id", "indid", "name", "status", "keycnt", "keys"});
    if (!r.complete()) Problem("sysindexes could not be read: no key or index");
    for (const RowValues& row : indexes.rows) {
      const auto tableId = r.Int(row, 0), indexId = r.Int(row, 1), status = r.Int(row, 3), count = r.Int(row, 4);
      if (!tableId || !indexId || !status || !count) continue;
      const auto t = tableAt_.find(*tableId);
      if (t == tableAt_.end() || *indexId < kFirstIndexId || *indexId > kLastIndexId) continue;
      if (*status & kIndexNotAnIndex2000) continue;
      TableDefinition& table = schema_.tables[t->second];
      IndexDefinition index;
      index.indexId = int32_t(*indexId);
      index.name = Trim(r.Text(row, 2));
      index.unique = (*status & kIndexUnique2000) != 0;
      index.clustered = (*status & kIndexClustered2000) != 0;
      index.primaryKey = (*status & kIndexPrimaryKey2000) != 0;
      index.uniqueConstraint = (*status & kIndexUniqueConstraint2000) != 0;
      const auto entries = IndexKeyEntries2000(HexValueBytes(r.Text(row, 5)), *count);
      bool complete = entries.has_value();
      if (entries) {
        for (const IndexKeyEntry2000& entry : *entries) {
          // Row-locator entries and column id 0 are skipped; an entry whose column name cannot be
          // found marks the whole index incomplete.
          if (entry.rowLocator || entry.columnId == 0) continue;
          const std::string name = ColumnName(table.objectId, entry.columnId);
          if (name.empty()) complete = false;
          IndexKey key;
          key.column = name;
          // sysindexes gives no direction, so each key is marked unknown rather than ascending.
          key.directionKnown = false;
          index.keys.push_back(std::move(key));
        }
      }
      // An index without a usable key is reported and not written; for example, keycnt 1 whose
      // only entry is a row locator leaves keys empty.
      if (!complete || index.keys.empty()) {
        Problem(table.name + ": the key columns of index " + index.name + " are missing");
        continue;
      }
      table.indexes.push_back(std::move(index));
    }
    // Rows arrive in sysindexes order; sorting by indexId lists each table's indexes in id order.
    for (TableDefinition& table : schema_.tables) {
      std::sort(table.indexes.begin(), table.indexes.end(),
                [](const IndexDefinition& a, const IndexDefinition& b) { return a.indexId < b.indexId; });
    }
    // Every PRIMARY KEY and UNIQUE constraint of sysobjects has its index.
    for (const ObjectRow& object : store_.ObjectRows) {
      // A PRIMARY KEY or UNIQUE constraint whose same-named index was not written is reported,
      // since its columns could only come from that index.
      const std::string type = Trim(object.xtype);
      if (type != "PK" && type != "UQ") continue;
      const auto t = tableAt_.find(object.parent_obj);
      if (t == tableAt_.end()) continue;
      const TableDefinition& table = schema_.tables[t->second];
      const bool found = std::any_of(table.indexes.begin(), table.indexes.end(),
                                     [&](const IndexDefinition& i) { return i.name == object.name; });
      if (!found) {
        Problem(table.name + ": the index of " + (type == "PK" ? "primary key " : "unique constraint ") + object.name +
                " is missing: its columns are unknown");
      }
    }
  }

  void ReadForeignKeys() {
    bool any = false;
    // sysreferences is read only when some F object belongs to a kept table.
    for (const ObjectRow& object : store_.ObjectRows) any |= Trim(object.xtype) == "F" && tableAt_.count(object.parent_obj);
    if (!any) return;
    const SystemTableRows refs = ReadSystemTableRows(kSysReferences, context_, store_);
    const RowReader r(refs, {"constid", "fkeyid", "rkeyid", "keycnt", "forkeys", "refkeys"});
    if (!r.complete()) Problem("sysreferences could not be read: no foreign key");
    // Rows are indexed by constid; a later row with the same constid replaces an earlier one.
    std::map<int64_t, const RowValues*> byKey;
    for (const RowValues& row : refs.rows) {
      if (const auto id = r.Int(row, 0)) byKey[*id] = &row;
    }
    for (const ObjectRow& object : store_.ObjectRows) {
      if (Trim(object.xtype) != "F") continue;
      const auto t = tableAt_.find(object.parent_obj);
      if (t == tableAt_.end()) continue;
      TableDefinition& table = schema_.tables[t->second];
      ForeignKeyDefinition key;
      key.objectId = object.id;
      key.name = object.name;
      // Actions are not read from sysreferences, so they stay unknown.
      key.actionsKnown = false;
      bool complete = false;
      const auto found = byKey.find(object.id);
      if (found != byKey.end()) {
        const RowValues& row = *found->second;
        const auto from = r.Int(row, 1), to = r.Int(row, 2), count = r.Int(row, 3);
        const auto referenced = to ? objects_.find(int32_t(*to)) : objects_.end();
        // The row must name this table as fkeyid, carry a keycnt and reference an object in
        // sysobjects; otherwise the key stays incomplete.
        if (from == table.objectId && count && referenced != objects_.end()) {
          const auto columns = ReferenceColumns2000(HexValueBytes(r.Text(row, 4)), *count);
          const auto targets = ReferenceColumns2000(HexValueBytes(r.Text(row, 5)), *count);
          key.referencedTableId = referenced->second->id;
          key.referencedTable = referenced->second->name;
          key.referencedSchema = OwnerOf(*referenced->second);
          // Both column lists must decode. Each pair is then resolved by name, and the loop stops
          // at the first empty name, such as a column id with no syscolumns row, which leaves the
          // key incomplete.
          complete = columns && targets;
          for (size_t i = 0; complete && i < columns->size(); ++i) {
            key.columns.push_back(ColumnName(table.objectId, (*columns)[i]));
            key.referencedColumns.push_back(ColumnName(key.referencedTableId, (*targets)[i]));
            complete = !key.columns.back().empty() && !key.referencedColumns.back().empty();
          }
        }
      }
      // An incomplete key is reported and not written, even when its referenced table was found.
      if (!complete) {
        Problem(table.name + ": the columns of foreign key " + object.name + " are missing");
        continue;
      }
      table.foreignKeys.push_back(std::move(key));
    }
  }

  // Check constraints of kept tables take their number-0 text, which must be one whole expression
  // or the check is reported and skipped.
  void ReadChecks() {
    for (const ObjectRow& object : store_.ObjectRows) {
      if (Trim(object.xtype) != "C") continue;
      const auto t = tableAt_.find(object.parent_obj);
      if (t == tableAt_.end()) continue;
      TableDefinition& table = schema_.tables[t->second];
      const CommentText2000* text = TextOf(object.id, 0);
      if (text == nullptr || text->state != DefinitionState::kText || !IsWholeExpression(text->text)) {
        Problem(table.name + ": the text of check constraint " + object.name + " is missing or not one expression");
        continue;
      }
      table.checks.push_back({object.id, object.name, text->text});
    }
  }

  void ReadModules() {
    for (const ObjectRow& object : store_.ObjectRows) {
      const std::string type = Trim(object.xtype);
      // Types that ModuleKindName gives no name are skipped, as are non-positive ids and unwanted
      // shipped objects.
      if (*ModuleKindName(type) == '\0' || object.id <= 0 || !Wanted(object)) continue;
      ModuleDefinition module;
      module.objectId = object.id;
      module.type = type;
      module.schema = OwnerOf(object);
      module.name = object.name;
      module.parentId = object.parent_obj;
      module.created = object.crdate;
      // A procedure keeps its text under number 1, the other modules under 0.
      const CommentText2000* text = TextOf(object.id, 0);
      // Number 0 is tried first, so a module that has both texts takes the number-0 one.
      if (text == nullptr) text = TextOf(object.id, 1);
      if (text != nullptr) {
        module.definitionState = text->state;
        module.definition = text->text;
      }
      // A kMissing state is reported, but the module is still written, so the schema lists it
      // without a definition.
      if (module.definitionState == DefinitionState::kMissing) {
        Problem(std::string(ModuleKindName(type)) + " " + module.name + ": its definition is missing");
      }
      schema_.modules.push_back(std::move(module));
    }
    // Orders modules by crdate and breaks ties by object id; for example, ids 205 and 101 with
    // equal crdate come out as 101, then 205.
    std::stable_sort(schema_.modules.begin(), schema_.modules.end(),
                     [](const ModuleDefinition& a, const ModuleDefinition& b) {
                       return std::tie(a.created, a.objectId) < std::tie(b.created, b.objectId);
                     });
  }

  const TableRowsContext& context_;
  CatalogStore& store_;
  const SchemaReadOptions& options_;
  DatabaseSchema schema_;
  // Object rows by id, pointing into store_.ObjectRows.
  std::map<int32_t, const ObjectRow*> objects_;
  std::map<int64_t, std::string> owners_;
  bool usersRead_ = false;
  // Joined texts by (id, number), filled by ReadTexts before any lookup.
  std::map<TextKey, CommentText2000> texts_;
  // Maps a table's object id to its position in schema_.tables; only kept tables appear, which is
  // how later steps drop the constraints of skipped tables.
  std::map<int64_t, size_t> tableAt_;
};

}  // namespace

// Each call builds a fresh reader, so no state carries over from one file to the next.
DatabaseSchema ReadDatabaseSchema2000(const TableRowsContext& context, CatalogStore& store,
                                      const SchemaReadOptions& options) {
  return Reader2000(context, store, options).Read();
}

}  // namespace kelvaro
