#pragma once
// SqlVersion: the on-disk layout a file set is read with, and the SQL Server
// versions that write each layout.
//
// Every decoder, the page parser's routing, the catalog store and the catalog
// scan branch on it. kUnknown is the state before the first mount settles
// it (and, as a forced version, "none forced": the version word decides);
// under kUnknown nothing is read.
//
// One value per major version from 2000 on; 7.0 shares 2000's layout and
// 2008 R2 shares 2008's, so they read as k2000 and k2008 and are told apart
// only by name (the version table below). The layouts, oldest first:
//   2000 (and 7.0)  object rows and column rows of their own
//   2005            rowsets, allocation units, hobt column rows
//   2008 .. 2008 R2 the rowset column rows keep each column's place (14 columns)
//   2012 .. 2019    the same rows without dbfragid (13 columns); catalog pages
//                   are told by the PFS allocation, not by header byte 2
//   2022 ..         the rowset column rows gain ordlock (14 columns)
// The enumerators are in release order, so a layout question is a comparison
// (SqlVersionAtLeast).
//
// The version table (kSqlVersions) is the one place that lists the version
// words each version writes, its product name and its option name; the
// version word rules of the mount (storage/version.h) and the version
// options of both front ends read it.

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvaro {

enum class SqlVersion {
  kUnknown,  // before the first mount; no layout
  k2000,     // SQL Server 7.0 and 2000
  k2005,
  k2008,     // 2008 and 2008 R2
  k2012,
  k2014,
  k2016,
  k2017,
  k2019,
  k2022,
  k2025,
};

// One major version of SQL Server: the layout its files are read with, the
// version words its boot page carries (firstWord..lastWord, both included),
// the name a user knows it by and the name of its --version option.
struct SqlVersionInfo {
  SqlVersion version;
  uint16_t firstWord;
  uint16_t lastWord;
  const char* name;    // "SQL Server 2016"
  const char* option;  // "2016"
};

// Oldest first. Words between two rows are written by no release.
inline constexpr SqlVersionInfo kSqlVersions[] = {
    {SqlVersion::k2000, 515, 515, "SQL Server 7.0", "7.0"},
    {SqlVersion::k2000, 539, 539, "SQL Server 2000", "2000"},
    {SqlVersion::k2005, 611, 612, "SQL Server 2005", "2005"},
    {SqlVersion::k2008, 643, 655, "SQL Server 2008", "2008"},
    {SqlVersion::k2008, 660, 661, "SQL Server 2008 R2", "2008R2"},
    {SqlVersion::k2012, 705, 706, "SQL Server 2012", "2012"},
    {SqlVersion::k2014, 782, 782, "SQL Server 2014", "2014"},
    {SqlVersion::k2016, 852, 852, "SQL Server 2016", "2016"},
    {SqlVersion::k2017, 868, 869, "SQL Server 2017", "2017"},
    {SqlVersion::k2019, 895, 904, "SQL Server 2019", "2019"},
    {SqlVersion::k2022, 957, 957, "SQL Server 2022", "2022"},
    {SqlVersion::k2025, 998, 998, "SQL Server 2025", "2025"},
};

inline constexpr std::span<const SqlVersionInfo> SqlVersions() { return kSqlVersions; }

// The newest version this program knows.
inline constexpr const SqlVersionInfo& NewestSqlVersion() { return kSqlVersions[sizeof(kSqlVersions) / sizeof(kSqlVersions[0]) - 1]; }

// The row whose words hold `word`; null for a word no known release writes.
constexpr const SqlVersionInfo* FindSqlVersionForWord(uint16_t word) {
  for (const SqlVersionInfo& info : kSqlVersions) {
    if (word >= info.firstWord && word <= info.lastWord) return &info;
  }
  return nullptr;
}

// The row a --version option names ("2016", "2008R2", "7.0"; "7", "2008 R2"
// and "2008r2" too); null for any other text.
constexpr const SqlVersionInfo* FindSqlVersionOption(std::string_view option) {
  if (option == "7") option = "7.0";
  if (option == "2008 R2" || option == "2008r2") option = "2008R2";
  for (const SqlVersionInfo& info : kSqlVersions) {
    if (option == info.option) return &info;
  }
  return nullptr;
}

// The first (main) row of a layout value: the name it is shown by.
constexpr const SqlVersionInfo* MainSqlVersionInfo(SqlVersion version) {
  // 2000's layout is named by 2000's row, not by 7.0's.
  if (version == SqlVersion::k2000) return &kSqlVersions[1];
  for (const SqlVersionInfo& info : kSqlVersions) {
    if (info.version == version) return &info;
  }
  return nullptr;
}

// "SQL Server 2016"; the empty text for kUnknown.
constexpr const char* SqlVersionName(SqlVersion version) {
  const SqlVersionInfo* info = MainSqlVersionInfo(version);
  return info != nullptr ? info->name : "";
}

// "SQL2000", "SQL2005", "SQL2008", "SQL2012" ... : the short text of the
// layout shown beside a version word; the empty text for kUnknown.
constexpr const char* SqlVersionText(SqlVersion version) {
  switch (version) {
    case SqlVersion::k2000: return "SQL2000";
    case SqlVersion::k2005: return "SQL2005";
    case SqlVersion::k2008: return "SQL2008";
    case SqlVersion::k2012: return "SQL2012";
    case SqlVersion::k2014: return "SQL2014";
    case SqlVersion::k2016: return "SQL2016";
    case SqlVersion::k2017: return "SQL2017";
    case SqlVersion::k2019: return "SQL2019";
    case SqlVersion::k2022: return "SQL2022";
    case SqlVersion::k2025: return "SQL2025";
    case SqlVersion::kUnknown: break;
  }
  return "";
}

// True when `version` is a known layout at least as new as `oldest`.
constexpr bool SqlVersionAtLeast(SqlVersion version, SqlVersion oldest) {
  return version != SqlVersion::kUnknown && static_cast<int>(version) >= static_cast<int>(oldest);
}

// The layout questions the readers ask.
// Rowsets and allocation units (2005 and later): the catalog of sysschobjs,
// syscolpars and sysrowsets.
constexpr bool HasRowsets(SqlVersion v) { return SqlVersionAtLeast(v, SqlVersion::k2005); }
// The rowset column rows of object 3 keep each column's place (2008 and later).
constexpr bool HasRsColRows(SqlVersion v) { return SqlVersionAtLeast(v, SqlVersion::k2008); }
// Pages carry checksums (2005 and later).
constexpr bool HasPageChecksums(SqlVersion v) { return SqlVersionAtLeast(v, SqlVersion::k2005); }
// The catalog's pages, and a table's, are those the PFS marks allocated
// (2012 and later: header byte 2 no longer tells a catalog page).
constexpr bool PagesByAllocation(SqlVersion v) { return SqlVersionAtLeast(v, SqlVersion::k2012); }

}  // namespace kelvaro
