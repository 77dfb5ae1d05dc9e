/*
 * Checks the message tables: a fixed English table of 79 texts by index, and a "locallan" file
 * loaded into the local table, where each line fills one index and English fills the indexes past
 * the file's lines. A language choice copies one of the two tables into the table MessageText
 * reads, and ExecutableDir is checked as well. Each test builds its own tables in the order
 * BuildEnglishTable, LoadLocalTable, then SelectLanguage, and uses a directory of its own made by
 * LocalFileDir.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "localisation/message_table.h"

namespace kelvaro {
namespace {

// A fresh directory for one "locallan" file.
class LocalFileDir {
 public:
  // mkdtemp fills the X's in place to make a new, unique directory. The slash is added so that
  // path() + "locallan" names the file directly; path() is also what LoadLocalTable receives.
  LocalFileDir() {
    char pattern[] = "/tmp/kelvaro-locallan-XXXXXX";
    path_ = ::mkdtemp(pattern);
    path_ += "/";
  }
  // Removes the file first, because rmdir fails on a directory that is not empty.
  ~LocalFileDir() {
    ::unlink((path_ + "locallan").c_str());
    ::rmdir(path_.c_str());
  }
  // Binary mode writes CR and LF bytes exactly as given, which the line-end cases depend on.
  void Write(const std::string& content) const {
    std::ofstream(path_ + "locallan", std::ios::binary) << content;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// For example, Numbered("L", 3) gives L0, L1, L2.
std::vector<std::string> Numbered(const std::string& stem, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

// Puts `end` between the lines, and after the last only when final_break is set: {"a","b"} with
// "\r\n" and false gives "a\r\nb".
std::string Joined(const std::vector<std::string>& lines, const std::string& end, bool final_break) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || final_break) text += end;
  }
  return text;
}

TEST(EnglishTable, HoldsTheBuiltInTextsByIndex) {
  MessageTables t;
  BuildEnglishTable(t);
  ASSERT_EQ(t.EnglishTable.size(), 79u);
  EXPECT_EQ(t.EnglishTable[0], "ENGLISH");
  EXPECT_EQ(t.EnglishTable[23], "file open error,be sure not used by SQLSERVER or other application");
  EXPECT_EQ(t.EnglishTable[32], "click YES for import all record for this table,from ");
  EXPECT_EQ(t.EnglishTable[34], "Prompt");
  EXPECT_EQ(t.EnglishTable[53], "object information was  found,please choose data file to get data information");
  EXPECT_EQ(t.EnglishTable[56],
            "1\\the program can process with common mdf fault,special treatment with special case ");
  EXPECT_EQ(t.EnglishTable[69], " to  import ? ");
  EXPECT_EQ(t.EnglishTable[78], "process VLF error");
  // These reserved indexes hold empty texts.
  for (int reserved : {22, 35, 36, 37, 38, 39, 40, 41, 42, 58, 59}) EXPECT_EQ(t.EnglishTable[reserved], "");
  for (const std::string& text : t.EnglishTable)
    for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << text;
}

// Every kind of line end splits lines, and an empty line between two others stays as an empty
// entry. A final break adds no empty entry, and a NUL ends the reading inside its line ("ab"). The
// 90-line file keeps all 90 entries, past English's 79. Bytes above 127 are kept as read,
// including the three at the start of the last line.
TEST(LocalTable, ReadingRules) {
  const std::vector<std::string> ten = Numbered("L", 10);
  const std::vector<std::string> ninety = Numbered("N", 90);
  struct Case {
    const char* name;
    std::string content;
    bool missing;                        // no file at all
    std::vector<std::string> from_file;  // entries read; the rest is English
  } cases[] = {
      {"missing file", "", true, {}},
      {"empty file", "", false, {}},
      {"CR LF, final break", Joined(ten, "\r\n", true), false, ten},
      {"CR LF, no final break", Joined(ten, "\r\n", false), false, ten},
      {"LF only", Joined(ten, "\n", true), false, ten},
      {"CR only", Joined(ten, "\r", false), false, ten},
      {"mixed ends", "a\r\nb\rc\nd", false, {"a", "b", "c", "d"}},
      {"empty middle line", "a\r\n\r\nc\r\n", false, {"a", "", "c"}},
      {"two empty lines, LF", "a\n\n\nd\n", false, {"a", "", "", "d"}},
      {"NUL in line 5", "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nab" + std::string(1, '\0') + "cd\r\nl6\r\n", false,
       {"l0", "l1", "l2", "l3", "l4", "ab"}},
      {"long file of 90 lines", Joined(ninety, "\r\n", true), false, ninety},
      {"bytes above 127 kept", "\xD6\xD0\xCE\xC4\r\n\xEF\xBB\xBFx", false, {"\xD6\xD0\xCE\xC4", "\xEF\xBB\xBFx"}},
  };
  MessageTables english;
  BuildEnglishTable(english);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalFileDir dir;
    if (!c.missing) dir.Write(c.content);
    MessageTables t;
    BuildEnglishTable(t);
    LoadLocalTable(t, dir.path());
    // Pads with English from the first index the file did not fill: six entries read leave indexes
    // 6 to 78 in English.
    std::vector<std::string> expected = c.from_file;
    for (size_t i = expected.size(); i < english.EnglishTable.size(); ++i)
      expected.push_back(english.EnglishTable[i]);
    EXPECT_EQ(t.LocalTable, expected);
    // Loading never changes the English table.
    EXPECT_EQ(t.EnglishTable, english.EnglishTable);
  }
}

TEST(LocalTable, FileLockedByAWriterReadsAsEnglish) {
  LocalFileDir dir;
  dir.Write("DEUTSCH\r\n");
  // An exclusive flock held on this separate descriptor makes the load fall back to English;
  // closing it frees the lock, so the next load reads the file.
  int fd = ::open((dir.path() + "locallan").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  MessageTables t;
  BuildEnglishTable(t);
  LoadLocalTable(t, dir.path());
  EXPECT_EQ(t.LocalTable, t.EnglishTable);
  ::close(fd);
  LoadLocalTable(t, dir.path());
  EXPECT_EQ(t.LocalTable[0], "DEUTSCH");
}

TEST(SelectLanguage, CopiesTheChosenTable) {
  LocalFileDir dir;
  dir.Write("DEUTSCH\r\nTitel\r\n");
  MessageTables t;
  BuildEnglishTable(t);
  LoadLocalTable(t, dir.path());

  // Choice 2 selects the local table. The file filled only indexes 0 and 1, so index 34 shows the
  // English padding.
  SelectLanguage(t, 2);
  EXPECT_EQ(MessageText(t, 0), "DEUTSCH");
  EXPECT_EQ(MessageText(t, 1), "Titel");
  EXPECT_EQ(MessageText(t, 34), "Prompt");

  // Edits of the local table after a selection do not reach the copy, and
  // English stays the built-in text.
  t.LocalTable[34] = "Hinweis";
  EXPECT_EQ(MessageText(t, 34), "Prompt");
  SelectLanguage(t, 1);
  EXPECT_EQ(MessageText(t, 0), "ENGLISH");
  EXPECT_EQ(MessageText(t, 1), "KELVARO(MSSQL data recover V3.0)----------Quenfor");

  // A choice other than 1 or 2 leaves the message table empty, so every lookup gives an empty
  // string.
  for (int choice : {0, 3, -1}) {
    SelectLanguage(t, choice);
    EXPECT_TRUE(t.MessageTable.empty());
    EXPECT_EQ(MessageText(t, 34), "");
  }
  SelectLanguage(t, 1);
  // Indexes outside 0 to 78 give an empty string.
  EXPECT_EQ(MessageText(t, 79), "");
  EXPECT_EQ(MessageText(t, -1), "");
}

TEST(ExecutableDir, IsTheDirectoryOfThisTestWithItsSlash) {
  std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_EQ(dir.back(), '/');
  // The directory must be absolute, end in a slash, and hold this test's own executable.
  EXPECT_EQ(::access((dir + "message_table_test").c_str(), X_OK), 0) << dir;
}

}  // namespace
}  // namespace kelvaro
