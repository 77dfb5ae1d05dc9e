#pragma once
// QtSqlTarget: a TargetDatabase over one Qt SQL connection (the SQLite driver
// or the ODBC driver). It owns its connection, under a name of its own, from
// Open to its destruction. The last prepared statement is kept and reused
// while the same text comes again (the export sends one text per table), so
// a row costs a bind and an execution. Driver errors come back as the
// driver's text; the connection string is never part of them (see
// odbc_connection.h for the password).

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <string>

#include "export/target_database.h"

namespace kelvaro {

class QtSqlTarget final : public TargetDatabase {
 public:
  // `driver` is "QSQLITE" or "QODBC"; `databaseName` the SQLite file or the
  // ODBC connection string (which carries the password itself: the driver's
  // password setter is never used, it would append the password unescaped).
  QtSqlTarget(TargetDialect dialect, const QString& driver);
  ~QtSqlTarget() override;
  QtSqlTarget(const QtSqlTarget&) = delete;
  QtSqlTarget& operator=(const QtSqlTarget&) = delete;

  // Opens the connection; false with the driver's words in *error.
  bool Open(const QString& databaseName, std::string* error);

  TargetDialect Dialect() const override { return dialect_; }
  bool IsOpen() const override;
  bool Execute(std::string_view statement, std::string* error = nullptr) override;
  bool ExecuteBound(std::string_view statement, const std::vector<BoundValue>& values,
                    std::string* error = nullptr) override;
  std::optional<int64_t> QueryInteger(std::string_view statement, std::string_view field,
                                      std::string* error = nullptr) override;
  bool Begin() override;
  bool Commit() override;
  bool Rollback() override;

 private:
  TargetDialect dialect_;
  QString name_;
  std::unique_ptr<QSqlQuery> prepared_;
  std::string preparedText_;
};

}  // namespace kelvaro
