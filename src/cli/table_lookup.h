#pragma once
// Finding the table a table command (rows, script) acts on, after a catalog
// scan: by name (exact, case-sensitive, the last equal entry wins, as the
// table tree) or by object id. Failures are written to stderr here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "catalog/catalog_store.h"
#include "cli/cli_context.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

struct FoundTable {
  int32_t id = 0;
  std::string type;  // as stored, e.g. "U "
  std::string name;
};

// Adds the table choice of a table command: --table NAME or --id N, one of
// them required. Sets the command's callback to `run` when one was given,
// else it writes "<command>: give --table NAME or --id N" to stderr and sets
// exitCode 1.
void AddTableOptions(CLI::App& command, std::string& table, std::optional<int32_t>& id, CliContext& context,
                     std::function<void()> run);

// By `id` when given, else by `name`. nullopt, with a message on stderr,
// when the catalog has no such object.
std::optional<FoundTable> FindTable(const CatalogStore& store, SqlVersion sqlVersion,
                                    const std::string& name, const std::optional<int32_t>& id);

// True for a plan ready to read; otherwise writes the reason to stderr (the
// descriptor refusal through the host, as the window shows it), sets
// exitCode 1 and returns false.
// Writes the columns a damaged catalog leaves unlocated (MissingColumnNotes),
// one "kelvaro-cli: column ..." line each, to stderr; nothing for an intact
// table. The exit status is not changed.
void WriteColumnNotes(const CliContext& context, const FoundTable& table, const ColumnDescriptors& columns);

// Writes the columns whose type this program cannot decode yet and writes as
// its bytes in hexadecimal (UndecodedColumnNotes), one "kelvaro-cli: column
// ..." line each, to stderr: for the commands that write a table's values.
// The exit status is not changed.
void WriteUndecodedColumnNotes(const CliContext& context, const FoundTable& table, const ColumnDescriptors& columns);

// Writes the 8-bit text columns not read in their collation's code page
// (UnknownCollationNotes), one "kelvaro-cli: column ..." line per
// collation, to stderr: for the commands that write a table's values. The
// exit status is not changed.
void WriteCollationNotes(const CliContext& context, const FoundTable& table, const ColumnDescriptors& columns);

bool ReportPlanFailure(const TableReadPlan& plan, const FoundTable& table, CliContext& context);

// After a whole-table read: when it got fewer rows than the catalog keeps
// for the table (KeptRowCount), the damage report says so ("Orders: 0 of 830
// rows read; ...") and the exit status is 1. Returns true when rows are
// missing. Under 2000, whose kept count can lag (KeptRowCount2000), a
// difference is a note in the report and the status stays.
bool ReportMissingRows(const TableReadPlan& plan, const FoundTable& table, const TableReadTotals& totals,
                       CliContext& context);

}  // namespace kelvaro::cli
