// Fuzz target: hostile names and values through every statement the export
// and the maintenance commands write, in every dialect.
//
// Input (fuzz_input.h's reader; texts are a length byte and that many bytes,
// or, for a length byte of 250 and up, a short piece repeated to a huge
// text): the table name, the database name of the maintenance statements,
// a column count byte (1 to 8), per column a type byte (a code of the table
// of column types, or any code), a user-type byte, a length byte and a
// precision/scale byte, and its name; then one row: per column a kind byte
// (the cell "<NULL>", the empty cell, a large-value pointer, or a text) and
// the text.
//
// The statements: of a data export into a recording SQL Server target and
// a recording SQLite target (the existence query, the drop, CREATE TABLE,
// identity insert on and off, the INSERT), the INSERT of the script file,
// the table script in both forms, and the maintenance statements. Each is
// split at its quotes as its server reads them (sql_tokens.h), and must:
//  - close every quote it opens;
//  - name, in order, exactly the names it was given (a quoted name reads
//    back as the name);
//  - hold, in order, exactly the literals of the cells (a literal cannot
//    end early);
//  - keep out of its plain text what only an injected text would bring: a
//    second statement or a comment (";", "--", "/*"), the other quotes
//    ('"' in T-SQL, "[", "]" and "`" in SQLite), a NUL or a line break, and
//    in an INSERT any "(", ")", "," or "?" beyond its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "export/data_export.h"
#include "export/insert_statement.h"
#include "export/maintenance_statements.h"
#include "export/table_script.h"
#include "fuzz_input.h"
#include "localisation/message_table.h"
#include "record/column_types.h"
#include "record/value_decoder.h"
#include "sql_tokens.h"

namespace {

using namespace kelvaro;
using namespace kelvaro::fuzz;

constexpr int32_t kCodes[] = {kTypeImage,    kTypeText,      kTypeUniqueIdentifier, kTypeDate,   kTypeTime,
                              kTypeDateTime2, kTypeDateTimeOffset, kTypeTinyInt, kTypeSmallInt, kTypeInt,
                              kTypeSmallDateTime, kTypeReal, kTypeMoney, kTypeDateTime, kTypeFloat,
                              kTypeSqlVariant, kTypeNText, kTypeBit, kTypeDecimal, kTypeNumeric,
                              kTypeSmallMoney, kTypeBigInt, kTypeVarBinary, kTypeVarChar, kTypeBinary,
                              kTypeChar, kTypeTimestamp, kTypeNVarChar, kTypeNChar, kTypeClr, kTypeXml};

[[noreturn]] void Fail() { __builtin_trap(); }

void Require(bool ok) {
  if (!ok) Fail();
}

// The checks every statement passes; its tokens.
std::vector<SqlToken> Checked(std::string_view statement, SqlDialect dialect, bool lastSemicolon = false,
                              bool lineBreaks = false) {
  std::optional<std::vector<SqlToken>> tokens = SplitStatement(statement, dialect);
  Require(tokens.has_value());
  for (size_t i = 0; i < tokens->size(); ++i) {
    const SqlToken& t = (*tokens)[i];
    if (t.kind != SqlToken::Kind::kPlain) continue;
    const std::string& p = t.text;
    const bool last = i + 1 == tokens->size();
    for (size_t k = 0; k < p.size(); ++k) {
      const char c = p[k];
      if (c == ';') Require(lastSemicolon && last && k + 1 == p.size());
      if (c == '\0') Fail();
      if ((c == '\r' || c == '\n') && !lineBreaks) Fail();
      if (dialect == SqlDialect::kTSql) Require(c != '"' && c != ']' && c != '`');
      if (dialect == SqlDialect::kSqlite) Require(c != '[' && c != ']' && c != '`');
    }
    Require(p.find("--") == std::string::npos && p.find("/*") == std::string::npos);
  }
  return *tokens;
}

void RequireNames(const std::vector<SqlToken>& tokens, const std::vector<std::string>& names) {
  Require(NamesOf(tokens) == names);
}

// A TargetDatabase that keeps every statement and answers the existence
// query with `exists`.
class RecordingTarget final : public TargetDatabase {
 public:
  RecordingTarget(TargetDialect dialect, bool exists) : dialect_(dialect), exists_(exists) {}
  TargetDialect Dialect() const override { return dialect_; }
  bool IsOpen() const override { return true; }
  bool Execute(std::string_view statement, std::string*) override {
    statements.emplace_back(statement);
    bound.emplace_back();
    return true;
  }
  bool ExecuteBound(std::string_view statement, const std::vector<BoundValue>& values, std::string*) override {
    statements.emplace_back(statement);
    bound.push_back(values);
    return true;
  }
  std::optional<int64_t> QueryInteger(std::string_view statement, std::string_view, std::string*) override {
    queries.emplace_back(statement);
    return exists_ ? 1 : 0;
  }
  bool Begin() override { return true; }
  bool Commit() override { return true; }
  bool Rollback() override { return true; }

