#pragma once
// The end of a command that wrote a table's rows to stdout (`rows`,
// `dropped`): the output is flushed and the progress line ended; a failed
// write says so ("<command>: the output could not be written") and sets the
// exit status; otherwise the count line follows ("830 rows from 20 of 20
// pages"), and a page that could not be read sets the exit status.

#include "cli/cli_context.h"
#include "recovery/row_output.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

void FinishRowsOutput(const char* command, OutputBuffer& output, const RowTextSink& sink,
                      const TableReadTotals& totals, CliContext& context);

}  // namespace kelvaro::cli
