/*
 * Keeps the program's texts in three lists and hands them out by index. BuildEnglishTable must run
 * first, because LoadLocalTable copies from the English list both when the local file cannot be
 * read and to pad a short file. SelectLanguage then copies one of the two lists into the active
 * one, which MessageText reads. Each list is a copy, so later changes to the English or local list
 * do not reach the active one until SelectLanguage runs again.
 */
#include "localisation/message_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "common/number_forms.h"

namespace kelvaro {

namespace {

// The built-in English texts by index; an index is also a line of "locallan",
// so reserved slots keep their place with an empty text.
const char* const kEnglishTexts[kEnglishEntryCount] = {
      "ENGLISH",  // 0
      "KELVARO(MSSQL data recover V3.0)----------Quenfor",  // 1
      "file(*,mdf)",  // 2
      "XTYPE",  // 3
      "OBID",  // 4
      "record number",  // 5
      "rows",  // 6
      "1 open normal or damaged mdf file",  // 7
      "1.1 add normal or damaged ndf file",  // 8
      "2 tables",  // 9
      "user table only",  // 10
      "3 get selected table data",  // 11
      "3.1get deleted row",  // 12
      "3.2get droped table",  // 13
      "advance recover",  // 14
      "ABOUT",  // 15
      "4 next 5000rows",  // 16
      "5 export table script",  // 17
      "6 export data",  // 18
      "import all",  // 19
      "process error with col data",  // 20
      "set local info error",  // 21
      "",  // 22 reserved
      "file open error,be sure not used by SQLSERVER or other application",  // 23
      "PFS PAGE process error",  // 24
      "get table ID",  // 25
      "structure error",  // 26
      "data error",  // 27
      "data page",  // 28
      "file Id",  // 29
      "exception ,page",  // 30
      "get data error",  // 31
      "click YES for import all record for this table,from ",  // 32
      " this line to import click NO",  // 33
      "Prompt",  // 34
      "",  // 35 reserved
      "",  // 36 reserved
      "",  // 37 reserved
      "",  // 38 reserved
      "",  // 39 reserved
      "",  // 40 reserved
      "",  // 41 reserved
      "",  // 42 reserved
      "click YES to import as insert script txt file, click NO to import to a SQL database",  // 43
      "insert row error ",  // 44
      "import to table success ",  // 45
      "click YES to choose restricted mode, click NO to choose easy mode",  // 46
      "search mode",  // 47
      "please input the deleted table name",  // 48
      "click YES if you have a early MDF file, else please click NO ",  // 49
      "object information was not found,  please choose a early MDF file to get object information",  // 50
      "please choose a early MDF file ",  // 51
      "object information was not found,please check this mdf file",  // 52
      "object information was  found,please choose data file to get data information",  // 53
      "please choose the recover MDF file ",  // 54
      "if this database have NDF type file,are you sure to add NDF file?  ",  // 55
      "1\\the program can process with common mdf fault,special treatment with special case ",  // 56
      "2\\row deleted recover and table droped recover require the sooner the better the MDF file was copyed out after faulty operation   ",  // 57
      "",  // 58 reserved
      "",  // 59 reserved
      "1\\ this recover is for get data from fragmented MDF file or serious damage MDF file ",  // 60
      "2\\ this recover need  a early MDF file to get table structure, are you sure to continue?  ",  // 61
      "be sure you have done the action below:  ",  // 62
      "1\\open the early MDF file ",  // 63
      "2\\click <user tables> button",  // 64
      "3\\click the table you want to recover data ",  // 65
      "please choose a fragmented MDF file or serious damage MDF file  ",  // 66
      "please choose a NDF file   ",  // 67
      "be sure begin from table    ",  // 68
      " to  import ? ",  // 69
      "destination database name     ",  // 70
      "success",  // 71
      "TOBRISK(MSSQL data recover V1.0)----------Quenfor",  // 72
      "1 select  mdf file",  // 73
      "1.1 add  ndf file",  // 74
      "1 select  Ldf file",  // 75
      "2 VIEW LOG",  // 76
      "LOG Filter",  // 77
      "process VLF error",  // 78
};

// Reads the whole file at `path` under a shared lock, so that a writer holding
// the exclusive lock (the translation editor saving it) is shut out. False on
// any failure, including a lock held by someone else.
bool ReadLockedFile(const std::string& path, std::string& content) {
  // O_CLOEXEC keeps the descriptor out of any program started by exec while the file is open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes flock fail at once instead of waiting, so a held exclusive lock sets ok to false
  // and the loop never runs.
  bool ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  char buffer[8192];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is tried again rather than taken as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // n == 0 is end of file and ends the loop with ok still true. After a failed read, `content`
    // may keep the bytes read so far; the caller ignores it on false.
    if (n <= 0) break;
    content.append(buffer, size_t(n));
  }
  ::close(fd);  // releases the lock
  return ok;
}

// One entry per line: lines end at CR LF, a lone CR or a lone LF; a final line
// break does not start another entry; the text ends at the first NUL byte.
std::vector<std::string> SplitLines(std::string_view text) {
  // Anything after the first NUL is dropped: "A\nB\0C" gives the entries "A" and "B".
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text gives no entries at all, and LoadLocalTable then fills every slot from English.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF ends one line, not two. For "a\r\nb\rc\n": "a" ends at 1 and
    // start skips to 3; "b" ends at the CR at 4 and start is 5; "c" ends at 6 and start becomes 7,
    // the size, so no empty entry follows. "a\n\nb" keeps its empty middle line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

void BuildEnglishTable(MessageTables& tables) {
  // Each pointer becomes its own std::string, so a reserved slot is an empty string and the list
  // has kEnglishEntryCount entries.
  tables.EnglishTable.assign(std::begin(kEnglishTexts), std::end(kEnglishTexts));
}

void LoadLocalTable(MessageTables& tables, const std::string& directory) {
  std::string content;
  // The directory is joined to the name without a separator, so it must end in "/", as
  // ExecutableDir's result does. An empty directory opens "locallan" relative to the working
  // directory.
  if (!ReadLockedFile(directory + "locallan", content)) {
    tables.LocalTable = tables.EnglishTable;
    return;
  }
  // A file with more lines than English keeps them all, so LocalTable may be longer than
  // EnglishTable.
  tables.LocalTable = SplitLines(content);
  // The file's lines go first and English fills the rest: a 50-line file gives entries 50 to 78
  // from English.
  for (size_t i = tables.LocalTable.size(); i < tables.EnglishTable.size(); ++i)
    tables.LocalTable.push_back(tables.EnglishTable[i]);
}

void SelectLanguage(MessageTables& tables, int choice) {
  if (choice == 1)
    tables.MessageTable = tables.EnglishTable;
  else if (choice == 2)
    tables.MessageTable = tables.LocalTable;
  else
    tables.MessageTable.clear();
}

const std::string& MessageText(const MessageTables& tables, int index) {
  static const std::string kEmpty;
  // The reference returned here points into MessageTable and is no longer valid once
  // SelectLanguage assigns to it. The static empty string lives for the whole run.
  if (index < 0 || size_t(index) >= tables.MessageTable.size()) return kEmpty;
  return tables.MessageTable[size_t(index)];
}

std::string ExecutableDir() {
  std::string path(256, '\0');
  for (;;) {
    // readlink writes no NUL and cuts silently at the buffer size, so a result equal to the size
    // may have been cut. With 256 bytes and a 300-byte path it returns 256, the buffer doubles to
    // 512, and the next call returns 300.
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::string();
    if (size_t(n) < path.size()) {
      path.resize(size_t(n));
      break;
    }
    path.resize(path.size() * 2);  // a long path is read whole, never cut
  }
  std::string_view trimmed = TrimControl(path);
  size_t slash = trimmed.rfind('/');
  // With no "/", the result is empty, and LoadLocalTable then looks in the working directory.
  if (slash == std::string_view::npos) return std::string();
  // The slash is kept: "/usr/bin/prog" gives "/usr/bin/".
  return std::string(trimmed.substr(0, slash + 1));
}

}  // namespace kelvaro
