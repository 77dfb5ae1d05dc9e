// Connection strings of the connection dialog (see odbc_connection.h).
#include "target/odbc_connection.h"

#include <cctype>
#include <cstdlib>

#include "common/number_forms.h"

namespace kelvaro {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An unset variable and one set to the empty text both give the fallback.
std::string EnvOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// The value of `key` (case-insensitive) in an ODBC connection string, braces
// removed and "}}" undone; nothing found gives an empty text.
std::string OdbcValueOf(std::string_view connection, std::string_view key) {
  // Walks key=value pairs from left to right and returns the first whose key matches, so a
  // repeated key yields its first value.
  size_t pos = 0;
  while (pos < connection.size()) {
    const size_t equals = connection.find('=', pos);
    if (equals == std::string_view::npos) break;
    // Keys are compared trimmed and lowercased, so " pwd " matches "PWD".
    const std::string name = Lower(TrimControl(connection.substr(pos, equals - pos)));
    size_t valueStart = equals + 1;
    std::string value;
    size_t next;
    // A braced value runs to the first single "}", with "}}" giving one "}". For example, "{a}}b}"
    // yields "a}b", and a ";" inside the braces does not end the pair.
    if (valueStart < connection.size() && connection[valueStart] == '{') {
      size_t i = valueStart + 1;
      while (i < connection.size()) {
        if (connection[i] == '}') {
          if (i + 1 < connection.size() && connection[i + 1] == '}') {
            value += '}';
            i += 2;
            continue;
          }
          break;
        }
        value += connection[i++];
      }
      // After a braced value, any text between the closing brace and the next ";" is skipped.
      next = connection.find(';', i);
    } else {
      next = connection.find(';', valueStart);
      // An unbraced value runs to the next ";" or to the end of the string, and is kept untrimmed.
      value.assign(connection.substr(valueStart, next == std::string_view::npos ? std::string_view::npos
                                                                                 : next - valueStart));
    }
    if (name == Lower(key)) return value;
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  return {};
}

}  // namespace

TargetSettings ReadTargetSettings() {
  TargetSettings settings;
  settings.odbcDriver = EnvOr("KELVARO_ODBC_DRIVER", settings.odbcDriver);
  // The password has no built-in default, so an unset variable gives the empty text.
  settings.defaultPassword = EnvOr("KELVARO_DEFAULT_PASSWORD", "");
  return settings;
}

std::string OleDbConnectionString(const ConnectionFields& fields) {
  const std::string server(TrimControl(fields.server));
  const std::string login(TrimControl(fields.login));
  const std::string database(TrimControl(fields.database));
  // With integrated security, the login and password are not written at all.
  if (fields.integratedSecurity) {
    return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" +
           database + ";Data Source=" + server;
  }
  return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + login + ";Password=" + fields.password +
         ";Initial Catalog=" + database + ";Data Source=" + server;
}

std::string OdbcBraced(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

std::string OdbcValue(std::string_view value) {
  // A value stays plain only when it holds none of ";", "{", "}", "=" and has no space at either
  // end. "a b" stays plain, while " ab" becomes "{ ab}".
  const bool plain = value.find_first_of(";{}=") == std::string_view::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  return plain ? std::string(value) : OdbcBraced(value);
}

std::string OdbcConnectionString(const ConnectionFields& fields, std::string_view driver) {
  std::string server(TrimControl(fields.server));
  std::string port;
  const size_t comma = server.find(',');
  // "host,1433" becomes SERVER=host and PORT=1433, each trimmed. Only the first comma splits, so
  // later commas stay in the port.
  if (comma != std::string::npos) {
    port = std::string(TrimControl(std::string_view(server).substr(comma + 1)));
    server = std::string(TrimControl(std::string_view(server).substr(0, comma)));
  }
  // Tested after the port split, so ".,1433" also becomes localhost.
  if (server == "." || Lower(server) == "(local)" || server.empty()) server = "localhost";
  std::string out = "DRIVER=" + OdbcBraced(driver) + ";SERVER=" + OdbcValue(server);
  if (!port.empty()) out += ";PORT=" + OdbcValue(port);
  out += ";DATABASE=" + OdbcValue(TrimControl(fields.database));
  if (!fields.integratedSecurity) {
    out += ";UID=" + OdbcValue(TrimControl(fields.login));
    // The password is always braced and never trimmed, so a ";" in it cannot start another key.
    out += ";PWD=" + OdbcBraced(fields.password);
  }
  out += ";TDS_Version=7.3;ClientCharset=UTF-8";
  return out;
}

bool IsSqliteOdbcConnection(std::string_view connection) {
  return Lower(OdbcValueOf(connection, "DRIVER")).find("sqlite") != std::string::npos;
}

std::string OdbcPasswordOf(std::string_view connection) {
  std::string password = OdbcValueOf(connection, "PWD");
  // PWD takes precedence; Password is used only when PWD is absent or empty.
  if (password.empty()) password = OdbcValueOf(connection, "Password");
  return password;
}

std::string RedactPassword(std::string text, std::string_view password) {
  if (password.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(password, pos)) != std::string::npos) {
    text.replace(pos, password.size(), "***");
    // Skipping past the inserted "***" keeps a password such as "*" from matching its own
    // replacement forever.
    pos += 3;
  }
  return text;
}

}  // namespace kelvaro
