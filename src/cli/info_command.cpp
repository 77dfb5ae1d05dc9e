// kelvaro-cli info [--version V] PRIMARY [SECONDARY...]
//
// Mounts the set read-only and prints, one "key: value" line each:
//   version word: 852
//   version: SQL Server 2016, version word 852 (VersionLine tells a forced
//            or newer version too)
//   file 0: <path> pages 384 base 0
//   total pages: 512
//   page types: 1=123 2=45 ...      (type=count over the directory, ascending)
//   page checks: 376 verified, 0 failed, 40 without checksum or torn bits
//   torn-page bits: 0 held, 0 torn
//   pages failing checks: 412 414 ... (only when some do; the first 50)
// "verified"/"failed" count the pages whose checksum was checked (2005 and
// later), "torn-page bits" the pages written with torn-page bits; a page
// with neither counts as "without checksum or torn bits".
//
// With --json the same facts are one JSON document on stdout (README,
// "Machine-readable output"):
//   {"command":"info",
//    "version":{"name":"SQL Server 2016","word":852,"word_kind":"known",
//               "word_name":"SQL Server 2016","text":"SQL Server 2016, version word 852"},
//    "files":[{"index":0,"path":"...","pages":384,"base":0}],"total_pages":512,
//    "page_types":[{"type":1,"count":123},...],
//    "page_checks":{"verified":376,"failed":0,"without_check":40,"torn_bits_held":0,"torn":0,
//                   "failing_pages":[...every one...]},
//    "unread_pages":0,"damage":{...}}
// "word_name" is null unless the word is one a known version writes.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/damage_output.h"
#include "cli/mount_options.h"
#include "storage/version.h"

