// The statements of the data export (see insert_statement.h).
#include "export/insert_statement.h"

#include "common/number_forms.h"
#include "export/table_script.h"
#include "record/value_decoder.h"

namespace kelvaro {

namespace {

constexpr int32_t kHierarchyIdUserType = 128;

// The form of a type in the script file and in a SQL Server; kOmit for a
// type with no export form.
ValueForm SqlServerForm(const ColumnDescriptor& column, bool script) {
  switch (column.xtype) {
    case 34:   // image
    case 165:  // varbinary
      return script ? ValueForm::kVerbatim : ValueForm::kParamBinary;
    case 35:   // text
    case 167:  // varchar
      return script ? ValueForm::kQuoted : ValueForm::kParamText;
    case 99:   // ntext
    case 231:  // nvarchar
      return script ? ValueForm::kNQuoted : ValueForm::kParamText;
    case 175:  // char
      return script ? ValueForm::kQuoted : ValueForm::kParamString;
    case 239:  // nchar
      return script ? ValueForm::kNQuoted : ValueForm::kParamString;
    case 98:   // sql_variant: its cell text, quoted in the script file
      return script ? ValueForm::kQuoted : ValueForm::kParamString;
    case 40: case 41: case 42: case 43:  // date, time, datetime2, datetimeoffset
    case 58: case 61:                    // smalldatetime, datetime
      return ValueForm::kQuoted;
    case 36:                             // uniqueidentifier
    case 48: case 52: case 56: case 127: // tinyint, smallint, int, bigint
    case 59: case 62:                    // real, float
    case 60: case 122:                   // money, smallmoney
    case 104: case 106: case 108:        // bit, decimal, numeric
    case 173: case 189:                  // binary, timestamp
      return ValueForm::kVerbatim;
    case 240:
      return column.xusertype == kHierarchyIdUserType ? ValueForm::kVerbatim : ValueForm::kOmit;
    default:
      return ValueForm::kOmit;
  }
}

ValueForm SqliteForm(const ColumnDescriptor& column) {
  const std::string_view type = SqliteColumnType(column);
  if (type.empty()) return ValueForm::kOmit;
  if (type == "BLOB") return ValueForm::kParamBinary;
  if (IsCharacterType(column.xtype)) return ValueForm::kParamText;
  return ValueForm::kParamString;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool IsCharacterType(int32_t xtype) {
  return xtype == 35 || xtype == 99 || xtype == 167 || xtype == 175 || xtype == 231 || xtype == 239;
}

ValueForm ExportValueForm(const ColumnDescriptor& column, ExportTargetKind kind) {
  switch (kind) {
    case ExportTargetKind::kScriptFile: return SqlServerForm(column, true);
    case ExportTargetKind::kSqlServer: return SqlServerForm(column, false);
    case ExportTargetKind::kSqlite: return SqliteForm(column);
  }
  return ValueForm::kOmit;
}

std::string_view SqliteColumnType(const ColumnDescriptor& column) {
  switch (column.xtype) {
    case 48: case 52: case 56: case 127: case 104:
      return "INTEGER";
    case 59: case 62:
      return "REAL";
    case 60: case 122: case 106: case 108:  // exact numbers keep their text
    case 40: case 41: case 42: case 43: case 58: case 61:
    case 35: case 99: case 167: case 175: case 231: case 239:
      return "TEXT";
    case 34: case 36: case 98: case 165: case 173: case 189:
      return "BLOB";
    case 240:
      return column.xusertype == kHierarchyIdUserType ? "BLOB" : "";
    default:
      return "";
  }
}

std::string QuoteLiteral(std::string_view text, bool national) {
  std::string out;
  out.reserve(text.size() + 3);
  if (national) out += 'N';
  out += '\'';
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::optional<std::vector<uint8_t>> DecodeHexCell(std::string_view cell) {
  if (cell.size() < 2 || cell[0] != '0' || (cell[1] != 'x' && cell[1] != 'X')) return std::nullopt;
  cell.remove_prefix(2);
  if (cell.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(cell.size() / 2);
  for (size_t i = 0; i < cell.size(); i += 2) {
    const int high = HexDigit(cell[i]);
    const int low = HexDigit(cell[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(uint8_t(high * 16 + low));
  }
  return bytes;
}

std::vector<size_t> ExportedColumns(const ColumnDescriptors& columns, ExportTargetKind kind) {
  std::vector<size_t> exported;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (ExportValueForm(columns[c], kind) != ValueForm::kOmit) exported.push_back(c);
  }
  return exported;
}

std::string ColumnList(const ColumnDescriptors& columns, const std::vector<size_t>& exported) {
  std::string list;
  for (size_t i = 0; i < exported.size(); ++i) {
    if (i > 0) list += ',';
    list += BracketName(columns[exported[i]].name);
  }
  return list;
}

std::string ExportTableName(std::string_view tableName, ExportTargetKind kind) {
  std::string name(TrimControl(tableName));
  if (kind != ExportTargetKind::kScriptFile && name == "sysobjvalues") name += "kpw";
  return name;
}

std::string InsertHead(std::string_view tableName, const ColumnDescriptors& columns,
                       const std::vector<size_t>& exported, ExportTargetKind kind) {
  std::string head = kind == ExportTargetKind::kScriptFile ? "insert into " : " insert into ";
  head += BracketName(ExportTableName(tableName, kind));
  head += '(';
  head += ColumnList(columns, exported);
  head += ") values (";
  return head;
}

std::string IdentityInsertStatement(std::string_view tableName, bool on) {
  return "set identity_insert " + BracketName(tableName) + (on ? " on" : " off");
}

std::string SqliteTableStatement(std::string_view tableName, const ColumnDescriptors& columns,
                                 const std::vector<size_t>& exported) {
  std::string statement = "create table " + BracketName(tableName) + "( ";
  for (size_t i = 0; i < exported.size(); ++i) {
    const ColumnDescriptor& column = columns[exported[i]];
    if (i > 0) statement += ',';
    statement += BracketName(column.name);
    statement += ' ';
    statement += SqliteColumnType(column);
    statement += " null";
  }
  statement += ')';
  return statement;
}

void BuildInsertStatement(std::string_view head, const ColumnDescriptors& columns,
                          const std::vector<size_t>& exported, const RowValues& row, ExportTargetKind kind,
                          InsertStatement& out) {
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
    const std::string_view cell = c < row.size() ? std::string_view(row[c]) : kAbsentValueText;
    const ValueForm form = ExportValueForm(column, kind);
    const bool isNull = cell == kAbsentValueText || (cell.empty() && !IsCharacterType(column.xtype));
    const bool isPointer = cell.starts_with(LobMarker);
    std::optional<std::vector<uint8_t>> bytes;
    if (!isNull && !isPointer && form == ValueForm::kParamBinary) bytes = DecodeHexCell(cell);
    const bool unusable = !isNull && (isPointer || (form == ValueForm::kParamBinary && !bytes.has_value()));
    if (unusable) out.unusable.push_back(c);

    const bool parameter = form == ValueForm::kParamString || form == ValueForm::kParamText ||
                           form == ValueForm::kParamBinary;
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
      case ValueForm::kOmit:
        break;
      case ValueForm::kVerbatim: literal.assign(cell); break;
      case ValueForm::kQuoted: literal = QuoteLiteral(cell); break;
      case ValueForm::kNQuoted: literal = QuoteLiteral(cell, true); break;
      case ValueForm::kParamString: out.values.push_back(BoundValue::String(std::string(cell))); break;
      case ValueForm::kParamText: out.values.push_back(BoundValue::Text(std::string(cell))); break;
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
  if (kind == ExportTargetKind::kScriptFile) {
    out.text += ';';
    out.traceText += ';';
  }
}

}  // namespace kelvaro
