#pragma once
// TargetDatabase: the database that the data export writes rows into, as the
// export sees it. The core knows only this interface; the implementations
// (a SQLite file, a database over ODBC) live in src/target, and the tests use
// a recording one.
//
// Statements are plain texts. ExecuteBound binds its values to the "?"
// placeholders of the statement in order, one value per placeholder. Errors
// never throw: a call returns false and, when `error` is given, says why in
// the words of the driver (never with the connection's password).
//
// The dialect tells the export which statements the target understands:
// kSqlServer takes the statements as SQL Server does (identity insert,
// varchar(max)); kSqlite gets a CREATE TABLE of SQLite types and every
// value bound (see insert_statement.h), and no identity statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

enum class TargetDialect { kSqlServer, kSqlite };

// One value bound to a "?" placeholder.
struct BoundValue {
  enum class Kind { kNull, kString, kText, kBinary };
  Kind kind = Kind::kNull;
  std::string text;            // kString, kText: the system code page
  std::vector<uint8_t> bytes;  // kBinary

  static BoundValue Null() { return {}; }
  static BoundValue String(std::string value) { return {Kind::kString, std::move(value), {}}; }
  static BoundValue Text(std::string value) { return {Kind::kText, std::move(value), {}}; }
  static BoundValue Binary(std::vector<uint8_t> value) { return {Kind::kBinary, {}, std::move(value)}; }
  bool operator==(const BoundValue&) const = default;
};

class TargetDatabase {
 public:
  virtual ~TargetDatabase() = default;

  virtual TargetDialect Dialect() const = 0;
  virtual bool IsOpen() const = 0;

  // One statement without a result set.
  virtual bool Execute(std::string_view statement, std::string* error = nullptr) = 0;
  // One statement with `values` bound to its "?" placeholders, in order.
  virtual bool ExecuteBound(std::string_view statement, const std::vector<BoundValue>& values,
                            std::string* error = nullptr) = 0;
  // The integer in field `field` of the first row of a query; nothing when
  // the query fails, gives no row, or the field is not an integer.
  virtual std::optional<int64_t> QueryInteger(std::string_view statement, std::string_view field,
                                              std::string* error = nullptr) = 0;

  virtual bool Begin() = 0;
  virtual bool Commit() = 0;
  virtual bool Rollback() = 0;
};

}  // namespace kelvaro
