/*
 * Flushes the output first, so that failed() also covers the last buffered writes. A failed write
 * returns before the count line, so no count follows the error.
 */
#include "cli/rows_end.h"

#include <cstdio>

namespace kelvaro::cli {

void FinishRowsOutput(const char* command, OutputBuffer& output, const RowTextSink& sink,
                      const TableReadTotals& totals, CliContext& context) {
  output.Flush();
  context.host.EndProgress();
  if (output.failed()) {
    std::fprintf(stderr, "%s: the output could not be written\n", command);
    context.exitCode = 1;
    return;
  }
  if (!context.quiet) {
    std::fprintf(stderr, "%lld rows from %d of %d pages\n", static_cast<long long>(sink.rowsWritten()),
               int(totals.pagesParsed), int(totals.pages));
  }
  if (totals.failedPages > 0) context.exitCode = 1;
}

}  // namespace kelvaro::cli
