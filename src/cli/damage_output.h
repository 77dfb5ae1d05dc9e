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
//
// With --json the same facts are one JSON object (AppendDamageJson), always
// written, every stored entry listed whether or not --verbose is given:
//   {"file_cut":null,"summary":"skipped 1 record on 1 page: 1 bad record bounds",
//    "skipped_records":1,"skipped_pages":0,"pages_named":1,
//    "counts":[{"reason":"bad record bounds","count":1}],
//    "entries":[{"reason":"bad record bounds","page":214,"slot":4,"offset":null,
//                "object_id":36,"file":0,"file_page":214}],
//    "unlisted_entries":0,
//    "doubtful_pages":[{"check":"checksum fails","page":195,"rows":32,"object_id":36,"file":0,"file_page":195}],
//    "log_damage":[{"kind":"VLF header that fails its checks","offset":262144,"detail":"..."}],
//    "unlisted_log_damage":0,"missing_rows":["Orders: 0 of 830 rows read; ..."]}
// A command with a JSON document on stdout (CliContext::document) gets it
// as the member "damage" and the document is printed; any other command
// writes {"damage":{...}} as the last line of stderr, since its stdout
// carries its data (csv rows, a script, a listing) or nothing.

#include <cstdio>

#include "cli/cli_context.h"
#include "common/damage_report.h"
#include "common/json_writer.h"
#include "storage/file_set.h"

namespace kelvaro::cli {

void WriteDamageReport(const DamageReport& report, const FileSet& files, bool verbose, std::FILE* out);

// The damage object above, as the next value of `json`.
void AppendDamageJson(const DamageReport& report, const FileSet& files, JsonWriter& json);

// The end of a run: the text report on stderr, or with --json the damage
// object in the command's document on stdout or alone on stderr.
void WriteDamageOutput(CliContext& context, bool verbose);

// Opens the command's JSON document: an object, its members to follow.
JsonWriter& StartJsonDocument(CliContext& context);

}  // namespace kelvaro::cli
