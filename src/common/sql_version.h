#pragma once
// SqlVersion: the on-disk layout a file set is read with.
//
// Every decoder, the page parser's routing, the catalog store and the catalog
// scan branch on it. kUnknown is the state before the first mount settles
// it (and, as a forced version, "none forced": the version word decides);
// under kUnknown nothing is read. The three known versions are also the
// three version buttons of the main window. The texts "SQL2000", "SQL2005"
// and "SQL2008" exist only to be shown (SqlVersionText).

namespace kelvaro {

enum class SqlVersion {
  kUnknown,  // before the first mount; no layout
  k2000,     // SQL Server 7 and 2000
  k2005,
  k2008,     // 2008 and 2008 R2
};

// "SQL2000", "SQL2005" or "SQL2008"; the empty text for kUnknown.
constexpr const char* SqlVersionText(SqlVersion version) {
  switch (version) {
    case SqlVersion::k2000: return "SQL2000";
    case SqlVersion::k2005: return "SQL2005";
    case SqlVersion::k2008: return "SQL2008";
    case SqlVersion::kUnknown: break;
  }
  return "";
}

}  // namespace kelvaro
