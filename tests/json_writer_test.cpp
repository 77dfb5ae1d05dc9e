// The JSON writer of the machine-readable output: every byte string, names
// read out of damaged files included, gives a string that a strict reader
// accepts and that decodes to the same text (invalid UTF-8 bytes to
// U+FFFD); the writer's commas and nesting; and the strict test reader
// itself refusing what is not JSON, so that the output tests can trust it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_writer.h"
#include "support/json_parse.h"

namespace kelvaro {
namespace {

using testing::JsonValue;
using testing::ParseJson;

const std::string kReplacement = "\xEF\xBF\xBD";

// Each case goes through AppendJsonString and then back through the strict reader, so a string
// passes only if the writer's output is valid JSON and decodes to the expected text, not merely if
// it looks right.
TEST(JsonWriterTest, HostileStringsStayValidJson) {
  struct Case {
    const char* what;
    std::string input;
    std::string written;  // the JSON text, quotes included ("" when not checked)
    std::string decoded;  // what a reader gets back
  };
  // Cases with an empty `written` leave the escape form open and check only the decoded text; for
  // example "x\xE2\x82" must come back as x followed by two replacement characters, one for each
  // byte of the cut sequence.
  const std::vector<Case> cases = {
      {"plain", "Orders", "\"Orders\"", "Orders"},
      {"empty", "", "\"\"", ""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
      {"NUL inside", std::string("a\0b", 3), "\"a\\u0000b\"", std::string("a\0b", 3)},
      {"other controls", "\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\"", "\x01\x1f\x7f"},
      {"slash as it is", "a/b", "\"a/b\"", "a/b"},
      {"two-byte UTF-8", "M\xC3\xBCnster", "\"M\xC3\xBCnster\"", "M\xC3\xBCnster"},
      {"three-byte UTF-8", "\xE2\x82\xAC", "\"\xE2\x82\xAC\"", "\xE2\x82\xAC"},
      {"four-byte UTF-8", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},
      {"line separator passes", "\xE2\x80\xA8", "", "\xE2\x80\xA8"},
      {"stray continuation byte", "a\x80z", "\"a\\ufffdz\"", "a" + kReplacement + "z"},
      {"Latin-1 byte", "Caf\xE9", "\"Caf\\ufffd\"", "Caf" + kReplacement},
      {"cut sequence at the end", "x\xE2\x82", "", "x" + kReplacement + kReplacement},
      {"cut sequence before ASCII", "\xC3" "A", "", kReplacement + "A"},
      {"overlong slash", "\xC0\xAF", "", kReplacement + kReplacement},
      {"overlong three-byte", "\xE0\x80\xAF", "", kReplacement + kReplacement + kReplacement},
      {"surrogate in UTF-8", "\xED\xA0\x80", "", kReplacement + kReplacement + kReplacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "", kReplacement + kReplacement + kReplacement + kReplacement},
      {"bytes F5..FF", "\xF5\xFF", "", kReplacement + kReplacement},
      {"mixed", "t\x01\"\xFF\\\xC3\xA9", "", "t\x01\"" + kReplacement + "\\\xC3\xA9"},
  };
  for (const Case& c : cases) {
    std::string out;
    // `out` starts empty for every case, so the comparison sees just this one string with its
    // quotes.
    AppendJsonString(c.input, out);
    if (!c.written.empty()) {
      EXPECT_EQ(out, c.written) << c.what;
    }
    std::string error;
    const auto value = ParseJson(out, &error);
    // ASSERT rather than EXPECT, because the kind and text checks below would dereference an empty
    // optional.
    ASSERT_TRUE(value.has_value()) << c.what << ": " << error << " in " << out;
    EXPECT_EQ(value->kind, JsonValue::Kind::kString) << c.what;
    EXPECT_EQ(value->string, c.decoded) << c.what;
  }
  // Every single byte, and every pair of bytes, alone in a string.
  for (int a = 0; a < 256; ++a) {
    // b of -1 stands for "no second byte", so this loop covers 256 single bytes and 65536 pairs;
    // only acceptance by the strict reader is checked here, not the decoded text.
    for (int b = -1; b < 256; ++b) {
      std::string input(1, char(a));
      if (b >= 0) input += char(b);
      std::string out;
      AppendJsonString(input, out);
      std::string error;
      ASSERT_TRUE(ParseJson(out, &error).has_value()) << a << " " << b << ": " << error;
    }
  }
}

// The writer has to place commas between array items and between key/value pairs, but never after
// a key or inside an empty container; the expected text below checks all of these at once.
TEST(JsonWriterTest, NestingAndSeparators) {
  JsonWriter json;
  EXPECT_TRUE(json.empty());
  json.BeginObject();
  json.Key("name");
  json.String("x\ty");
  json.Key("list");
  json.BeginArray();
  json.Int(1);
  json.Int(-2);
  json.BeginObject();
  json.EndObject();
  json.BeginArray();
  json.EndArray();
  json.Null();
  json.EndArray();
  json.Key("flag");
  json.Bool(false);
  json.Key("big");
  // INT64_MIN is the one int64 whose magnitude does not fit in int64, so both its printing and its
  // parsing back must handle it without negating it.
  json.Int(INT64_MIN);
  json.EndObject();
  EXPECT_EQ(json.text(),
            "{\"name\":\"x\\ty\",\"list\":[1,-2,{},[],null],\"flag\":false,\"big\":-9223372036854775808}");
  const auto value = ParseJson(json.text());
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["list"].items.size(), 5u);
  EXPECT_EQ((*value)["big"].integer, INT64_MIN);
  // A lookup of a key the object lacks yields a null value rather than failing.
  EXPECT_TRUE((*value)["missing"].IsNull());
}

// The bad texts cover trailing commas, a missing separator, unquoted keys, a leading zero,
// incomplete numbers, raw control characters in strings, unknown escapes, lone or unpaired
// surrogate escapes, invalid raw UTF-8 bytes and text after a complete value.
TEST(JsonWriterTest, StrictReaderRefusesWhatIsNotJson) {
  const std::vector<std::string> bad = {
      "",
      "{",
      "{\"a\":1,}",
      "[1,]",
      "[1 2]",
      "{\"a\" 1}",
      "{a:1}",
      "01",
      "1.",
      "-",
      "1e",
      "\"tab\there\"",
      "\"line\nbreak\"",
      "\"\\x41\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"\xFF\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"unterminated",
      "true false",
      "nul",
      "{} x",
      "'single'",
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseJson(text).has_value()) << text;
  // The good texts include surrounding whitespace, an exponent with a sign and a surrogate pair
  // escape, so the refusals above are not simply the reader refusing everything.
  const std::vector<std::string> good = {"0", "-1.5e+3", " [ ] ", "{\"a\":[true,null,\"\\u00e9\\ud83d\\ude00\"]}"};
  for (const std::string& text : good) EXPECT_TRUE(ParseJson(text).has_value()) << text;
}

}  // namespace
}  // namespace kelvaro
