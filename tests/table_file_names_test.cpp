// File names of a whole-database dump: bytes no file system takes made
// "_", names that would be hidden, empty, "." or ".." or lose their end
// guarded, long names cut at a character boundary, and names kept unique in
// their directory with letter case ignored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recovery/table_file_names.h"

namespace kelvaro {
namespace {

TEST(TableFileNames, UnsafeBytesAndEdgesAreMadeSafe) {
  const struct {
    std::string table;
    std::string stem;
  } cases[] = {
      {"Orders", "Orders"},
      {"Order Details", "Order Details"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there\nnl\x7F", "tab_here_nl_"},
      {"", "_"},
      {".", "_._"},
      {"..", "_.._"},
      {".hidden", "_.hidden"},
      {"trailing ", "trailing _"},
      {"dots.", "dots._"},
      {"K\xC3\xA4se", "K\xC3\xA4se"},  // UTF-8 bytes stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileStem(c.table), c.stem) << c.table;

  // Cut at 200 bytes, never inside a two-byte character.
  const std::string longAscii(300, 'x');
  EXPECT_EQ(SafeFileStem(longAscii), std::string(200, 'x'));
  std::string longUtf8 = std::string(199, 'x');
  for (int i = 0; i < 10; ++i) longUtf8 += "\xC3\xA4";
  EXPECT_EQ(SafeFileStem(longUtf8), std::string(199, 'x'));
}

TEST(TableFileNames, NamesAreUniqueWithCaseIgnored) {
  const std::vector<std::string> tables = {"Orders", "orders", "a/b", "a:b", "ORDERS", "Orders~2", "x"};
  const std::vector<std::string> expected = {"Orders.csv", "orders~2.csv", "a_b.csv",  "a_b~2.csv",
                                             "ORDERS~3.csv", "Orders~2~2.csv", "x.csv"};
  EXPECT_EQ(UniqueFileNames(tables, ".csv"), expected);
  EXPECT_EQ(UniqueFileNames({"t", "T"}, ".tsv"), (std::vector<std::string>{"t.tsv", "T~2.tsv"}));
}

}  // namespace
}  // namespace kelvaro
