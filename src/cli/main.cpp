// kelvaro-cli: the scriptable front end on the core. main() only builds the
// program state and dispatches to the commands of commands.h.
#include <CLI/CLI.hpp>

#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/damage_output.h"
#include "cli/manual.h"

int main(int argc, char** argv) {
  kelvaro::cli::CliContext context;
  kelvaro::BuildEnglishTable(context.tables);
  kelvaro::SelectLanguage(context.tables, 1);

  CLI::App app{"kelvaro-cli: read table data from SQL Server data files"};
  app.require_subcommand(1);
  // Before a command's name --version prints the program's version; after
  // it, it names the version to read the files as.
  app.set_version_flag("--version", std::string("kelvaro-cli ") + KELVARO_VERSION);
  // --verbose lists every skipped record after the summary; it may follow
  // the command's name as well (fallthrough).
  bool verbose = false;
  app.add_flag("--verbose", verbose, "list every record and page the reads skipped");
  // --json: the damage report as JSON; info, tables and columns print one
  // JSON document on stdout (damage_output.h).
  app.add_flag("--json", context.json, "print JSON: the document of info, tables and columns, the damage report");
  // --quiet drops the progress line, the notes and the per-table count
  // lines; errors, the damage summary and the exit status stay.
  app.add_flag_callback(
      "--quiet",
      [&context] {
        context.quiet = true;
        context.host.SetQuiet(true);
      },
      "no progress line and no notes; errors and the damage summary stay");
  app.fallthrough();
  kelvaro::cli::AddInfoCommand(app, context);
  kelvaro::cli::AddTablesCommand(app, context);
  kelvaro::cli::AddColumnsCommand(app, context);
  kelvaro::cli::AddRowsCommand(app, context);
  kelvaro::cli::AddDumpCommand(app, context);
  kelvaro::cli::AddLobCommand(app, context);
  kelvaro::cli::AddDeletedCommand(app, context);
  kelvaro::cli::AddDroppedCommand(app, context);
  kelvaro::cli::AddScriptCommand(app, context);
  kelvaro::cli::AddSchemaCommand(app, context);
  kelvaro::cli::AddExportCommand(app, context);
  kelvaro::cli::AddLogCommand(app, context);
  // The --help footer and the hidden options that print the man pages and
  // the completion scripts from the commands above.
  kelvaro::cli::AddManualOptions(app, KELVARO_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 prints the message (or the help); a value or usage it refuses
    // ends the run with status 1, as every other failure does.
    return app.exit(e) == 0 ? 0 : 1;
  }
  kelvaro::cli::WriteDamageOutput(context, verbose);
  context.trace.Flush();  // the command's page lines reach the trace file before the exit
  return context.exitCode;
}
