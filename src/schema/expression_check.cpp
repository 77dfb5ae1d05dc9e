/*
 * Scans a stored expression text once, skipping quoted literals and bracketed or double-quoted
 * names, and accepts it only when it is one balanced parenthesized group with no statement end,
 * line break or comment start.
 */
#include "schema/expression_check.h"

namespace kelvaro {

bool IsWholeExpression(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '[' || c == '"') {
      const char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= text.size()) return false;  // never closed
        if (text[j] == close) {
          if (j + 1 < text.size() && text[j + 1] == close) {
            ++j;  // doubled: part of the literal or name
            continue;
          }
          break;
        }
      }
      i = j;
      continue;
    }
    if (c == ';' || c == '\n' || c == '\r' || c == '\0') return false;
    if ((c == '-' || c == '/') && i + 1 < text.size() && text[i + 1] == (c == '-' ? '-' : '*')) return false;
    if (c == '(') ++depth;
    if (c == ')') {
      --depth;
      // Reaching depth 0 before the last character means two groups side by side, as in "(1)+(2)",
      // so the text is refused.
      if (depth < 0 || (depth == 0 && i + 1 != text.size())) return false;
    }
  }
  return depth == 0;
}

}  // namespace kelvaro
