#include "export/table_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/number_forms.h"
#include "record/column_types.h"

namespace kelvaro {

namespace {

// Length limits of SQL Server's sized types, in bytes (n-types: characters).
constexpr int32_t kMaxBytes = 8000;
constexpr int32_t kMaxChars = 4000;
constexpr int32_t kMaxPrecision = 38;
constexpr int32_t kMaxFraction = 7;  // time, datetime2, datetimeoffset

std::string Sized(std::string_view type, int32_t size) {
  return std::string(type) + "(" + std::to_string(size) + ")";
}

// Characters of an n-type: the byte length halved, halves to the even
// neighbour (7 -> 4, 5 -> 2), at least 1 for a byte length of 1. Zero when
// the byte length is out of range.
int32_t CharCount(int32_t length) {
  if (length < 1 || length > kMaxBytes) return 0;
  auto chars = static_cast<int32_t>(DivideRoundHalfEven(length, 2));
  return std::max<int32_t>(chars, 1);
}

std::string Fraction(std::string_view type, int32_t scale) {
  if (scale < 0 || scale > kMaxFraction) scale = kMaxFraction;
  return Sized(type, scale);
}

// decimal / numeric: precision 1..38 and scale 0..precision as stored; a pair
// outside that becomes precision 38 with the scale kept within 0..38.
std::string Exact(std::string_view type, int32_t precision, int32_t scale) {
  if (precision < 1 || precision > kMaxPrecision || scale < 0 || scale > precision) {
    precision = kMaxPrecision;
    scale = std::clamp<int32_t>(scale, 0, kMaxPrecision);
  }
  return std::string(type) + "(" + std::to_string(precision) + "," +
         std::to_string(scale) + ")";
}

std::string TableHead(std::string_view name) {
  return "create table " + BracketName(name) + "( ";
}

}  // namespace

std::string BracketName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '[';
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  out += ']';
  return out;
}

std::string ColumnTypeText(const ColumnDescriptor& column, TableScriptMode mode) {
  const ColumnType* type = ColumnTypeOf(column);
  if (type == nullptr) return "varbinary(max)";  // a code no type has: its bytes
  const std::string_view name = type->name;
  switch (type->script) {
    case ScriptForm::kName:
      return std::string(name);
    case ScriptForm::kFraction:
      return Fraction(name, column.xscale);
    case ScriptForm::kPrecision:
      return Exact(name, column.xprec, column.xscale);
    case ScriptForm::kSized: {
      // A length SQL Server cannot declare (-1 of a max type, 0, below -1,
      // above 8000: only a damaged catalog row has one) becomes the wide
      // type's (max), which holds any value the column may have stored.
      const int32_t size = type->utf16Length ? CharCount(column.length) : column.length;
      const int32_t limit = type->utf16Length ? kMaxChars : kMaxBytes;
      if (size >= 1 && size <= limit) return Sized(name, size);
      return std::string(type->wideName) + "(max)";
    }
    case ScriptForm::kRowVersion:
      // A target table takes the stored row versions as plain binary values.
      return mode == TableScriptMode::kFile ? std::string(name) : "binary(8)";
    case ScriptForm::kBytes:
      break;  // the CLR types but hierarchyid (geometry, geography, user types)
  }
  return "varbinary(max)";
}

std::string ColumnScriptText(const ColumnDescriptor& column, TableScriptMode mode) {
  return BracketName(column.name) + " " + ColumnTypeText(column, mode) + " null";
}

std::vector<std::string> TableScriptLines(const std::string& tableName,
                                          const ColumnDescriptors& columns) {
  std::vector<std::string> lines;
  lines.reserve(columns.size() + 2);
  lines.push_back(TableHead(TrimControl(tableName)));
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string line = ColumnScriptText(columns[i], TableScriptMode::kFile);
    if (i + 1 < columns.size()) line += ',';
    lines.push_back(std::move(line));
  }
  lines.push_back(")");
  return lines;
}

std::string TableScriptRequest(const std::string& tableName,
                               const ColumnDescriptors& columns) {
  std::string name(TrimControl(tableName));
  // The data export inserts into sysobjvalues under this suffixed name.
  if (name == "sysobjvalues") name += "kpw";
  std::string statement = TableHead(name);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) statement += ',';
    statement += ColumnScriptText(columns[i], TableScriptMode::kRequest);
  }
  statement += ')';
  return statement;
}

bool WriteTableScriptFile(const std::string& path,
                          const std::vector<std::string>& lines,
                          std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + " " + path + ": " + std::strerror(errno);
    return false;
  };
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail("cannot create");
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
        std::fwrite("\r\n", 1, 2, file) != 2) {
      int saved = errno;
      std::fclose(file);
      errno = saved;
      return fail("cannot write");
    }
  }
  if (std::fclose(file) != 0) return fail("cannot write");
  return true;
}

TableScriptMode TableScriptModeOf(const SharedValues& values) {
  return values.TableScriptText == kTableScriptRequestMarker ? TableScriptMode::kRequest
                                                             : TableScriptMode::kFile;
}

bool ServeTableScriptRequest(SharedValues& values, const std::string& tableName,
                             const ColumnDescriptors& columns) {
  if (TableScriptModeOf(values) != TableScriptMode::kRequest) return false;
  values.TableScriptText = TableScriptRequest(tableName, columns);
  return true;
}

}  // namespace kelvaro
