#pragma once
// The message table: every caption and message the program sets at run time,
// fetched by index. The index of an entry is also its line in "locallan".
//
// MessageTables holds the three lists: the built-in English table, the local
// table read from "locallan" beside the executable (never shorter than the
// English one), and the active table chosen by SelectLanguage. Texts are
// 8-bit strings in the system code page.

#include <string>
#include <vector>

namespace kelvaro {

struct MessageTables {
  std::vector<std::string> EnglishTable;
  std::vector<std::string> LocalTable;
  std::vector<std::string> MessageTable;  // active; empty until SelectLanguage
};

constexpr int kEnglishEntryCount = 79;

// Fills EnglishTable with the 79 built-in texts (reserved slots empty).
void BuildEnglishTable(MessageTables& tables);
// Reads `directory` + "locallan" into LocalTable, one entry per line (lines
// end at CR LF, CR or LF; a final line break adds no entry; a NUL byte ends
// the text), completed from English when shorter. The file is read under a
// shared flock taken without waiting, so a writer holding the exclusive lock
// shuts the reader out. On any failure (missing, locked, unreadable)
// LocalTable becomes a copy of EnglishTable. Nothing is reported. Run it after
// BuildEnglishTable; the program passes ExecutableDir().
void LoadLocalTable(MessageTables& tables, const std::string& directory);
// 1: copy English; 2: copy local; otherwise the active table is empty.
void SelectLanguage(MessageTables& tables, int choice);
// Entry `index` of the active table; the empty text beyond its end.
const std::string& MessageText(const MessageTables& tables, int index);
// Directory of the running executable with its trailing "/" (from
// /proc/self/exe, read whole however long, trimmed of codes 0..32); empty
// when it cannot be read or has no "/".
std::string ExecutableDir();

}  // namespace kelvaro
