#pragma once
// The commands of kelvaro-cli. Each lives in its own <name>_command.cpp and
// adds itself as a subcommand of the application; main() calls every Add*
// function below. A command reports failure through context.exitCode.

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace kelvaro::cli {

// info: mounts a file set and prints its version, files and page types.
void AddInfoCommand(CLI::App& app, CliContext& context);
// tables: runs the catalog scan and lists the objects (name, type, id).
void AddTablesCommand(CLI::App& app, CliContext& context);
// columns: the column descriptors of one table, found by name or id.
void AddColumnsCommand(CLI::App& app, CliContext& context);
// rows: every row of one table as csv or tsv on stdout.
void AddRowsCommand(CLI::App& app, CliContext& context);
// dump: every user table to a csv or tsv file of its own, one catalog scan.
void AddDumpCommand(CLI::App& app, CliContext& context);
// lob: the bytes of one large value written to a file.
void AddLobCommand(CLI::App& app, CliContext& context);
// deleted: the deleted rows of one table as csv or tsv on stdout.
void AddDeletedCommand(CLI::App& app, CliContext& context);
// dropped: the rows of a dropped table, found by name in deleted catalog
// rows or in an early copy of the database.
void AddDroppedCommand(CLI::App& app, CliContext& context);
// script: the CREATE TABLE statement of one table on stdout.
void AddScriptCommand(CLI::App& app, CliContext& context);
// schema: the database's keys, indexes, constraints and modules as a script.
void AddSchemaCommand(CLI::App& app, CliContext& context);
// export: the rows of a table, or of every user table, into a target.
void AddExportCommand(CLI::App& app, CliContext& context);
// log: the virtual log files and block counts of a transaction log.
void AddLogCommand(CLI::App& app, CliContext& context);

}  // namespace kelvaro::cli
