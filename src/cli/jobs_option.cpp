/*
 * Supplies --jobs: DefaultJobs is the core count, or 1 when that cannot be told, and AddJobsOption
 * accepts only 1 to 256.
 */
#include "cli/jobs_option.h"

#include <thread>

namespace kelvaro::cli {

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : int(cores);
}

void AddJobsOption(CLI::App& command, int& jobs) {
  command.add_option("--jobs", jobs, "threads that mount the files and parse the pages (default: the number of cores; 1: one thread)")
      ->check(CLI::Range(1, 256));
}

}  // namespace kelvaro::cli
