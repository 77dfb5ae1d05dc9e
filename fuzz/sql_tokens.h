#pragma once
// A statement split the way the server that runs it reads its quotes, for
// the injection checks of the export statements target.
//
// T-SQL (the script file, a SQL Server): [name] with "]]" inside standing
// for "]"; 'text' and N'text' with "''" standing for "'". SQLite: "name"
// with '""' standing for '"'; 'text' with "''". Everything else is plain
// text, kept as runs between the quoted tokens. A quote that never closes
// makes the statement unreadable (Split gives nothing).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::fuzz {

enum class SqlDialect { kTSql, kSqlite };

struct SqlToken {
  enum class Kind { kPlain, kName, kText, kNText };
  Kind kind = Kind::kPlain;
  std::string text;  // unquoted: what the server takes the name or the literal to be
};

std::optional<std::vector<SqlToken>> SplitStatement(std::string_view statement, SqlDialect dialect);

// The unquoted names of the statement, in order.
std::vector<std::string> NamesOf(const std::vector<SqlToken>& tokens);
// The unquoted literals ('...' and N'...'), in order.
std::vector<std::string> LiteralsOf(const std::vector<SqlToken>& tokens);
// The plain text of the statement: its plain runs joined by one blank.
std::string PlainOf(const std::vector<SqlToken>& tokens);

}  // namespace kelvaro::fuzz
