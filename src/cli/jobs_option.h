#pragma once
// --jobs N of the commands that read whole tables (rows, dump, deleted,
// export): the number of threads that parse a table's pages, and that mount
// a large file in parts. The default is the number of cores (1 when it
// cannot be told); --jobs 1 reads on one thread.

#include <CLI/CLI.hpp>

namespace kelvaro::cli {

int DefaultJobs();
void AddJobsOption(CLI::App& command, int& jobs);

}  // namespace kelvaro::cli
