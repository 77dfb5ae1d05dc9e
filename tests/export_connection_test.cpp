// The connection strings of the connection dialog: the OLE DB string exactly
// as the dialog has always built it, and the ODBC string that is used, with
// its values kept whole whatever they hold.
#include <gtest/gtest.h>

#include "target/odbc_connection.h"

namespace kelvaro {
namespace {

ConnectionFields Fields(std::string server, bool integrated, std::string login, std::string password,
                        std::string database) {
  ConnectionFields f;
  f.server = std::move(server);
  f.integratedSecurity = integrated;
  f.login = std::move(login);
  f.password = std::move(password);
  f.database = std::move(database);
  return f;
}

TEST(ConnectionStringTest, OleDbStringOfTheDialog) {
  // Default fields give integrated security, an empty catalog and the data source ".", so the
  // empty string becomes ".".
  EXPECT_EQ(OleDbConnectionString(ConnectionFields{}),
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=;Data Source=.");
  // Server, login and database are trimmed of spaces and tabs, while the password keeps its
  // spaces; without integrated security, User ID and Password take the place of Integrated
  // Security.
  EXPECT_EQ(OleDbConnectionString(Fields(" srv\t", false, " sa ", " p w ", " db1 ")),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password= p w ;Initial Catalog=db1;Data Source=srv");
}

TEST(ConnectionStringTest, OdbcStringForTheDriver) {
  struct Case {
    ConnectionFields fields;
    const char* expected;
  };
  // Empty, "." and "(local)" servers become localhost, and "host , port" splits into SERVER and
  // PORT after trimming. Integrated security leaves out UID and PWD even when a login is given.
  // PWD is always braced, and any value holding ";" or "}" is braced too, with each "}" inside
  // doubled.
  const Case cases[] = {
      {ConnectionFields{}, "DRIVER={FreeTDS};SERVER=localhost;DATABASE=;TDS_Version=7.3;ClientCharset=UTF-8"},
      {Fields("(local)", true, "sa", "pw", "Northwind"),
       "DRIVER={FreeTDS};SERVER=localhost;DATABASE=Northwind;TDS_Version=7.3;ClientCharset=UTF-8"},
      {Fields("host\\SQLEXPRESS", false, "sa", "pw", "db"),
       "DRIVER={FreeTDS};SERVER=host\\SQLEXPRESS;DATABASE=db;UID=sa;PWD={pw};TDS_Version=7.3;ClientCharset=UTF-8"},
      {Fields(" db.example , 1533 ", false, "sa", "", "db"),
       "DRIVER={FreeTDS};SERVER=db.example;PORT=1533;DATABASE=db;UID=sa;PWD={};TDS_Version=7.3;ClientCharset=UTF-8"},
      // a password cannot switch the database, nor a name end the string
      {Fields(".", false, "a;b", "x;Database=master", "my}db"),
       "DRIVER={FreeTDS};SERVER=localhost;DATABASE={my}}db};UID={a;b};PWD={x;Database=master};TDS_Version=7.3;"
       "ClientCharset=UTF-8"},
      {Fields(".", false, "sa", "}{pw}", "db"),
       "DRIVER={FreeTDS};SERVER=localhost;DATABASE=db;UID=sa;PWD={}}{pw}}};TDS_Version=7.3;ClientCharset=UTF-8"},
  };
  for (const Case& c : cases) {
    const std::string odbc = OdbcConnectionString(c.fields, "FreeTDS");
    EXPECT_EQ(odbc, c.expected);
    // Reading the password back undoes the braces and the doubled "}", so "}{pw}" comes back
    // whole. With integrated security the string holds no password, so the result is empty.
    EXPECT_EQ(OdbcPasswordOf(odbc), c.fields.integratedSecurity ? "" : c.fields.password);
  }
  EXPECT_TRUE(IsSqliteOdbcConnection("DRIVER={SQLite3};DATABASE=/tmp/x.db"));
  EXPECT_FALSE(IsSqliteOdbcConnection(OdbcConnectionString(ConnectionFields{}, "FreeTDS")));
  // Every occurrence of the password is masked, not just the first.
  EXPECT_EQ(RedactPassword("login failed for pw and pw", "pw"), "login failed for *** and ***");
}

}  // namespace
}  // namespace kelvaro
