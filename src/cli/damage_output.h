#pragma once
// The damage report of a kelvaro-cli run on stderr: after the command ran,
// one summary line when its reads skipped anything ("kelvaro-cli: skipped 3
// records on 2 pages: ..."), nothing otherwise. With --verbose every stored
// entry follows on a line of its own ("  page 120 slot 4: bad record bounds
// (header object id 5)"); a page outside the primary file also names its secondary
// file (counted from 1 in command-line order) and the page number inside it, and entries counted past the stored ones are
// said to be left out. The pages read although their check failed follow,
// one line each ("  page 300: checksum fails, 41 rows read (header object id
// 5)"). The faults of a transaction log come last, one line each ("  offset
// 262144: VLF header that fails its checks: start 0 is not where the header
// lies"). Reporting never changes the exit status.

#include <cstdio>

#include "common/damage_report.h"
#include "storage/file_set.h"

namespace kelvaro::cli {

void WriteDamageReport(const DamageReport& report, const FileSet& files, bool verbose, std::FILE* out);

}  // namespace kelvaro::cli
