// Opening the export's targets (see target_open.h).
#include "target/target_open.h"

#include "target/odbc_connection.h"
#include "target/qt_sql_target.h"

namespace kelvaro {

std::unique_ptr<TargetDatabase> OpenSqliteTarget(const std::string& path, std::string* error) {
  auto target = std::make_unique<QtSqlTarget>(TargetDialect::kSqlite, QStringLiteral("QSQLITE"));
  if (!target->Open(QString::fromUtf8(path.data(), qsizetype(path.size())), error)) return nullptr;
  // SQLite opens lazily: a first statement shows whether the file is a
  // database that can be written.
  if (!target->Execute("create table if not exists [kelvaro_probe]( [x] INTEGER)", error) ||
      !target->Execute("drop table [kelvaro_probe]", error)) {
    return nullptr;
  }
  return target;
}

std::unique_ptr<TargetDatabase> OpenOdbcTarget(const std::string& connection, std::string* error) {
  const TargetDialect dialect = IsSqliteOdbcConnection(connection) ? TargetDialect::kSqlite : TargetDialect::kSqlServer;
  auto target = std::make_unique<QtSqlTarget>(dialect, QStringLiteral("QODBC"));
  std::string reason;
  if (!target->Open(QString::fromUtf8(connection.data(), qsizetype(connection.size())), &reason)) {
    if (error != nullptr) *error = RedactPassword(reason, OdbcPasswordOf(connection));
    return nullptr;
  }
  return target;
}

}  // namespace kelvaro