  std::vector<std::string> statements;
  std::vector<std::vector<BoundValue>> bound;
  std::vector<std::string> queries;

 private:
  TargetDialect dialect_;
  bool exists_;
};

struct Fixed {
  Fixed() {
    BuildEnglishTable(messages);
    SelectLanguage(messages, 1);
  }
  TextConverter text{CodePages{"UTF-8", "CP1252"}};
  MessageTables messages;
  TraceLog trace{"/proc/kelvaro-fuzz-no-trace", "I:", TraceFileMode::KeepOpen};
};

bool IsNullCell(const ColumnDescriptor& column, std::string_view cell) {
  return cell == kAbsentValueText || (cell.empty() && !IsCharacterType(column.xtype));
}

// The INSERT of one row in `kind`: names, literals, placeholders and the
// plain text around them.
void CheckInsert(std::string_view text, size_t boundCount, ExportTargetKind kind, std::string_view tableName,
                 const ColumnDescriptors& columns, const RowValues& row) {
  const SqlDialect dialect = kind == ExportTargetKind::kSqlite ? SqlDialect::kSqlite : SqlDialect::kTSql;
  const std::vector<SqlToken> tokens = Checked(text, dialect, kind == ExportTargetKind::kScriptFile);
  const std::vector<size_t> exported = ExportedColumns(columns, kind);
  std::vector<std::string> names{ExportTableName(tableName, kind)};
  std::vector<std::string> literals;
  size_t placeholders = 0;
  for (size_t c : exported) {
    names.push_back(columns[c].name);
    const ValueForm form = ExportValueForm(columns[c], kind);
    const std::string_view cell = row[c];
    if (form == ValueForm::kParamString || form == ValueForm::kParamText || form == ValueForm::kParamBinary) {
      ++placeholders;
      continue;
    }
    if (IsNullCell(columns[c], cell) || cell.starts_with(LobMarker)) continue;
    if (form != ValueForm::kQuoted && form != ValueForm::kNQuoted) continue;
    std::string literal(cell);
    const bool dateTime = columns[c].xtype == kTypeDateTime || columns[c].xtype == kTypeSmallDateTime;
    if (dateTime && literal.size() > 10 && literal[10] == ' ' && literal[4] == '-' && literal[7] == '-') {
      literal[10] = 'T';
    }
    literals.push_back(std::move(literal));
  }
  RequireNames(tokens, names);
  Require(LiteralsOf(tokens) == literals);
  Require(boundCount == placeholders);
  // The plain text: "insert into " "(" names "," ") values (" values "," ")".
  size_t open = 0, close = 0, commas = 0, marks = 0;
  for (const SqlToken& t : tokens) {
    if (t.kind != SqlToken::Kind::kPlain) continue;
    for (char ch : t.text) {
      open += ch == '(';
      close += ch == ')';
      commas += ch == ',';
      marks += ch == '?';
    }
  }
  Require(open == 2 && close == 2);
  Require(commas == 2 * (exported.empty() ? 0 : exported.size() - 1));
  Require(marks == placeholders);
}

// The statements of a data export into a recording database.
void CheckDatabaseExport(Fixed& fixed, TargetDialect dialect, IfTableExists ifExists, bool exists,
                         const std::string& tableName, const ColumnDescriptors& columns, const RowValues& row) {
  RecordingTarget target(dialect, exists);
  DataExportOptions options;
  options.tableName = tableName;
  options.ifExists = ifExists;
  const DataExportContext context{fixed.text, fixed.trace, fixed.messages, nullptr};
  const ExportTargetKind kind = TargetKindOf(dialect);
  const SqlDialect sql = dialect == TargetDialect::kSqlite ? SqlDialect::kSqlite : SqlDialect::kTSql;
  const std::string name = ExportTableName(tableName, kind);
  const std::vector<size_t> exported = ExportedColumns(columns, kind);
  {
    DataExport run(target, columns, options, context);
    run.Start();
    if (!run.totals().refused) run.ExportRow(row, 1);
    run.Finish();
  }
  for (const std::string& query : target.queries) {
    const std::vector<SqlToken> tokens = Checked(query, sql);
    RequireNames(tokens, {});
    const std::vector<std::string> literals = LiteralsOf(tokens);
    if (dialect == TargetDialect::kSqlite) {
      Require(literals == std::vector<std::string>{"table", name});
    } else {
      Require(literals == std::vector<std::string>{BracketName(name), "U"});
    }
  }
  std::vector<std::string> allNames;
  for (const ColumnDescriptor& c : columns) allNames.push_back(c.name);
  for (size_t i = 0; i < target.statements.size(); ++i) {
    const std::string& s = target.statements[i];
    const std::string_view view = TrimControl(s);
    if (view.starts_with("insert into")) {
      CheckInsert(s, target.bound[i].size(), kind, tableName, columns, row);
      continue;
    }
    const std::vector<SqlToken> tokens = Checked(s, sql);
    if (view.starts_with("create table")) {
      std::vector<std::string> names{name};
      if (dialect == TargetDialect::kSqlite) {
        for (size_t c : exported) names.push_back(columns[c].name);
      } else {
        names.insert(names.end(), allNames.begin(), allNames.end());
      }
      RequireNames(tokens, names);
      Require(LiteralsOf(tokens).empty());
    } else if (view.starts_with("set identity_insert") || view.starts_with("drop table")) {
      RequireNames(tokens, {name});
      Require(LiteralsOf(tokens).empty());
    } else if (view.starts_with("if object_id(")) {
      RequireNames(tokens, {name});
      Require(LiteralsOf(tokens) == std::vector<std::string>{BracketName(name), "U"});
    } else {
      Fail();  // a statement of no known kind
    }
  }
}

void CheckTableScripts(const std::string& tableName, const ColumnDescriptors& columns) {
  std::vector<std::string> names{std::string(TrimControl(tableName))};
  for (const ColumnDescriptor& c : columns) names.push_back(c.name);
  // The file form: its lines as the file holds them.
  std::string file;
  for (const std::string& line : TableScriptLines(tableName, columns)) file += line + "\r\n";
  const std::vector<SqlToken> lines = Checked(file, SqlDialect::kTSql, false, true);
  RequireNames(lines, names);
  Require(LiteralsOf(lines).empty());
  // The request form renames sysobjvalues.
  if (names[0] == "sysobjvalues") names[0] += "kpw";
  const std::vector<SqlToken> request = Checked(TableScriptRequest(tableName, columns), SqlDialect::kTSql);
  RequireNames(request, names);
}

void CheckMaintenance(const std::string& database, const std::string& table, const ColumnDescriptors& columns) {
  std::vector<std::string> columnNames;
  for (const ColumnDescriptor& c : columns) columnNames.push_back(c.name);
  const std::vector<std::string> qualified{database, table};
  for (const std::string& s : {CopyDelete(database, table), IdentityInsertSwitch(database, table, true),
                               ConstraintSwitch(database, table, false), TriggerSwitch(database, table, true)}) {
    RequireNames(Checked(s, SqlDialect::kTSql), qualified);
  }
  RequireNames(Checked(CountStatement(table), SqlDialect::kTSql), {table});
  const std::vector<SqlToken> object = Checked(ObjectIdInsert(table, -1, 7), SqlDialect::kTSql);
  Require(LiteralsOf(object) == std::vector<std::string>{table});
  std::vector<std::string> copy = qualified;
  copy.insert(copy.end(), columnNames.begin(), columnNames.end());
  copy.insert(copy.end(), columnNames.begin(), columnNames.end());
  copy.push_back(table);
  RequireNames(Checked(CopyInsertSelect(database, table, BracketedColumnList(columns)), SqlDialect::kTSql), copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed fixed;
  InputReader in(data, size);
  const std::string tableName = in.Text();
  const std::string database = in.Text();
  const uint8_t modes = in.Byte();
  const size_t count = 1 + in.Byte() % 8;
  ColumnDescriptors columns(count);
  for (size_t c = 0; c < count; ++c) {
    ColumnDescriptor& column = columns[c];
    const uint8_t type = in.Byte();
    column.xtype = type < 2 * std::size(kCodes) ? kCodes[type % std::size(kCodes)] : type;
    column.xusertype = in.Byte();
    column.length = int8_t(in.Byte()) * 70;  // -8960 .. 8890: (max), out of range, in range
    const uint8_t precision = in.Byte();
    column.xprec = precision & 63;
    column.xscale = precision >> 5;
    column.colid = int32_t(c + 1);
    column.name = in.Text();
  }
  RowValues row(count);
  for (size_t c = 0; c < count; ++c) {
    switch (in.Byte() % 4) {
      case 0: row[c] = std::string(kAbsentValueText); break;
      case 1: row[c].clear(); break;
      case 2: row[c] = std::string(LobMarker) + in.Text(); break;
      default: row[c] = in.Text(); break;
    }
  }

  InsertStatement statement;
  const std::vector<size_t> exported = ExportedColumns(columns, ExportTargetKind::kScriptFile);
  BuildInsertStatement(InsertHead(tableName, columns, exported, ExportTargetKind::kScriptFile), columns, exported,
                       row, ExportTargetKind::kScriptFile, statement);
  Require(statement.values.empty());
  CheckInsert(statement.text, 0, ExportTargetKind::kScriptFile, tableName, columns, row);

  const IfTableExists ifExists = static_cast<IfTableExists>((modes & 3) % 3);
  const bool exists = (modes & 4) != 0;
  CheckDatabaseExport(fixed, TargetDialect::kSqlServer, ifExists, exists, tableName, columns, row);
  CheckDatabaseExport(fixed, TargetDialect::kSqlite, ifExists, exists, tableName, columns, row);
  CheckTableScripts(tableName, columns);
  CheckMaintenance(database, tableName, columns);
  return 0;
}
