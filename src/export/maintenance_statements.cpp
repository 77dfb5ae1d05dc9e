/*
 * Builds the T-SQL text of the maintenance commands as plain strings, sending and checking nothing
 * itself. Names are bracketed through BracketName and qualified as database..table, which leaves
 * the schema to the database's default. The one text value, the table name in the object-id
 * insert, is single-quoted with its quotes doubled by Doubled.
 */
#include "export/maintenance_statements.h"

namespace kelvaro {
namespace {

// `text` with every `quote` in it doubled.
std::string Doubled(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    // For example O'Neil with quote ' gives O''Neil.
    if (c == quote) out += c;
  }
  return out;
}

}  // namespace

std::string QuoteText(std::string_view text) { return "'" + Doubled(text, '\'') + "'"; }

std::string QualifiedTable(std::string_view database, std::string_view table) {
  return BracketName(database) + ".." + BracketName(table);
}

// The alias cc names the count's result column.
std::string CountStatement(std::string_view table) { return "select cc =count(*) from " + BracketName(table); }

std::string ObjectIdInsert(std::string_view name, int32_t auid, int32_t obid) {
  // The name is the only quoted value and no column list is given, so the three values follow the
  // table's column order.
  return "insert into kpwobinfo1 values ( " + QuoteText(name) + "," + std::to_string(auid) + "," +
         std::to_string(obid) + ")";
}

std::string BracketedColumnList(const ColumnDescriptors& columns) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    if (!list.empty()) list += ",";
    list += BracketName(column.name);
  }
  return list;
}

std::string CopyDelete(std::string_view database, std::string_view table) {
  return "delete from   " + QualifiedTable(database, table);
}

std::string IdentityInsertSwitch(std::string_view database, std::string_view table, bool on) {
  return "set identity_insert " + QualifiedTable(database, table) + (on ? " on" : " off");
}

std::string CopyInsertSelect(std::string_view database, std::string_view table, std::string_view columnList) {
  std::string statement = " insert into " + QualifiedTable(database, table) + "(";
  statement += columnList;
  statement += ") select ";
  statement += columnList;
  // The source table is unqualified, so it is read from the connection's current database while
  // the destination is qualified.
  statement += " from " + BracketName(table);
  return statement;
}

std::string ConstraintSwitch(std::string_view database, std::string_view table, bool enabled) {
  return "alter table " + QualifiedTable(database, table) +
         (enabled ? " CHECK CONSTRAINT  ALL" : " NOCHECK CONSTRAINT  ALL");
}

std::string TriggerSwitch(std::string_view database, std::string_view table, bool enabled) {
  return "alter table " + QualifiedTable(database, table) +
         (enabled ? " ENABLE  TRIGGER  ALL" : " DISABLE  TRIGGER      ALL");
}

}  // namespace kelvaro
