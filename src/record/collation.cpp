#include "record/collation.h"

#include <cstdio>

#include "common/codepage.h"
#include "record/column_types.h"

namespace kelvaro {

namespace {

// The sort ids of the SQL collations, by code page, as the published table
// of sort orders gives them. Ranges are inclusive.
struct SortIdRange {
  uint8_t first;
  uint8_t last;
  int codePage;
};

constexpr SortIdRange kSortIds[] = {
    {30, 34, 437},     // SQL_Latin1_General_CP437_*
    {40, 44, 850},     // SQL_Latin1_General_CP850_*
    {49, 49, 850},     // SQL_1xCompat_CP850_CI_AS
    {51, 54, 1252},    // SQL_Latin1_General_CP1_*, _Pref_CP1_*
    {55, 61, 850},     // SQL_AltDiction_CP850_*, SQL_Scandinavian_*_CP850_*
    {80, 96, 1250},    // SQL_Latin1_General_CP1250_*, SQL_Czech_, _Hungarian_, _Polish_, _Romanian_, _Croatian_, _Slovak_, _Slovenian_CP1250_*
    {104, 108, 1251},  // SQL_Latin1_General_CP1251_*, SQL_Ukrainian_Cp1251_*
    {112, 114, 1253},  // SQL_Latin1_General_CP1253_*
    {120, 122, 1253},  // SQL_MixDiction_CP1253_CS_AS, SQL_AltDiction_CP1253_CS_AS, SQL_AltDiction2_CP1253_CS_AS
    {124, 124, 1253},  // SQL_Latin1_General_CP1253_CI_AI
    {128, 130, 1254},  // SQL_Latin1_General_CP1254_*
    {136, 138, 1255},  // SQL_Latin1_General_CP1255_*
    {144, 146, 1256},  // SQL_Latin1_General_CP1256_*
    {152, 160, 1257},  // SQL_Latin1_General_CP1257_*, SQL_Estonian_, _Latvian_, _Lithuanian_CP1257_*
    {183, 186, 1252},  // SQL_Danish_Pref_, SQL_SwedishPhone_Pref_, SQL_SwedishStd_Pref_, SQL_Icelandic_Pref_CP1_CI_AS
    {210, 217, 1252},  // SQL_EBCDIC037_CP1_CS_AS ... SQL_EBCDIC297_CP1_CS_AS
};

// Windows collation families whose code page is certain: Latin1_General (8)
// is the family of Latin1_General_CI_AS (53256), _CI_AI (61448) and _BIN
// (65544), all on columns of Latin-1 text in real files.
struct FamilyCodePage {
  uint16_t family;
  int codePage;
};

constexpr FamilyCodePage kFamilies[] = {
    {8, 1252},  // Latin1_General
};

std::string IdText(int32_t collationId) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", unsigned(uint32_t(collationId)));
  return std::to_string(collationId) + " (" + hex + ")";
}

}  // namespace

int SortIdCodePage(uint8_t sortId) {
  for (const SortIdRange& range : kSortIds)
    if (sortId >= range.first && sortId <= range.last) return range.codePage;
  return 0;
}

int WindowsFamilyCodePage(uint16_t family) {
  for (const FamilyCodePage& f : kFamilies)
    if (f.family == family) return f.codePage;
  return 0;
}

int CollationCodePage(int32_t collationId) {
  if (IsNoCollation(collationId)) return 0;
  const CollationFields fields = SplitCollationId(collationId);
  if (fields.reserved != 0) return 0;
  if (fields.sortId != 0) return SortIdCodePage(fields.sortId);
  return WindowsFamilyCodePage(fields.family);
}

std::vector<std::string> UnknownCollationNotes(std::string_view tableName, const ColumnDescriptors& columns,
                                               const TextConverter& text) {
  std::vector<std::string> notes;
  if (text.pages().dataForced) return notes;
  // The columns of each collation not read in its own code page, in the
  // order met.
  std::vector<std::pair<int32_t, std::vector<std::string>>> groups;
  for (const ColumnDescriptor& column : columns) {
    const ColumnType* type = ColumnTypeOf(column);
    if (type == nullptr || type->text != ValueText::kText) continue;
    if (text.ReadsDataCodePage(ColumnCodePage(column))) continue;
    auto it = groups.begin();
    const int32_t id = IsNoCollation(column.collationid) ? 0 : column.collationid;
    while (it != groups.end() && it->first != id) ++it;
    if (it == groups.end()) it = groups.insert(groups.end(), {id, {}});
    it->second.push_back(column.name);
  }
  const std::string readAs = ": read as " + text.pages().data;
  for (const auto& [id, names] : groups) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    std::string note = (names.size() == 1 ? "column " : "columns ") + list + " of " + std::string(tableName);
    const int codePage = CollationCodePage(id);
    if (id == 0) {
      note += names.size() == 1 ? " has no collation id" : " have no collation id";
    } else if (codePage == 0) {
      note += (names.size() == 1 ? " has collation id " : " have collation id ") + IdText(id) +
              ", whose code page is not known";
    } else {
      note += (names.size() == 1 ? " has collation id " : " have collation id ") + IdText(id) + " of code page " +
              std::to_string(codePage) + ", which iconv cannot convert";
    }
    notes.push_back(note + readAs);
  }
  return notes;
}

}  // namespace kelvaro
