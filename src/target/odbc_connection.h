#pragma once
// The connection strings of the connection dialog, as pure functions.
//
// The dialog builds the OLE DB string of the design first (OleDbConnectionString,
// kept exactly: it is what the dialog has always produced), then the ODBC
// string that is actually used (OdbcConnectionString):
//   DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE={db};UID={sa};PWD={pw};TDS_Version=7.3;ClientCharset=UTF-8
// The password is always written between braces with "}" doubled, so a
// password such as "x;Database=master" stays the password; every other value
// is braced the same way when it holds ";", "{", "}", "=" or blanks at its
// ends (some drivers, the SQLite one among them, take a plain value only). "." and "(local)" mean
// localhost; "host\instance" is kept as it stands; "host,port" splits into
// SERVER and PORT. Integrated security sends no UID and PWD.
//
// The settings come from the environment: KELVARO_ODBC_DRIVER (default
// FreeTDS) names the ODBC driver; KELVARO_DEFAULT_PASSWORD (default empty)
// is the password box's first text. A connection string holds a password:
// never trace it or show it; error texts go through RedactPassword.

#include <string>
#include <string_view>

namespace kelvaro {

struct TargetSettings {
  std::string odbcDriver = "FreeTDS";
  std::string defaultPassword;
};

// The settings from the environment (empty variables keep the defaults).
TargetSettings ReadTargetSettings();

// What the user typed into the connection dialog.
struct ConnectionFields {
  std::string server = ".";
  bool integratedSecurity = true;
  std::string login = "sa";
  std::string password;  // used exactly as typed
  std::string database;
};

// The OLE DB string of the dialog: server, login and database trimmed of
// codes 0..32, nothing escaped.
std::string OleDbConnectionString(const ConnectionFields& fields);

// "{" + value + "}" with every "}" doubled.
std::string OdbcBraced(std::string_view value);
// The value as it stands when nothing in it needs braces, else OdbcBraced.
std::string OdbcValue(std::string_view value);

// The ODBC connection string for `driver` (see the file comment).
std::string OdbcConnectionString(const ConnectionFields& fields, std::string_view driver);

// True when the ODBC driver named in `connection` (its DRIVER key) is a
// SQLite driver: such a target takes the SQLite statements.
bool IsSqliteOdbcConnection(std::string_view connection);

// The password (PWD or Password key, braced or not) of an ODBC connection
// string; empty when there is none.
std::string OdbcPasswordOf(std::string_view connection);

// `text` with every occurrence of `password` replaced by "***".
std::string RedactPassword(std::string text, std::string_view password);

}  // namespace kelvaro
