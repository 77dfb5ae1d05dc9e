// The statements of the data export (see insert_statement.h).
#include "export/insert_statement.h"

#include "common/number_forms.h"
#include "export/table_script.h"
#include "record/column_types.h"
#include "record/value_decoder.h"

namespace kelvaro {

namespace {

// kNone and any value outside the enumerators map to kOmit.
ValueForm FormOf(LiteralForm literal) {
  switch (literal) {
    case LiteralForm::kVerbatim: return ValueForm::kVerbatim;
    case LiteralForm::kQuoted: return ValueForm::kQuoted;
    case LiteralForm::kNQuoted: return ValueForm::kNQuoted;
    case LiteralForm::kNone: break;
  }
  return ValueForm::kOmit;
}

// The form of a type in the script file and in a SQL Server (the table of
// column types); kOmit for a type with no export form.
ValueForm SqlServerForm(const ColumnDescriptor& column, bool script) {
  const ColumnType* type = ColumnTypeOf(column);
  // A type missing from the table, or with no literal form, is left out of both SQL Server targets
  // even if it has a bound form.
  if (type == nullptr || type->literal == LiteralForm::kNone) return ValueForm::kOmit;
  // The script file writes every value as a literal, so the bound form is never consulted for it.
  if (script) return FormOf(type->literal);
  // For a live server the bound form decides; kLiteral falls through to the same literal form the
  // script file uses.
  switch (type->bound) {
    case BoundForm::kString: return ValueForm::kParamString;
    case BoundForm::kText: return ValueForm::kParamText;
    case BoundForm::kBinary: return ValueForm::kParamBinary;
    case BoundForm::kLiteral: break;
  }
  return FormOf(type->literal);
}

ValueForm SqliteForm(const ColumnDescriptor& column) {
  const ColumnType* type = ColumnTypeOf(column);
  // Only the SQLite affinity and the type's text kind decide: BLOB binds bytes, character text
  // binds as text, and every other type binds as a string.
  if (type == nullptr || type->sqlite == SqliteAffinity::kNone) return ValueForm::kOmit;
  if (type->sqlite == SqliteAffinity::kBlob) return ValueForm::kParamBinary;
  if (IsCharacterText(type->text)) return ValueForm::kParamText;
  return ValueForm::kParamString;
}

// A cell written into a statement as it stands must be one plain word of
// a number or a 0x binary: letters, digits, ".", "+", "-" ("-12", "1.5E-5",
// "-INF", "0x01AB"), and no "--", which would start a comment. Anything
// else (a space, a comma, a quote, a bracket, a parenthesis, a NUL, a line
// break) would be read as more of the statement.
bool IsPlainWord(std::string_view cell) {
  // An empty cell is never a plain word.
  if (cell.empty() || cell.find("--") != std::string_view::npos) return false;
  for (char c : cell) {
    // The tests are ASCII ranges, so bytes above 127 fail whatever the signedness of char.
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                       c == '+' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// -1 marks a non-hex character; DecodeHexCell then refuses the whole cell.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool IsCharacterType(int32_t xtype) {
  const ColumnType* type = FindColumnType(xtype);
  // A type code missing from the table counts as non-character, so its empty cell becomes null.
  return type != nullptr && IsCharacterText(type->text);
}

ValueForm ExportValueForm(const ColumnDescriptor& column, ExportTargetKind kind) {
  switch (kind) {
    case ExportTargetKind::kScriptFile: return SqlServerForm(column, true);
    case ExportTargetKind::kSqlServer: return SqlServerForm(column, false);
    case ExportTargetKind::kSqlite: return SqliteForm(column);
  }
  // Reached only for a kind value outside the enumerators.
  return ValueForm::kOmit;
}

std::string_view SqliteColumnType(const ColumnDescriptor& column) {
  const ColumnType* type = ColumnTypeOf(column);
  // An empty view for a type missing from the table; SqliteTableStatement then writes that column
  // with no type word.
  return type != nullptr ? SqliteAffinityName(type->sqlite) : std::string_view();
}

std::string QuoteLiteral(std::string_view text, bool national) {
  std::string out;
  // The reserve covers the optional N and the two quotes; each doubled quote grows the string past
  // it.
  out.reserve(text.size() + 3);
  if (national) out += 'N';
  out += '\'';
  for (char c : text) {
    out += c;
    // For example it's becomes 'it''s'.
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::optional<std::vector<uint8_t>> DecodeHexCell(std::string_view cell) {
  // "0x" alone passes: its empty remainder yields an empty byte vector, not nullopt.
  if (cell.size() < 2 || cell[0] != '0' || (cell[1] != 'x' && cell[1] != 'X')) return std::nullopt;
  cell.remove_prefix(2);
  // An odd digit count such as "0x1AB" is refused rather than padded.
  if (cell.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(cell.size() / 2);
  for (size_t i = 0; i < cell.size(); i += 2) {
    const int high = HexDigit(cell[i]);
    const int low = HexDigit(cell[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example "0x01AB" gives the bytes 1 and 171 (10 * 16 + 11).
    bytes.push_back(uint8_t(high * 16 + low));
  }
  return bytes;
}

// The indexes stay in ascending descriptor order; ColumnList and BuildInsertStatement take the
// same vector, so names and values line up.
std::vector<size_t> ExportedColumns(const ColumnDescriptors& columns, ExportTargetKind kind) {
  std::vector<size_t> exported;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (ExportValueForm(columns[c], kind) != ValueForm::kOmit) exported.push_back(c);
  }
  return exported;
}

namespace {

}  // namespace

std::string TargetName(std::string_view name, ExportTargetKind kind) {
  if (kind != ExportTargetKind::kSqlite) return BracketName(name);
  std::string quoted = "\"";
  for (char c : name) {
    // For example a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

namespace {

// A datetime or smalldatetime text ("1996-07-04 00:00:00.000") in the ISO
// 8601 form SQL Server reads the same under every date format and language
// setting ("1996-07-04T00:00:00.000"); with a space it reads the date part
// by the session's date order.
std::string IsoDateTimeText(std::string_view cell) {
  std::string text(cell);
  // Only the space at index 10 after a text shaped like yyyy-mm-dd is replaced; the size check
  // keeps indexes 4, 7 and 10 inside the text, and any other text is returned unchanged.
  if (text.size() > 10 && text[10] == ' ' && text[4] == '-' && text[7] == '-') text[10] = 'T';
  return text;
}

// The places a SQLite TEXT value of an exact number keeps: the column's
// scale for decimal and numeric, four for money and smallmoney; -1 for
// every other type.
int KeptScale(const ColumnDescriptor& column) {
  switch (column.xtype) {
    case kTypeDecimal:
    // The scale is clamped to 0..38; a scale of 0 makes ScaledNumberText return the cell
    // unchanged.
    case kTypeNumeric: return column.xscale < 0 ? 0 : (column.xscale > 38 ? 38 : column.xscale);
    case kTypeMoney:
    case kTypeSmallMoney: return 4;
    default: return -1;
  }
}

}  // namespace

std::string ScaledNumberText(std::string_view cell, int scale) {
  std::string text(cell);
  // A scale of 0 or below and an empty cell come back unchanged.
  if (scale <= 0 || text.empty()) return text;
  // An exponent such as "1E5" or a "+" fails this test.
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '-' && c != '.') return text;  // not a plain number: as it stands
  }
  const size_t point = text.find('.');
  // Counts the characters after the first point: "10.5" has its point at index 2 and size 4, so 1
  // place.
  const size_t places = point == std::string::npos ? 0 : text.size() - point - 1;
  // Never shortens a fraction: "1.23456" at scale 4 stays as it is.
  if (places >= size_t(scale)) return text;
  // A whole number gets its point first: "14" at scale 4 becomes "14." and then "14.0000".
  if (point == std::string::npos) text += '.';
  text.append(size_t(scale) - places, '0');
  return text;
}

// Names are joined by commas without spaces; an empty exported list gives an empty string.
std::string ColumnList(const ColumnDescriptors& columns, const std::vector<size_t>& exported, ExportTargetKind kind) {
  std::string list;
  for (size_t i = 0; i < exported.size(); ++i) {
    if (i > 0) list += ',';
    list += TargetName(columns[exported[i]].name, kind);
  }
  return list;
}

std::string ExportTableName(std::string_view tableName, ExportTargetKind kind) {
  std::string name(TrimControl(tableName));
  // Only the exact lower-case name is renamed, and the script file keeps the name as read.
  if (kind != ExportTargetKind::kScriptFile && name == "sysobjvalues") name += "kpw";
  return name;
}

// The head ends at the open parenthesis of the values; BuildInsertStatement appends the cells and
// the closing parenthesis.
std::string InsertHead(std::string_view tableName, const ColumnDescriptors& columns,
                       const std::vector<size_t>& exported, ExportTargetKind kind) {
  std::string head = kind == ExportTargetKind::kScriptFile ? "insert into " : " insert into ";
  head += TargetName(ExportTableName(tableName, kind), kind);
  head += '(';
  head += ColumnList(columns, exported, kind);
  head += ") values (";
  return head;
}

// The name is bracketed as given and not passed through ExportTableName, unlike InsertHead.
std::string IdentityInsertStatement(std::string_view tableName, bool on) {
  return "set identity_insert " + BracketName(tableName) + (on ? " on" : " off");
}

std::string SqliteTableStatement(std::string_view tableName, const ColumnDescriptors& columns,
                                 const std::vector<size_t>& exported) {
  // The table name is quoted as given, without ExportTableName's trimming or renaming.
  std::string statement = "create table " + TargetName(tableName, ExportTargetKind::kSqlite) + "( ";
  for (size_t i = 0; i < exported.size(); ++i) {
    const ColumnDescriptor& column = columns[exported[i]];
    if (i > 0) statement += ',';
    statement += TargetName(column.name, ExportTargetKind::kSqlite);
    statement += ' ';
    statement += SqliteColumnType(column);
    // Every column is declared nullable, and no key or constraint is written.
    statement += " null";
  }
  statement += ')';
  return statement;
}

// text and traceText are built side by side and differ only at bound values, where text gets "?"
// and traceText ":p" plus the descriptor index; values gets exactly one entry per placeholder, in
// column order.
void BuildInsertStatement(std::string_view head, const ColumnDescriptors& columns,
                          const std::vector<size_t>& exported, const RowValues& row, ExportTargetKind kind,
                          InsertStatement& out) {
  // out is reused from row to row, so every field is reset before the cells are added.
  out.text.assign(head);
  out.traceText.assign(head);
  out.values.clear();
  out.unusable.clear();
  for (size_t i = 0; i < exported.size(); ++i) {
    const size_t c = exported[i];
    const ColumnDescriptor& column = columns[c];
    if (i > 0) {
      out.text += ',';
      out.traceText += ',';
    }
    // A row shorter than the descriptors reads the missing cells as the absent-value text, so they
    // become null.
    const std::string_view cell = c < row.size() ? std::string_view(row[c]) : kAbsentValueText;
    const ValueForm form = ExportValueForm(column, kind);
    // An empty cell stays an empty string only for a character type.
    const bool isNull = cell == kAbsentValueText || (cell.empty() && !IsCharacterType(column.xtype));
    // A cell starting with LobMarker still points at a large value instead of holding it.
    const bool isPointer = cell.starts_with(LobMarker);
    std::optional<std::vector<uint8_t>> bytes;
    // Hex is decoded only for a bound binary cell that is neither null nor a pointer; bytes stays
    // empty otherwise.
    if (!isNull && !isPointer && form == ValueForm::kParamBinary) bytes = DecodeHexCell(cell);
    // A null cell is never unusable; a pointer is unusable in any form, a binary cell only when
    // its hex failed, a verbatim cell only when it is not a plain word.
    const bool unusable = !isNull && (isPointer || (form == ValueForm::kParamBinary && !bytes.has_value()) ||
                                      (form == ValueForm::kVerbatim && !IsPlainWord(cell)));
    if (unusable) out.unusable.push_back(c);

    const bool parameter = form == ValueForm::kParamString || form == ValueForm::kParamText ||
                           form == ValueForm::kParamBinary;
    // Null and unusable cells share one path: a bound form still takes a placeholder with a null
    // value, so the placeholder count matches values; a literal form writes null.
    if (isNull || unusable) {
      if (parameter) {
        out.values.push_back(BoundValue::Null());
        out.text += '?';
        out.traceText += ":p" + std::to_string(c);
      } else {
        out.text += "null";
        out.traceText += "null";
      }
      continue;
    }
    std::string literal;
    switch (form) {
      // An index taken from ExportedColumns with the same kind never has kOmit; this case leaves
      // literal empty, so nothing is written for the cell.
      case ValueForm::kOmit:
        break;
      case ValueForm::kVerbatim: literal.assign(cell); break;
      case ValueForm::kQuoted:
        // datetime and smalldatetime are rewritten with a "T" before quoting; other quoted types
        // keep their text.
        literal = column.xtype == kTypeDateTime || column.xtype == kTypeSmallDateTime ? QuoteLiteral(IsoDateTimeText(cell))
                                                                                       : QuoteLiteral(cell);
        break;
      case ValueForm::kNQuoted: literal = QuoteLiteral(cell, true); break;
      case ValueForm::kParamString:
        // Only the SQLite target fills exact numbers to their scale, for example money "32.38"
        // becomes "32.3800"; other types, with KeptScale -1, bind the cell unchanged.
        if (kind == ExportTargetKind::kSqlite && KeptScale(column) >= 0) {
          out.values.push_back(BoundValue::String(ScaledNumberText(cell, KeptScale(column))));
        } else {
          out.values.push_back(BoundValue::String(std::string(cell)));
        }
        break;
      case ValueForm::kParamText: out.values.push_back(BoundValue::Text(std::string(cell))); break;
      // Reaching this case means the cell was neither null nor unusable, so DecodeHexCell
      // succeeded and *bytes holds a value to move from.
      case ValueForm::kParamBinary: out.values.push_back(BoundValue::Binary(std::move(*bytes))); break;
    }
    if (parameter) {
      out.text += '?';
      out.traceText += ":p" + std::to_string(c);
    } else {
      out.text += literal;
      out.traceText += literal;
    }
  }
  out.text += ')';
  out.traceText += ')';
  // Only the script file ends each statement with a semicolon; the database targets take one
  // statement per execution.
  if (kind == ExportTargetKind::kScriptFile) {
    out.text += ';';
    out.traceText += ';';
  }
}

}  // namespace kelvaro
