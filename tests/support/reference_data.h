#pragma once
// The published rows of the reference databases, read from their install
// scripts (../shared/fixtures/reference), and the texts the value decoder
// makes of the same values once SQL Server has stored them.
//
// ParseInsertScripts reads every INSERT statement of a script:
//   INSERT [INTO] name [(column, ...)] VALUES (value, ...)
// with name plain, "quoted", [bracketed] or schema.name; values NULL,
// numbers (with sign), $money, 'text' ('' for a quote), N'text', 0xhex and
// function calls such as getdate(). Comments and other statements are
// passed over; an INSERT that does not parse is skipped. Texts come out in
// UTF-8: the caller gives the script as UTF-8 (ReadScriptFile converts an
// OEM or UTF-16 file first).
//
// DecoderForm maps one script value onto the text the decoder gives for it
// in a column of the described type: money and decimal without trailing
// zeros, datetime as "yyyy-mm-dd hh:mm:ss.mmm" (rounded to 1/300 s as the
// server stores it), smalldatetime as "yyyy-mm-dd hh:mm:00", bit as 0/1, char
// and nchar padded with blanks, binary as "0x" + upper-case hex (zero-padded
// for binary(n)), uniqueidentifier in stored byte order, real/float in the
// 15-digit general form. nullopt when the stored value cannot be known from
// the script (a function call such as getdate(), a timestamp).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"

namespace kelvaro::testing {

struct ScriptValue {
  enum Kind { kNull, kNumber, kMoney, kText, kUnicodeText, kBinary, kFunction };
  Kind kind = kNull;
  // kNumber/kMoney: the digits as written, sign included, "$" removed;
  // kText/kUnicodeText: the text with quotes undone (UTF-8); kBinary: the hex
  // digits after "0x", upper case; kFunction: the function name, lower case.
  std::string text;
};

// One INSERT statement.
struct ScriptRow {
  std::string table;                 // unquoted, without schema
  std::vector<std::string> columns;  // the statement's column list (may be empty)
  std::vector<ScriptValue> values;
};

enum class ScriptEncoding { kUtf8, kOem850, kUtf16le };

// The file as UTF-8 text; empty when it cannot be read.
std::string ReadScriptFile(const std::string& path, ScriptEncoding encoding);

// Every INSERT of `script`, in script order.
std::vector<ScriptRow> ParseInsertScripts(std::string_view script);

// The rows of one table (names compared case-insensitively), in script order.
std::vector<ScriptRow> RowsOf(const std::vector<ScriptRow>& rows, std::string_view table);

// The decoder's text of `value` in a column like `column` (see above).
std::optional<std::string> DecoderForm(const ScriptValue& value, const ColumnDescriptor& column);

// Parts of DecoderForm, for tests that build expectations by hand.
// A date literal ("7/4/1996", "06/12/94", "2002-07-30 00:00:00",
// "1996-07-04T10:00:00.123") as "yyyy-mm-dd hh:mm:ss.mmm"; nullopt when the
// text is no date.
std::optional<std::string> DateTimeForm(std::string_view literal);
// A decimal literal without trailing fraction zeros and leading zeros
// ("$20.00" -> "20", "-0.50" -> "-0.5"); nullopt when no number.
std::optional<std::string> ExactNumberForm(std::string_view literal);
// "6F9619FF-8B86-D011-B42D-00C04FC964FF" as the decoder shows the stored
// bytes: "0xFF19966F868B11D0B42D00C04FC964FF".
std::optional<std::string> GuidForm(std::string_view literal);

}  // namespace kelvaro::testing
