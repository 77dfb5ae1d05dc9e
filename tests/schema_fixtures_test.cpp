// kelvaro-cli schema on the real files, against the install scripts that
// made them: every primary key, index, foreign key, check and default
// constraint the script names is in the recovered script in its T-SQL form,
// with its columns; every view, procedure and trigger's text equals the
// script's (line ends and whitespace at the ends aside); identity and NOT
// NULL as declared. A damaged copy names what it lost, exits 1 and still
// gives the rest.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
// GCC 12 warns inside <regex> itself (maybe-uninitialized) when built
// with the sanitizers; the warning is about the library's code, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

using testing::Quote;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Line ends made LF, whitespace at both ends cut.
std::string Normal(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  const size_t begin = out.find_first_not_of(" \t\n");
  const size_t end = out.find_last_not_of(" \t\n");
  return begin == std::string::npos ? std::string() : out.substr(begin, end - begin + 1);
}

struct Module {
  std::string name;
  std::string text;
  // The text after its CREATE line.
  std::string Body() const { return Normal(text.substr(std::min(text.size(), text.find('\n')))); }
};

// The views, procedures and triggers of an install script: each from its
// CREATE line up to the next line that is GO.
std::vector<Module> ScriptModules(const std::string& script) {
  std::vector<Module> modules;
  const std::string text = [&] {
    std::string t;
    for (char c : script) {
      if (c != '\r') t += c;
    }
    return t;
  }();
  const std::regex head(R"re(^(create|CREATE) +(view|VIEW|procedure|PROCEDURE|trigger|TRIGGER) +("[^"]+"|\w+))re",
                        std::regex::multiline);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator(); ++it) {
    const size_t begin = size_t(it->position(0));
    // The batch ends at a line "GO" (or "go").
    size_t end = begin;
    do {
      end = text.find('\n', end + 1);
    } while (end != std::string::npos && text.compare(end + 1, 2, "GO") != 0 && text.compare(end + 1, 2, "go") != 0);
    if (end == std::string::npos) end = text.size();
    std::string name = (*it)[3].str();
    if (name.front() == '"') name = name.substr(1, name.size() - 2);
    modules.push_back({name, Normal(text.substr(begin, end - begin))});
  }
  return modules;
}

