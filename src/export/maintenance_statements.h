#pragma once
// The statements the maintenance commands of the main window send to the
// target database, as texts. Every name goes into a statement bracketed, with
// a "]" inside the name doubled, and every text value quoted with a "'"
// inside it doubled, so that no table, database or object name can end its
// part of a statement early. The spacing of each statement around the names
// is part of its form and stays exactly as written here.

#include <cstdint>
#include <string>
#include <string_view>

#include "export/table_script.h"
#include "record/column_descriptor.h"

namespace kelvaro {

// Names go in as BracketName (table_script.h) makes them: "[" + name + "]",
// a "]" in the name doubled.
// "'" + text + "'", a "'" in the text doubled.
std::string QuoteText(std::string_view text);
// "[D]..[T]": a table of another database on the same server.
std::string QualifiedTable(std::string_view database, std::string_view table);

// The row count of a table of the connected database, read from field "cc".
inline constexpr std::string_view kCountField = "cc";
std::string CountStatement(std::string_view table);

// The object-id table: its creation, and one row of it.
inline constexpr std::string_view kObjectIdTableCreate =
    "create table kpwobinfo1 ( name varchar(100) null,auid int null,obid int null)";
std::string ObjectIdInsert(std::string_view name, int32_t auid, int32_t obid);

// The copy into another database.
// Every descriptor's name bracketed, in order, joined by "," without spaces.
std::string BracketedColumnList(const ColumnDescriptors& columns);
std::string CopyDelete(std::string_view database, std::string_view table);
std::string IdentityInsertSwitch(std::string_view database, std::string_view table, bool on);
std::string CopyInsertSelect(std::string_view database, std::string_view table, std::string_view columnList);

// The constraint checks and triggers of a table of a named database.
std::string ConstraintSwitch(std::string_view database, std::string_view table, bool enabled);
std::string TriggerSwitch(std::string_view database, std::string_view table, bool enabled);

}  // namespace kelvaro
