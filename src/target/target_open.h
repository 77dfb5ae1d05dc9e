#pragma once
// Opening the export's targets. Each returns an open target, or nothing with
// the reason in *error (the driver's words, never the password).
//  - OpenSqliteTarget: the SQLite file at `path`, created when missing (Qt's
//    SQLite driver); a file that cannot be created or is no SQLite database
//    fails here, before any table is read.
//  - OpenOdbcTarget: the database of an ODBC connection string (Qt's ODBC
//    driver over unixODBC). A SQLite ODBC driver gets the SQLite statements,
//    every other driver those of a SQL Server.

#include <memory>
#include <string>

#include "export/target_database.h"

namespace kelvaro {

std::unique_ptr<TargetDatabase> OpenSqliteTarget(const std::string& path, std::string* error);
std::unique_ptr<TargetDatabase> OpenOdbcTarget(const std::string& connection, std::string* error);

}  // namespace kelvaro
