// The stored default, check and computed-column texts written into a CREATE
// TABLE: what SQL Server stores passes, anything that could end the
// statement (a text from damaged bytes, or one made to attack the script)
// does not.

#include <gtest/gtest.h>

#include <string>

#include "schema/expression_check.h"

namespace kelvaro {
namespace {

TEST(ExpressionCheckTest, StoredExpressionsPassAndEscapesDoNot) {
  const struct {
    std::string text;
    bool whole;
  } cases[] = {
      {"((0))", true},
      {"([UnitPrice]>=(0))", true},
      {"([BirthDate] < getdate())", true},
      {"(getdate())", true},
      {"('a;b--c/*d')", true},  // inside a literal nothing counts
      {"('it''s')", true},
      {"(N'x)')", true},
      {"([a]]b;]>(1))", true},
      {"(\"q\"\";\">(1))", true},
      {"([x] like '%[a-z]%')", true},
      {"(0)); drop table [t]; --(", false},
      {"(0)) drop table t (", false},
      {"(0)(1)", false},
      {"((0)", false},
      {"(0))", false},
      {"(0 -- x)", false},
      {"(0 /* x */)", false},
      {"(0\nGO\n)", false},
      {"('open)", false},
      {"([open)", false},
      {std::string("(0\0)", 4), false},
      {"", false},
      {"0", false},
      {"()", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWholeExpression(c.text), c.whole) << c.text;
  }
}

}  // namespace
}  // namespace kelvaro