// Names a script gives with CONSTRAINT "X" <kind> (kind: PRIMARY KEY,
// FOREIGN KEY, CHECK, DEFAULT).
std::set<std::string> ConstraintNames(const std::string& script, const std::string& kind) {
  std::set<std::string> names;
  const std::regex re("CONSTRAINT +\"?(\\w+)\"? +" + kind);
  for (auto it = std::sregex_iterator(script.begin(), script.end(), re); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

struct Recovered {
  int status = -1;
  std::string script;
  std::string err;
};

Recovered Schema(const std::string& file, const std::string& more = "", bool expectSuccess = true) {
  const testing::CliRun run = testing::RunCli("schema " + more + Quote(file), expectSuccess);
  return {run.status, run.out, run.err};
}

struct NorthwindFile {
  const char* relative;
  // Its owner made it with a script that names each module [dbo].[X] in
  // its CREATE line: the modules are compared from their second line on.
  bool ownHeads;
};
const NorthwindFile kNorthwindFiles[] = {{"northwind-2005/NORTHWND.MDF", false},
                                         {"northwind-2008-a/northwnd.mdf", false},
                                         {"northwind-2012/Northwind.mdf", true},
                                         {"northwind-2016/NORTHWND.MDF", false}};

TEST(SchemaFixturesTest, NorthwindHoldsEveryObjectOfItsInstallScript) {
  KELVARO_REQUIRE_CLI();
  const std::string scriptPath = testing::FixturePath("reference/instnwnd.sql");
  if (!std::filesystem::exists(scriptPath)) GTEST_SKIP() << "no " << scriptPath;
  const std::string install = ReadAll(scriptPath);
  const std::vector<Module> modules = ScriptModules(install);
  ASSERT_EQ(modules.size(), 23u);  // 16 views, 7 procedures
  for (const NorthwindFile& northwind : kNorthwindFiles) {
    SCOPED_TRACE(northwind.relative);
    const std::string file = testing::FixturePath(northwind.relative);
    if (!std::filesystem::exists(file)) continue;
    const Recovered got = Schema(file);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    const std::string recovered = Normal(got.script);
    for (const std::string& pk : ConstraintNames(install, "PRIMARY KEY")) {
      EXPECT_NE(got.script.find("CONSTRAINT [" + pk + "] PRIMARY KEY CLUSTERED"), std::string::npos) << pk;
    }
    for (const std::string& fk : ConstraintNames(install, "FOREIGN KEY")) {
      EXPECT_NE(got.script.find("ADD CONSTRAINT [" + fk + "] FOREIGN KEY"), std::string::npos) << fk;
    }
    for (const std::string& ck : ConstraintNames(install, "CHECK")) {
      EXPECT_NE(got.script.find("CONSTRAINT [" + ck + "] CHECK ("), std::string::npos) << ck;
    }
    for (const std::string& df : ConstraintNames(install, "DEFAULT")) {
      EXPECT_NE(got.script.find("CONSTRAINT [" + df + "] DEFAULT ("), std::string::npos) << df;
    }
    // Every CREATE INDEX "I" ON "dbo"."T"("C") of the script, with its column.
    const std::regex index(R"re(CREATE +INDEX +"(\w+)" ON "dbo"\."([\w ]+)"\("(\w+)"\))re");
    int indexes = 0;
    for (auto it = std::sregex_iterator(install.begin(), install.end(), index); it != std::sregex_iterator(); ++it) {
      ++indexes;
      const std::string expected = "CREATE NONCLUSTERED INDEX [" + (*it)[1].str() + "] ON [dbo].[" + (*it)[2].str() +
                                   "] ([" + (*it)[3].str() + "] ASC);";
      EXPECT_NE(got.script.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(indexes, 26);
    for (const Module& module : modules) {
      EXPECT_NE(recovered.find(northwind.ownHeads ? module.Body() : module.text), std::string::npos) << module.name;
    }
    // Columns as declared, the foreign key's columns, the composite key.
    EXPECT_NE(got.script.find("[OrderID] int IDENTITY(1,1) NOT NULL,"), std::string::npos);
    EXPECT_NE(got.script.find("[CustomerID] nchar(5) NULL,"), std::string::npos);
    EXPECT_NE(got.script.find("[CompanyName] nvarchar(40) NOT NULL,"), std::string::npos);
    EXPECT_NE(got.script.find("ADD CONSTRAINT [FK_Orders_Customers] FOREIGN KEY ([CustomerID]) REFERENCES "
                              "[dbo].[Customers] ([CustomerID]);"),
              std::string::npos);
    EXPECT_NE(got.script.find("CONSTRAINT [PK_Order_Details] PRIMARY KEY CLUSTERED ([OrderID] ASC, [ProductID] ASC)"),
              std::string::npos);
  }
}

TEST(SchemaFixturesTest, PubsKeepsItsTriggerViewAndProcedures) {
  KELVARO_REQUIRE_CLI();
  const std::string scriptPath = testing::FixturePath("reference/instpubs.sql");
  if (!std::filesystem::exists(scriptPath)) GTEST_SKIP() << "no " << scriptPath;
  const std::vector<Module> modules = ScriptModules(ReadAll(scriptPath));
  ASSERT_EQ(modules.size(), 6u);  // a trigger, a view, four procedures
  for (const char* relative : {"pubs-2005-a/pubs.mdf", "pubs-2008/pubs.mdf"}) {
    SCOPED_TRACE(relative);
    const std::string file = testing::FixturePath(relative);
    if (!std::filesystem::exists(file)) continue;
    const Recovered got = Schema(file);
    EXPECT_EQ(got.status, 0) << got.err;
    const std::string recovered = Normal(got.script);
    // reptq1 to reptq3 of the published script were rewritten after these
    // files were made (the files keep the older COMPUTE BY texts): only
    // their CREATE lines are the same.
    for (const Module& module : modules) {
      if (module.name.rfind("reptq", 0) == 0) {
        EXPECT_NE(recovered.find(module.text.substr(0, module.text.find('\n'))), std::string::npos) << module.name;
      } else {
        EXPECT_NE(recovered.find(module.text), std::string::npos) << module.name;
      }
    }
    EXPECT_NE(got.script.find("CONSTRAINT [UPKCL_auidind] PRIMARY KEY CLUSTERED ([au_id] ASC)"), std::string::npos);
    EXPECT_NE(got.script.find("[job_id] smallint IDENTITY(1,1) NOT NULL"), std::string::npos);
  }
}

TEST(SchemaFixturesTest, OneTableGivesItsKeysIndexesAndForeignKeys) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  const Recovered got = Schema(northwind, "--table Orders ");
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.script.rfind("CREATE TABLE [dbo].[Orders] (\n", 0), 0u);
  EXPECT_EQ(got.script.find("CREATE TABLE [dbo].[Customers]"), std::string::npos);
  size_t indexes = 0, keys = 0;
  for (size_t at = 0; (at = got.script.find(" INDEX [", at)) != std::string::npos; ++at) ++indexes;
  for (size_t at = 0; (at = got.script.find(" FOREIGN KEY ", at)) != std::string::npos; ++at) ++keys;
  EXPECT_EQ(indexes, 8u);
  EXPECT_EQ(keys, 3u);
  EXPECT_EQ(got.script.find("create view"), std::string::npos);

  const Recovered none = Schema(northwind, "--table NoSuchTable ", false);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.script, "");
}

// export --script --schema: the file creates the tables with their keys
// before the rows, fills each identity table between identity_insert on and
// off, and adds indexes, foreign keys and modules once every row is in.
TEST(SchemaFixturesTest, ScriptFileWithSchemaPutsTheRowsBetweenTablesAndKeys) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  const std::string file = ::testing::TempDir() + "schema_export.sql";
  const testing::CliRun run = testing::RunCli("export --all --schema --script " + Quote(file) + " " + Quote(northwind));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadAll(file);
  const size_t create = text.find("CREATE TABLE [dbo].[Orders] (\r\n");
  const size_t on = text.find("set identity_insert [Orders] on;\r\n");
  const size_t firstRow = text.find("insert into [Orders](");
  const size_t lastRow = text.rfind("insert into [Order Details](");
  const size_t off = text.find("set identity_insert [Orders] off;\r\n");
  const size_t index = text.find("CREATE NONCLUSTERED INDEX [CustomerID] ON [dbo].[Orders] ([CustomerID] ASC);\r\n");
  const size_t key = text.find("ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [FK_Orders_Customers] FOREIGN KEY");
  const size_t view = text.find("create view Invoices AS\r\n");
  ASSERT_NE(create, std::string::npos);
  ASSERT_NE(view, std::string::npos);
  EXPECT_LT(create, on);
  EXPECT_LT(on, firstRow);
  EXPECT_LT(firstRow, off);
  EXPECT_LT(lastRow, index);
  EXPECT_LT(index, key);
  EXPECT_LT(key, view);
  EXPECT_EQ(text.find("\r\r"), std::string::npos);  // a module's own CR LF is not doubled
  std::filesystem::remove(file);

  const testing::CliRun wrong =
      testing::RunCli("export --all --schema --sqlite " + Quote(file + ".db") + " " + Quote(northwind), false);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("export: --schema goes with --script"), std::string::npos);
}

