/*
 * Turns the run's DamageReport into either a text report or a JSON object. WriteDamageOutput
 * decides where it goes. Without --json the text report goes to stderr. With --json, if
 * StartJsonDocument opened a document earlier, the object becomes that document's "damage" member
 * and the document goes to stdout; otherwise the object is wrapped alone and goes to stderr. Both
 * forms run each page number through LocatePage to get its file and its page inside that file.
 * StartJsonDocument must therefore come before the command's own members, and WriteDamageOutput
 * comes last because it closes the document.
 */
#include "cli/damage_output.h"

#include <string>

#include "storage/file_header.h"

namespace kelvaro::cli {

namespace {

// One listed line: indented, and for a page outside the primary file with
// its secondary file (in the order given on the command line, from 1) and
// the page number inside it.
std::string ListedLine(const std::string& text, int32_t page, const FileSet& files) {
  std::string line = "  " + text;
  const PageLocation where = LocatePage(files, page);
  // File 0 is the primary file, so its pages print with the global page number alone.
  if (where.file != 0) {
    line += " [secondary file " + std::to_string(where.file) + ", page " + std::to_string(where.page) + "]";
  }
  return line;
}

// Where a global page lies: its file (0 the primary) and the page inside it.
void AppendLocation(int32_t page, const FileSet& files, JsonWriter& json) {
  const PageLocation where = LocatePage(files, page);
  json.Key("file");
  json.Int(where.file);
  json.Key("file_page");
  json.Int(where.page);
}

void AppendObjectId(int32_t objectId, JsonWriter& json) {
  json.Key("object_id");
  // An object id of 0 is written as null, not as the number 0.
  if (objectId != 0) {
    json.Int(objectId);
  } else {
    json.Null();
  }
}

}  // namespace

void AppendDamageJson(const DamageReport& report, const FileSet& files, JsonWriter& json) {
  json.BeginObject();
  json.Key("file_cut");
  const std::string cut = FileCutText(files);
  // An empty cut text means the files are as long as their headers say.
  if (cut.empty()) {
    json.Null();
  } else {
    json.String(cut);
  }
  json.Key("summary");
  json.String(DamageSummary(report));
  json.Key("skipped_records");
  json.Int(report.records());
  json.Key("skipped_pages");
  json.Int(report.pages());
  json.Key("pages_named");
  json.Int(int64_t(report.distinctPages()));
  json.Key("counts");
  json.BeginArray();
  // Walks every reason in enum order but skips those never counted, so the array lists only
  // reasons that occurred.
  for (size_t i = 0; i < kDamageReasonCount; ++i) {
    const auto reason = static_cast<DamageReason>(i);
    if (report.Count(reason) == 0) continue;
    json.BeginObject();
    json.Key("reason");
    json.String(DamageReasonText(reason));
    json.Key("count");
    json.Int(report.Count(reason));
    json.EndObject();
  }
  json.EndArray();
  json.Key("entries");
  json.BeginArray();
  for (const DamageEntry& entry : report.entries()) {
    json.BeginObject();
    json.Key("reason");
    json.String(DamageReasonText(entry.reason));
    json.Key("page");
    json.Int(entry.page);
    // A rejected free-space record has a byte offset in the page, not a slot.
    const bool offset = entry.reason == DamageReason::kFreeSpaceRecordRejected && entry.slot >= 0;
    json.Key("slot");
    if (entry.slot >= 0 && !offset) {
      json.Int(entry.slot);
    } else {
      json.Null();
    }
    json.Key("offset");
    if (offset) {
      json.Int(entry.slot);
    } else {
      json.Null();
    }
    AppendObjectId(entry.objectId, json);
    AppendLocation(entry.page, files, json);
    json.EndObject();
  }
  json.EndArray();
  json.Key("unlisted_entries");
  json.Int(report.unstored());
  json.Key("doubtful_pages");
  json.BeginArray();
  for (const DoubtfulPage& page : report.doubtfulPages()) {
    json.BeginObject();
    json.Key("check");
    json.String(PageDoubtText(page.doubt));
    json.Key("page");
    json.Int(page.page);
    json.Key("rows");
    json.Int(page.rows);
    AppendObjectId(page.objectId, json);
    AppendLocation(page.page, files, json);
    json.EndObject();
  }
  json.EndArray();
  json.Key("log_damage");
  json.BeginArray();
  for (const LogDamageEntry& fault : report.logDamage()) {
    json.BeginObject();
    json.Key("kind");
    json.String(LogDamageKindText(fault.kind));
    json.Key("offset");
    json.Int(fault.offset);
    json.Key("detail");
    json.String(fault.detail);
    json.EndObject();
  }
  json.EndArray();
  json.Key("unlisted_log_damage");
  // Stored faults are capped, so this is the overflow count: a total of 12 with 10 stored gives 2.
  json.Int(report.logDamageTotal() - int64_t(report.logDamage().size()));
  json.Key("missing_rows");
  json.BeginArray();
  for (const std::string& text : report.missingRows()) json.String(text);
  json.EndArray();
  json.EndObject();
}

JsonWriter& StartJsonDocument(CliContext& context) {
  // The object is begun only once, so a second call returns the same open document.
  if (context.document.empty()) context.document.BeginObject();
  return context.document;
}

void WriteDamageOutput(CliContext& context, bool verbose) {
  if (!context.json) {
    WriteDamageReport(context.damage, context.files, verbose, stderr);
    return;
  }
  // A non-empty document means the command called StartJsonDocument, so its stdout carries JSON
  // rather than data.
  const bool onStdout = !context.document.empty();
  JsonWriter standalone;
  JsonWriter& json = onStdout ? context.document : standalone;
  if (!onStdout) json.BeginObject();
  json.Key("damage");
  AppendDamageJson(context.damage, context.files, json);
  // Closes the standalone wrapper, or the outer object StartJsonDocument began, so the command's
  // members must be complete before this call.
  json.EndObject();
  std::FILE* out = onStdout ? stdout : stderr;
  std::fprintf(out, "%s\n", json.text().c_str());
  std::fflush(out);
}

void WriteDamageReport(const DamageReport& report, const FileSet& files, bool verbose, std::FILE* out) {
  // A file shorter than its header says: whatever the command read, what
  // lay past the cut is gone.
  const std::string cut = FileCutText(files);
  // The cut line prints even when the report is empty, because an early return would hide it.
  if (!cut.empty()) std::fprintf(out, "kelvaro-cli: %s\n", cut.c_str());
  if (report.empty()) return;
  std::fprintf(out, "kelvaro-cli: %s\n", DamageSummary(report).c_str());
  // Without --verbose only the cut and summary lines appear.
  if (!verbose) return;
  for (const DamageEntry& entry : report.entries()) {
    std::fprintf(out, "%s\n", ListedLine(DamageEntryText(entry), entry.page, files).c_str());
  }
  if (report.unstored() > 0) {
    std::fprintf(out, "  ... and %lld more, not listed (only the first %zu entries are kept)\n",
                 static_cast<long long>(report.unstored()), DamageReport::kStoredEntries);
  }
  for (const DoubtfulPage& page : report.doubtfulPages()) {
    std::fprintf(out, "%s\n", ListedLine(DoubtfulPageText(page), page.page, files).c_str());
  }
  for (const LogDamageEntry& fault : report.logDamage()) std::fprintf(out, "  %s\n", LogDamageText(fault).c_str());
  // Stored log faults are capped like entries; the remainder is counted but not shown.
  const int64_t unlisted = report.logDamageTotal() - int64_t(report.logDamage().size());
  if (unlisted > 0) {
    std::fprintf(out, "  ... and %lld more log faults, not listed\n", static_cast<long long>(unlisted));
  }
}

}  // namespace kelvaro::cli