namespace kelvaro::cli {

namespace {

// "SQL Server 2016, version word 852"; a version read otherwise than the
// word says tells both: "SQL Server 2005, as asked (version word 539 is SQL
// Server 2000)", "SQL Server 2025, the newest known (version word 1010 is
// newer)", "SQL Server 2000 (no version word: the boot page is damaged)".
std::string VersionLine(const FileSet& files, SqlVersion read) {
  const std::string name = SqlVersionName(read);
  const std::string word = std::to_string(files.versionWord);
  switch (files.versionWordKind) {
    case VersionWordKind::kKnown:
      if (SqlVersionForWord(files.versionWord) == read) {
        return VersionWordName(files.versionWord, read) + ", version word " + word;
      }
      return name + ", as asked (version word " + word + " is " +
             VersionWordName(files.versionWord, SqlVersionForWord(files.versionWord)) + ")";
    case VersionWordKind::kNewer:
      if (read == NewestSqlVersion().version) return name + ", the newest known (version word " + word + " is newer)";
      return name + ", as asked (version word " + word + " is newer than " + NewestSqlVersion().name + ")";
    case VersionWordKind::kUnknown:
      return name + ", as asked (version word " + word + " is written by no known version)";
    case VersionWordKind::kMissing:
      break;
  }
  return name + " (no version word: the boot page is damaged)";
}

void PrintInfo(const CliContext& context) {
  const FileSet& files = context.files;
  std::printf("version word: %u\n", unsigned(files.versionWord));
  std::printf("version: %s\n", VersionLine(files, context.shared.SqlVersion).c_str());
  for (int f = 0; f < files.FileCount(); ++f) {
    int32_t base = f == 0 ? 0 : files.PageBases[size_t(f - 1)];
    std::printf("file %d: %s pages %d base %d\n", f, files.File(f)->path().c_str(), int(files.FilePageCount(f)),
                int(base));
  }
  std::printf("total pages: %d\n", int(files.TotalPages));
  std::map<int, int64_t> types;
  for (int32_t g = 0; g < files.TotalPages; ++g) ++types[files.directory[size_t(g)].pageType];
  std::printf("page types:");
  for (const auto& [type, count] : types) std::printf(" %d=%lld", type, static_cast<long long>(count));
  std::printf("\n");
  const PageCheckCounts checks = CountPageChecks(files.directory);
  std::printf("page checks: %lld verified, %lld failed, %lld without checksum or torn bits\n",
              static_cast<long long>(checks.verified), static_cast<long long>(checks.failed),
              static_cast<long long>(checks.neither));
  std::printf("torn-page bits: %lld held, %lld torn\n", static_cast<long long>(checks.tornBitsHeld),
              static_cast<long long>(checks.torn));
  if (checks.failed + checks.torn > 0) {
    constexpr int kListed = 50;
    int listed = 0;
    std::printf("pages failing checks:");
    for (int32_t g = 0; g < files.TotalPages && listed < kListed; ++g) {
      if (!IsBadPageCheck(files.directory[size_t(g)].check)) continue;
      std::printf(" %d", int(g));
      ++listed;
    }
    if (checks.failed + checks.torn > kListed) std::printf(" ...");
    std::printf("\n");
  }
}

const char* WordKindName(VersionWordKind kind) {
  switch (kind) {
    case VersionWordKind::kKnown: return "known";
    case VersionWordKind::kNewer: return "newer";
    case VersionWordKind::kUnknown: return "unknown";
    case VersionWordKind::kMissing: break;
  }
  return "missing";
}

// The facts of PrintInfo as members of the open JSON document.
void AppendInfoJson(const CliContext& context, JsonWriter& json) {
  const FileSet& files = context.files;
  const SqlVersion read = context.shared.SqlVersion;
  json.Key("version");
  json.BeginObject();
  json.Key("name");
  json.String(SqlVersionName(read));
  json.Key("word");
  json.Int(files.versionWord);
  json.Key("word_kind");
  json.String(WordKindName(files.versionWordKind));
  json.Key("word_name");
  if (files.versionWordKind == VersionWordKind::kKnown) {
    json.String(VersionWordName(files.versionWord, SqlVersionForWord(files.versionWord)));
  } else {
    json.Null();
  }
  json.Key("text");
  json.String(VersionLine(files, read));
  json.EndObject();
  json.Key("files");
  json.BeginArray();
  for (int f = 0; f < files.FileCount(); ++f) {
    json.BeginObject();
    json.Key("index");
    json.Int(f);
    json.Key("path");
    json.String(files.File(f)->path());
    json.Key("pages");
    json.Int(files.FilePageCount(f));
    json.Key("base");
    json.Int(f == 0 ? 0 : files.PageBases[size_t(f - 1)]);
    json.EndObject();
  }
  json.EndArray();
  json.Key("total_pages");
  json.Int(files.TotalPages);
  std::map<int, int64_t> types;
  for (int32_t g = 0; g < files.TotalPages; ++g) ++types[files.directory[size_t(g)].pageType];
  json.Key("page_types");
  json.BeginArray();
  for (const auto& [type, count] : types) {
    json.BeginObject();
    json.Key("type");
    json.Int(type);
    json.Key("count");
    json.Int(count);
    json.EndObject();
  }
  json.EndArray();
  const PageCheckCounts checks = CountPageChecks(files.directory);
  json.Key("page_checks");
  json.BeginObject();
  json.Key("verified");
  json.Int(checks.verified);
  json.Key("failed");
  json.Int(checks.failed);
  json.Key("without_check");
  json.Int(checks.neither);
  json.Key("torn_bits_held");
  json.Int(checks.tornBitsHeld);
  json.Key("torn");
  json.Int(checks.torn);
  json.Key("failing_pages");
  json.BeginArray();
  for (int32_t g = 0; g < files.TotalPages; ++g) {
    if (IsBadPageCheck(files.directory[size_t(g)].check)) json.Int(g);
  }
  json.EndArray();
  json.EndObject();
  json.Key("unread_pages");
  json.Int(files.unreadPages);
}

}  // namespace

void AddInfoCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<MountOptions>();
  CLI::App* command = app.add_subcommand("info", "mount a file set and print its version, files and page types");
  AddMountOptions(*command, *options);
  command->callback([options, &context] {
    if (context.json) {
      JsonWriter& json = StartJsonDocument(context);
      json.Key("command");
      json.String("info");
      if (!MountFromOptions(*options, context)) return;
      AppendInfoJson(context, json);
      return;
    }
    if (!MountFromOptions(*options, context)) return;
    PrintInfo(context);
    if (context.files.unreadPages > 0) {
      std::fprintf(stderr, "note: %lld page(s) could not be read in full\n",
                   static_cast<long long>(context.files.unreadPages));
    }
  });
}

}  // namespace kelvaro::cli