// A copy whose page holding a view's text is wiped: the view is named as
// lost, the status is 1, and every table and the other views still come.
TEST(SchemaFixturesTest, ALostDefinitionIsNamedAndTheRestIsGiven) {
  KELVARO_REQUIRE_CLI();
  KELVARO_REQUIRE_FIXTURE(northwind, "northwind-2008-a/northwnd.mdf");
  std::string bytes = ReadAll(northwind);
  const std::string needle = "create view \"Customer and Suppliers by City\"";
  const size_t at = bytes.find(needle);
  ASSERT_NE(at, std::string::npos);
  const size_t page = at / 8192 * 8192;
  std::fill(bytes.begin() + page + 96, bytes.begin() + page + 8192, '\0');
  const std::string copy = ::testing::TempDir() + "schema_lost_view.mdf";
  {
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  const Recovered got = Schema(copy, "", false);
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find("kelvaro-cli: schema: view Customer and Suppliers by City: its definition is missing"),
            std::string::npos)
      << got.err;
  EXPECT_NE(got.script.find("-- view [dbo].[Customer and Suppliers by City]: its definition could not be recovered"),
            std::string::npos);
  size_t tables = 0;
  for (size_t p = 0; (p = got.script.find("CREATE TABLE ", p)) != std::string::npos; ++p) ++tables;
  EXPECT_EQ(tables, 13u);
  EXPECT_NE(got.script.find("CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED ([OrderID] ASC)"), std::string::npos);
  std::filesystem::remove(copy);
}

}  // namespace
}  // namespace kelvaro
