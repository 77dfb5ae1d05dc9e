#pragma once
// IsWholeExpression: whether a stored default, check or computed-column text
// is one parenthesized T-SQL expression and nothing more, so that writing it
// into a CREATE TABLE cannot end the statement and start another.
//
// SQL Server stores these texts with outer parentheses: "((0))",
// "([UnitPrice]>=(0))", "(getdate())". The check walks the text once:
// '...' literals (a doubled ' inside), [...] names (a doubled ] inside) and
// "..." names are skipped whole; outside them the parentheses must balance,
// the depth must not reach 0 before the last character, and no ';', no
// comment start ("--", "/*") and no line break may appear. A text that fails
// (damaged bytes, or one written to attack the script) is reported by the
// reader and left out, never written.

#include <string_view>

namespace kelvaro {

bool IsWholeExpression(std::string_view text);

}  // namespace kelvaro
