/*
 * Rebuilds a database's schema from the catalog of the versions that have rowsets, handing the
 * others to the 2000 reader. ReadDatabaseSchema works in a fixed order: schema names and stored
 * texts are first gathered into maps, then tables and columns are built. The steps for indexes,
 * checks and foreign keys then find their table through tableAt and their column names among the
 * columns already built. Each default, check and computed-column text must pass IsWholeExpression.
 * What cannot be recovered is left empty or out and named in problems. Modules are ordered by
 * creation and then by DependenciesFirst.
 */
#include "schema/schema_reader.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "common/codepage.h"
#include "schema/expression_check.h"
#include "schema/schema_fields.h"
#include "schema/schema_reader_2000.h"
#include "schema/system_table_rows.h"

namespace kelvaro {
namespace {

// Ids of the system tables handed to ReadSystemTableRows.
constexpr int32_t kSysClsObjs = 64;
constexpr int32_t kSysIdxStats = 54;
constexpr int32_t kSysIsCols = 55;
constexpr int32_t kSysObjValues = 60;
constexpr int32_t kSysSingleObjRefs = 74;
constexpr int32_t kSysMultiObjRefs = 75;

// Class of a sysclsobjs row that names a schema; only such rows fill schemaNames.
constexpr int64_t kSchemaClass = 50;
// The schemas of the system's own objects: INFORMATION_SCHEMA and sys.
constexpr int32_t kInformationSchema = 3;
constexpr int32_t kSysSchema = 4;

// Objects of the database's users: the system's own (a negative id, or in
// the sys or INFORMATION_SCHEMA schema) are left out.
bool IsUserObject(const SchObjRow& object) {
  return object.id > 0 && object.nsid != kInformationSchema && object.nsid != kSysSchema;
}
// Valclass of the sysobjvalues rows holding a text; rows of other classes are skipped.
constexpr int64_t kModuleTextClass = 1;
// Classes of the syssingleobjrefs rows of a foreign key: one row gives its referenced table, then
// one row per key column and one per referenced column, each keyed by its ordinal in depsubid.
constexpr int64_t kForeignKeyTable = 27;
constexpr int64_t kForeignKeyColumn = 28;
constexpr int64_t kForeignKeyReferencedColumn = 29;

// The text of a valclass-1 row: imageval's bytes, 8-bit when bit 1 of the
// int in `value` is set, else UTF-16.
struct StoredText {
  // Stays kMissing when imageval has no bytes.
  DefinitionState state = DefinitionState::kMissing;
  std::string text;
};

StoredText DecodeStoredText(std::string_view valueText, std::string_view imageText, const TextConverter& converter) {
  StoredText result;
  const std::vector<uint8_t> value = HexValueBytes(valueText);
  const std::vector<uint8_t> bytes = HexValueBytes(imageText);
  // Without bytes nothing is decoded, even when the flags would say encrypted.
  if (bytes.empty()) return result;
  // sql_variant: base type byte, version byte, then the int.
  int32_t flags = 0;
  // A value shorter than six bytes or with another first byte leaves flags 0, so the bytes are
  // read as UTF-16.
  if (value.size() >= 6 && value[0] == 56) {
    // The int is little-endian at bytes 2 to 5: 01 00 00 00 gives 1, encrypted; 02 00 00 00 gives
    // 2, 8-bit text.
    flags = int32_t(uint32_t(value[2]) | uint32_t(value[3]) << 8 | uint32_t(value[4]) << 16 | uint32_t(value[5]) << 24);
  }
  // Encryption is tested first, so the text stays empty whatever bit 1 says.
  if (flags & 1) {
    result.state = DefinitionState::kEncrypted;
    return result;
  }
  if (flags & 2) {
    converter.DataToSystem(bytes.data(), bytes.size(), result.text);
  } else {
    converter.Utf16ToSystem(bytes.data(), bytes.size(), result.text);
  }
  result.state = DefinitionState::kText;
  return result;
}

// Identity: idtval holds the last value, the seed and the increment.
void ReadIdentity(std::string_view idtval, ColumnDefinition& column) {
  // A value DecodeIdentityValue refuses leaves seed and increment empty, which the caller reports.
  if (const auto numbers = DecodeIdentityValue(HexValueBytes(idtval))) {
    column.identitySeed = numbers->seed;
    column.identityIncrement = numbers->increment;
  }
}

ReferentialAction ActionOf(int32_t bits) {
  // Takes the two low bits of status after the caller's shift: with status 0x4000, status >> 14
  // gives 1, cascade on delete, while status >> 12 gives 4, and 4 & 3 is 0, no action on update.
  switch (bits & 3) {
    case 1: return ReferentialAction::kCascade;
    case 2: return ReferentialAction::kSetNull;
    case 3: return ReferentialAction::kSetDefault;
    default: return ReferentialAction::kNoAction;
  }
}

// Key of a stored text: the object id and its subobjid, which is a column id for a computed column
// and 0 or 1 for a module, check or default; ordered by object, then sub-id, for std::map.
struct TextKey {
  int64_t objectId;
  int64_t subId;
  bool operator<(const TextKey& other) const { return std::tie(objectId, subId) < std::tie(other.objectId, other.subId); }
};

}  // namespace

// Orders the modules so each comes after the listed modules it needs and keeps the given order
// otherwise, by a post-order depth-first walk started from each module in turn. Ids in needs that
// name no module in the list are ignored. A cycle is broken where the walk meets a module still on
// the path: if A needs B and B needs A, B is placed first and then A.
std::vector<ModuleDefinition> DependenciesFirst(std::vector<ModuleDefinition> modules,
                                                const std::map<int64_t, std::set<int64_t>>& needs) {
  std::map<int64_t, size_t> at;
  // A duplicate object id keeps the later index here, so edges to that id lead to the later
  // module.
  for (size_t i = 0; i < modules.size(); ++i) at[modules[i].objectId] = i;
  std::vector<uint8_t> state(modules.size(), 0);  // 0 new, 1 on the path, 2 placed
  std::vector<size_t> order;
  order.reserve(modules.size());
  // Depth-first with an explicit stack: a long chain of views needs no deep recursion.
  for (size_t start = 0; start < modules.size(); ++start) {
    if (state[start] != 0) continue;
    std::vector<std::pair<size_t, std::vector<size_t>>> stack;
    auto push = [&](size_t i) {
      state[i] = 1;
      std::vector<size_t> next;
      const auto it = needs.find(modules[i].objectId);
      if (it != needs.end()) {
        for (int64_t id : it->second) {
          const auto m = at.find(id);
          if (m != at.end() && state[m->second] == 0) next.push_back(m->second);
        }
        std::sort(next.rbegin(), next.rend());  // taken from the back: earliest first
      }
      stack.emplace_back(i, std::move(next));
    };
    push(start);
    while (!stack.empty()) {
      // i and next refer into the stack; push may reallocate it, so neither is used after push and
      // the loop starts over.
      auto& [i, next] = stack.back();
      if (!next.empty()) {
        const size_t n = next.back();
        next.pop_back();
        // A module queued earlier may have been placed through another branch since; testing again
        // places each module once.
        if (state[n] == 0) push(n);
        continue;
      }
      // Every module it needs is placed by now, so it lands after them.
      state[i] = 2;
      order.push_back(i);
      stack.pop_back();
    }
  }
  std::vector<ModuleDefinition> sorted;
  sorted.reserve(modules.size());
  // The modules are moved out, so the input vector is consumed.
  for (size_t i : order) sorted.push_back(std::move(modules[i]));
  return sorted;
}

const char* ModuleKindName(const std::string& type) {
  if (type == "V") return "view";
  if (type == "P") return "procedure";
  if (type == "FN" || type == "IF" || type == "TF") return "function";
  if (type == "TR") return "trigger";
  return "";
}

DatabaseSchema ReadDatabaseSchema(const TableRowsContext& context, CatalogStore& store, const SchemaReadOptions& options) {
  DatabaseSchema schema;
  const SqlVersion version = context.shared.SqlVersion;
  // Versions without rowsets go to ReadDatabaseSchema2000; everything below reads the later
  // catalog tables.
  if (!HasRowsets(version)) return ReadDatabaseSchema2000(context, store, options);

  // Schema names.
  std::map<int64_t, std::string> schemaNames;
  {
    const SystemTableRows classes = ReadSystemTableRows(kSysClsObjs, context, store);
    const RowReader r(classes, {"class", "id", "name"});
    // The failure is reported but the loop still runs over whatever rows were read.
    if (!r.complete()) schema.problems.push_back("sysclsobjs could not be read: schema names are unknown");
    for (const RowValues& row : classes.rows) {
      // A row without an id is skipped; a duplicate id keeps the last name.
      if (r.Int(row, 0) == kSchemaClass && r.Int(row, 1)) schemaNames[*r.Int(row, 1)] = Trim(r.Text(row, 2));
    }
  }
  auto schemaOf = [&](int32_t nsid) {
    const auto it = schemaNames.find(nsid);
    // An unknown schema id gives dbo, so a table still gets a schema when sysclsobjs could not be
    // read.
    return it == schemaNames.end() ? std::string("dbo") : it->second;
  };

  // Texts of modules, defaults, checks and computed columns.
  std::map<TextKey, StoredText> texts;
  {
    const SystemTableRows values = ReadSystemTableRows(kSysObjValues, context, store);
    const RowReader r(values, {"valclass", "objid", "subobjid", "valnum", "value", "imageval"});
    if (!r.complete()) {
      schema.problems.push_back("sysobjvalues could not be read: no definition, default or check text");
    }
    for (const RowValues& row : values.rows) {
      // Only rows of valclass 1 with valnum 0 are kept; a missing valnum counts as -1 and is
      // skipped.
      if (r.Int(row, 0) != kModuleTextClass || r.Int(row, 3).value_or(-1) != 0) continue;
      const auto objectId = r.Int(row, 1);
      const auto subId = r.Int(row, 2);
      if (!objectId || !subId) continue;
      // A later row with the same object and sub-id replaces the earlier one.
      texts[{*objectId, *subId}] = DecodeStoredText(r.Text(row, 4), r.Text(row, 5), context.text);
    }
  }
  auto textOf = [&](int64_t objectId, int64_t subId) -> const StoredText* {
    const auto it = texts.find({objectId, subId});
    return it == texts.end() ? nullptr : &it->second;
  };

  std::map<int32_t, const SchObjRow*> objects;
  // Keyed by id, so a duplicate id keeps the last row.
  for (const SchObjRow& row : store.SchObjRows) objects[row.id] = &row;
  auto nameOf = [&](int32_t id) {
    const auto it = objects.find(id);
    // An unknown id gives an empty name, which the callers treat as not found.
    return it == objects.end() ? std::string() : it->second->name;
  };

  // Tables and their columns.
  std::map<int32_t, size_t> tableAt;
  {
    for (const SchObjRow& object : store.SchObjRows) {
      // Types are compared trimmed, so padding in the stored type does not matter.
      if (Trim(object.type) != "U" || !IsUserObject(object)) continue;
      TableDefinition table;
      table.objectId = object.id;
      table.schema = schemaOf(object.nsid);
      table.name = object.name;
      // Later steps reach a table only through tableAt; the places stay valid because tables are
      // only appended here.
      tableAt[object.id] = schema.tables.size();
      schema.tables.push_back(std::move(table));
    }
    std::map<std::pair<int32_t, int32_t>, const ColumnDescriptor*> descriptors;
    for (const ColumnDescriptor& d : store.ColumnRows) descriptors[{d.id, d.colid}] = &d;
    std::vector<const ColParRow*> columnRows;
    for (const ColParRow& row : store.ColParRows) {
      // Only rows with number 0 whose id is a table found above are kept.
      if (row.number == 0 && tableAt.count(row.id)) columnRows.push_back(&row);
    }
    // Sorting by table and colid puts each table's columns in column order whatever order the
    // store gives; stable keeps duplicates in store order.
    std::stable_sort(columnRows.begin(), columnRows.end(),
                     [](const ColParRow* a, const ColParRow* b) { return std::tie(a->id, a->colid) < std::tie(b->id, b->colid); });
    for (const ColParRow* row : columnRows) {
      TableDefinition& table = schema.tables[tableAt[row->id]];
      ColumnDefinition column;
      column.columnId = row->colid;
      column.name = row->name;
      const auto d = descriptors.find({row->id, row->colid});
      if (d != descriptors.end()) {
        column.descriptor = *d->second;
      } else {
        // Without a descriptor from the column store, one is built from the ColParRow itself.
        column.descriptor.name = row->name;
        column.descriptor.xtype = row->xtype;
        column.descriptor.xusertype = row->utype;
        column.descriptor.length = row->length;
        column.descriptor.xprec = row->prec;
        column.descriptor.xscale = row->scale;
        column.descriptor.colid = row->colid;
      }
      // Status bits: 1 NOT NULL, 4 identity, 16 computed; status 5 is a NOT NULL identity column.
      column.notNull = (row->status & 1) != 0;
      column.identity = (row->status & 4) != 0;
      if (column.identity) {
        ReadIdentity(row->idtval, column);
        // An empty seed means idtval was refused; the column stays an identity with unknown seed
        // and increment.
        if (column.identitySeed.empty()) {
          schema.problems.push_back(table.name + "." + column.name + ": the identity's seed and increment are unknown");
        }
      }
      if (row->status & 16) {
        const StoredText* text = textOf(row->id, row->colid);
        // A text that is missing, encrypted or not one whole expression leaves computed empty and
        // is reported.
        if (text != nullptr && text->state == DefinitionState::kText && IsWholeExpression(text->text)) {
          column.computed = text->text;
        } else {
          schema.problems.push_back(table.name + "." + column.name + ": the expression of the computed column is missing or not one expression");
        }
      }
      // dflt is the object id of the default constraint, whose text is stored under sub-id 0.
      if (row->dflt > 0) {
        column.defaultName = nameOf(row->dflt);
        const StoredText* text = textOf(row->dflt, 0);
        if (text != nullptr && text->state == DefinitionState::kText && !column.defaultName.empty() &&
            IsWholeExpression(text->text)) {
          column.defaultText = text->text;
        } else {
          schema.problems.push_back(table.name + "." + column.name + ": the default " +
                                    (column.defaultName.empty() ? std::to_string(row->dflt) : column.defaultName) +
                                    " is missing or not one expression");
          // Clearing the name leaves defaultName and defaultText either both set or both empty.
          column.defaultName.clear();
        }
      }
      table.columns.push_back(std::move(column));
    }
  }
  // Searches the columns built above; an empty name means the table or column is unknown and marks
  // a key incomplete.
  auto columnName = [&](int32_t tableId, int64_t columnId) -> std::string {
    const auto t = tableAt.find(tableId);
    if (t == tableAt.end()) return {};
    for (const ColumnDefinition& c : schema.tables[t->second].columns) {
      if (c.columnId == columnId) return c.name;
    }
    return {};
  };

  // Indexes, primary keys and unique constraints.
  {
    const SystemTableRows indexes = ReadSystemTableRows(kSysIdxStats, context, store);
    const RowReader r(indexes, {"id", "indid", "name", "status", "type"});
    const SystemTableRows columns = ReadSystemTableRows(kSysIsCols, context, store);
    const RowReader c(columns, {"idmajor", "idminor", "subid", "status", "intprop"});
    // Reported, but whatever rows were read are still used.
    if (!r.complete() || !c.complete()) {
      schema.problems.push_back("sysidxstats or sysiscols could not be read: no key or index");
    }
    struct IndexColumn {
      int64_t subId, status, columnId;
    };
    std::map<std::pair<int64_t, int64_t>, std::vector<IndexColumn>> indexColumns;
    for (const RowValues& row : columns.rows) {
      const auto table = c.Int(row, 0), index = c.Int(row, 1), sub = c.Int(row, 2), status = c.Int(row, 3),
                 column = c.Int(row, 4);
      // A row missing any of the five values is skipped.
      if (!table || !index || !sub || !status || !column) continue;
      indexColumns[{*table, *index}].push_back({*sub, *status, *column});
    }
    for (const RowValues& row : indexes.rows) {
      const auto tableId = r.Int(row, 0), indexId = r.Int(row, 1), status = r.Int(row, 3), type = r.Int(row, 4);
      if (!tableId || !indexId || !status || !type) continue;
      const auto t = tableAt.find(int32_t(*tableId));
      // Only rows with status bit 1 set and a nonzero type go on; the others are skipped without a
      // problem.
      if (t == tableAt.end() || !(*status & 1) || *type == 0) continue;
      TableDefinition& table = schema.tables[t->second];
      IndexDefinition index;
      index.indexId = int32_t(*indexId);
      index.name = Trim(r.Text(row, 2));
      // Only types 1 and 2 are kept, type 1 as clustered; any other type is reported and left out.
      if (*type != 1 && *type != 2) {
        schema.problems.push_back(table.name + ": index " + index.name + " is of a kind not written (type " +
                                  std::to_string(*type) + ")");
        continue;
      }
      index.clustered = *type == 1;
      // Status bits: 8 unique, 32 primary key, 64 unique constraint.
      index.unique = (*status & 8) != 0;
      index.primaryKey = (*status & 32) != 0;
      index.uniqueConstraint = (*status & 64) != 0;
      // A copy, so sorting it leaves indexColumns as it is; operator[] gives an empty list for an
      // index without column rows, which then fails as keyless.
      auto list = indexColumns[{*tableId, *indexId}];
      std::sort(list.begin(), list.end(), [](const IndexColumn& a, const IndexColumn& b) { return a.subId < b.subId; });
      bool complete = true;
      for (const IndexColumn& ic : list) {
        const std::string name = columnName(table.objectId, ic.columnId);
        if (name.empty()) {
          complete = false;
          continue;
        }
        // Column status 16 marks an included column, 2 a key column with bit 4 set when
        // descending; a column with neither is left out.
        if (ic.status & 16) {
          index.included.push_back(name);
        } else if (ic.status & 2) {
          index.keys.push_back({name, (ic.status & 4) != 0});
        }
      }
      // One unknown column, even an included one, drops the whole index instead of keeping part of
      // it.
      if (!complete || index.keys.empty()) {
        schema.problems.push_back(table.name + ": the key columns of index " + index.name + " are missing");
        continue;
      }
      table.indexes.push_back(std::move(index));
    }
    // Indexes are appended in row order; sorting puts each table's indexes in index id order.
    for (TableDefinition& table : schema.tables) {
      std::sort(table.indexes.begin(), table.indexes.end(),
                [](const IndexDefinition& a, const IndexDefinition& b) { return a.indexId < b.indexId; });
    }
  }

  // Foreign keys and check constraints.
  {
    const SystemTableRows refs = ReadSystemTableRows(kSysSingleObjRefs, context, store);
    const RowReader r(refs, {"class", "depid", "depsubid", "indepid", "indepsubid"});
    bool hasForeignKeys = false;
    // The read failure is reported only when the catalog holds a foreign key, since otherwise
    // nothing is lost.
    for (const SchObjRow& object : store.SchObjRows) hasForeignKeys |= Trim(object.type) == "F";
    if (hasForeignKeys && !r.complete()) {
      schema.problems.push_back("syssingleobjrefs could not be read: no foreign key");
    }
    struct Refs {
      int64_t table = 0;
      // Ordinal to column id, for the key's columns and for the referenced columns; std::map keeps
      // them in ordinal order.
      std::map<int64_t, int64_t> columns, referenced;
    };
    std::map<int64_t, Refs> byKey;
    for (const RowValues& row : refs.rows) {
      const auto cls = r.Int(row, 0), dep = r.Int(row, 1), sub = r.Int(row, 2), indep = r.Int(row, 3),
                 indepSub = r.Int(row, 4);
      if (!cls || !dep || !sub || !indep || !indepSub) continue;
      if (*cls == kForeignKeyTable) byKey[*dep].table = *indep;
      if (*cls == kForeignKeyColumn) byKey[*dep].columns[*sub] = *indepSub;
      if (*cls == kForeignKeyReferencedColumn) byKey[*dep].referenced[*sub] = *indepSub;
    }
    for (const SchObjRow& object : store.SchObjRows) {
      const std::string type = Trim(object.type);
      // Checks and foreign keys are found by their parent id; one whose parent is not a table
      // built above is skipped.
      const auto t = tableAt.find(object.pid);
      if (t == tableAt.end()) continue;
      TableDefinition& table = schema.tables[t->second];
      if (type == "C") {
        const StoredText* text = textOf(object.id, 0);
        if (text == nullptr || text->state != DefinitionState::kText || !IsWholeExpression(text->text)) {
          schema.problems.push_back(table.name + ": the text of check constraint " + object.name +
                                    " is missing or not one expression");
          continue;
        }
        table.checks.push_back({object.id, object.name, text->text});
      } else if (type == "F") {
        const auto found = byKey.find(object.id);
        ForeignKeyDefinition key;
        key.objectId = object.id;
        key.name = object.name;
        key.onDelete = ActionOf(object.status >> 14);
        key.onUpdate = ActionOf(object.status >> 12);
        // Needs the key's rows, at least one column and as many referenced columns as key columns.
        bool complete = found != byKey.end() && !found->second.columns.empty() &&
                        found->second.columns.size() == found->second.referenced.size();
        if (complete) {
          key.referencedTableId = int32_t(found->second.table);
          const auto referenced = objects.find(key.referencedTableId);
          // The referenced table must also be in tableAt for columnName to give its columns, else
          // the key ends incomplete.
          complete = referenced != objects.end();
          if (complete) {
            key.referencedTable = referenced->second->name;
            key.referencedSchema = schemaOf(referenced->second->nsid);
          }
          // Ordinals are paired by value: a key ordinal without a referenced partner gives an
          // empty name and marks the key incomplete.
          for (const auto& [ordinal, columnId] : found->second.columns) {
            const auto other = found->second.referenced.find(ordinal);
            const std::string from = columnName(table.objectId, columnId);
            const std::string to =
                other == found->second.referenced.end() ? std::string() : columnName(key.referencedTableId, other->second);
            if (from.empty() || to.empty()) complete = false;
            key.columns.push_back(from);
            key.referencedColumns.push_back(to);
          }
        }
        // An incomplete key is reported and left out whole.
        if (!complete) {
          schema.problems.push_back(table.name + ": the columns of foreign key " + object.name + " are missing");
          continue;
        }
        table.foreignKeys.push_back(std::move(key));
      }
    }
  }

  // Modules, in order of creation.
  for (const SchObjRow& object : store.SchObjRows) {
    const std::string type = Trim(object.type);
    // Only the types ModuleKindName names, on user objects, become modules.
    if (*ModuleKindName(type) == '\0' || !IsUserObject(object)) continue;
    ModuleDefinition module;
    module.objectId = object.id;
    module.type = type;
    module.schema = schemaOf(object.nsid);
    module.name = object.name;
    module.parentId = object.pid;
    module.created = object.created;
    // A procedure keeps its text under number 1, the other modules under 0.
    const StoredText* text = textOf(object.id, 0);
    if (text == nullptr) text = textOf(object.id, 1);
    if (text != nullptr) {
      module.definitionState = text->state;
      module.definition = text->text;
    }
    // An encrypted module is kept without a problem; only one without text is reported.
    if (module.definitionState == DefinitionState::kMissing) {
      schema.problems.push_back(std::string(ModuleKindName(type)) + " " + module.name + ": its definition is missing");
    }
    schema.modules.push_back(std::move(module));
  }
  // Sorts by the stored creation text, with the object id breaking ties so equal times keep a
  // fixed order.
  std::stable_sort(schema.modules.begin(), schema.modules.end(), [](const ModuleDefinition& a, const ModuleDefinition& b) {
    return std::tie(a.created, a.objectId) < std::tie(b.created, b.objectId);
  });
  // A module altered after it was made can name one made later: what it
  // names (sysmultiobjrefs class 0: depid uses indepid) goes first.
  const SystemTableRows uses = ReadSystemTableRows(kSysMultiObjRefs, context, store);
  const RowReader r(uses, {"class", "depid", "indepid"});
  std::map<int64_t, std::set<int64_t>> needs;
  for (const RowValues& row : uses.rows) {
    const auto cls = r.Int(row, 0), dep = r.Int(row, 1), indep = r.Int(row, 2);
    // A class 0 row with both ids becomes an edge from depid to indepid; an object naming itself
    // is dropped.
    if (cls == 0 && dep && indep && *dep != *indep) needs[*dep].insert(*indep);
  }
  // Modules that need nothing keep their creation order; the others move after what they use.
  schema.modules = DependenciesFirst(std::move(schema.modules), needs);
  return schema;
}

}  // namespace kelvaro
