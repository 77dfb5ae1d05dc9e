// Splits a statement at its quotes (sql_tokens.h).
#include "sql_tokens.h"

#include <cctype>

namespace kelvaro::fuzz {

namespace {

// The quoted token that starts at `at` (its opening quote), closed by
// `close`, a doubled `close` standing for one. Moves `at` past it; nothing
// when it never closes.
std::optional<std::string> Quoted(std::string_view s, size_t& at, char close) {
  std::string out;
  size_t from = at + 1;
  while (true) {
    const size_t i = s.find(close, from);
    if (i == std::string_view::npos) return std::nullopt;
    out.append(s.substr(from, i - from));
    // A doubled closing quote stands for one and the scan goes on after both, so the body of
    // [a]]b] comes out as "a]b".
    if (i + 1 < s.size() && s[i + 1] == close) {
      out += close;
      from = i + 2;
      continue;
    }
    // Only a lone closing quote ends the token; `at` now points just past it, and it is left as it
    // was when the token never closes.
    at = i + 1;
    return out;
  }
}

}  // namespace

std::optional<std::vector<SqlToken>> SplitStatement(std::string_view s, SqlDialect dialect) {
  std::vector<SqlToken> tokens;
  std::string plain;
  auto flush = [&] {
    if (!plain.empty()) tokens.push_back({SqlToken::Kind::kPlain, std::move(plain)});
    plain.clear();
  };
  // In T-SQL a name opens with '[' and closes with ']'; in SQLite both ends are '"'.
  const char nameOpen = dialect == SqlDialect::kTSql ? '[' : '"';
  const char nameClose = dialect == SqlDialect::kTSql ? ']' : '"';
  size_t at = 0;
  while (at < s.size()) {
    const char c = s[at];
    SqlToken::Kind kind = SqlToken::Kind::kPlain;
    char close = 0;
    if (c == nameOpen) {
      kind = SqlToken::Kind::kName;
      close = nameClose;
    } else if (c == '\'') {
      kind = SqlToken::Kind::kText;
      close = '\'';
    } else if (dialect == SqlDialect::kTSql && (c == 'N' || c == 'n') && at + 1 < s.size() && s[at + 1] == '\'' &&
               (plain.empty() || !(std::isalnum(static_cast<unsigned char>(plain.back())) || plain.back() == '_'))) {
      // Reached only when the N starts a word: after a letter, digit or underscore, as in
      // "COLUMN'x'", the N stays plain and the quote that follows opens a kText token instead.
      kind = SqlToken::Kind::kNText;
      close = '\'';
      // Skipping the N leaves `at` on the quote, which Quoted takes as the opening one.
      ++at;  // the N
    }
    if (kind == SqlToken::Kind::kPlain) {
      plain += c;
      ++at;
      continue;
    }
    std::optional<std::string> text = Quoted(s, at, close);
    // One unclosed quote makes the whole statement unreadable, and the tokens gathered so far are
    // dropped.
    if (!text) return std::nullopt;
    // The plain run before the quote goes in first, so the tokens keep the statement's order.
    flush();
    tokens.push_back({kind, std::move(*text)});
  }
  flush();
  return tokens;
}

std::vector<std::string> NamesOf(const std::vector<SqlToken>& tokens) {
  std::vector<std::string> names;
  for (const SqlToken& t : tokens) {
    if (t.kind == SqlToken::Kind::kName) names.push_back(t.text);
  }
  return names;
}

std::vector<std::string> LiteralsOf(const std::vector<SqlToken>& tokens) {
  std::vector<std::string> literals;
  for (const SqlToken& t : tokens) {
    if (t.kind == SqlToken::Kind::kText || t.kind == SqlToken::Kind::kNText) literals.push_back(t.text);
  }
  return literals;
}

std::string PlainOf(const std::vector<SqlToken>& tokens) {
  std::string plain;
  for (const SqlToken& t : tokens) {
    if (t.kind != SqlToken::Kind::kPlain) continue;
    // flush never pushes an empty run, so each blank here separates two runs that both hold text.
    if (!plain.empty()) plain += ' ';
    plain += t.text;
  }
  return plain;
}

}  // namespace kelvaro::fuzz
