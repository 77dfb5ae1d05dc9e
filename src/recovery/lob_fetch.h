#pragma once
// FetchLobValue: a large value assembled from the pointer its record keeps.
//
// The pointer text (the hexadecimal after LobMarker) and the column's type
// choose the walk: a text pointer (text 35, ntext 99, image 34) names a root
// record whose kind says how to go on (a small root holds the bytes itself;
// a large root of level 0 or 1 lists 12-byte links); an in-row root
// (varchar 167, nvarchar 231, varbinary 165, xml 241, a CLR type 240)
// carries its links itself; a
// row-overflow pointer names one data record (on a page of type 3). Links
// are walked depth first, in link order (WalkTextLink, WalkMaxLink): a data
// record adds its bytes, an internal node its 16-byte links.
//
// Every fetch starts by emptying LobBuffer and VisitedLobRecords, so nothing
// of an earlier fetch is ever handed on. With RecoveryMode kDeletedRows the
// records are searched for in the free space of their pages
// (SearchDeletedLobRecord): the root variant for a text pointer's root, the
// fragment variant for the records under a link and for the data record of a
// row-overflow pointer (its id bytes 6-9 and its slot).
//
// A damaged file cannot make the walk run away: every record is checked
// (lob_records.h) before any byte of it is used, each (page, offset) is
// walked at most once per fetch (a link back to a record already walked is
// a cut cycle), links nest at most kLobMaxDepth deep, and a value stops
// growing at kLobMaxBytes. A link that cannot be followed is skipped and the
// walk goes on, so the bytes of the reachable parts stay in LobBuffer; the
// value then counts as not fetched. The failures and cut cycles go to the
// damage report when one is given.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/damage_report.h"
#include "common/shared_values.h"
#include "record/column_types.h"
#include "recovery/lob_deleted_search.h"
#include "recovery/lob_pointer.h"
#include "storage/file_set.h"
#include "storage/page.h"

namespace kelvaro {

class TraceLog;

// Column types of large values (xtype; the codes of record/column_types.h).
inline constexpr int32_t kLobImage = kTypeImage;
inline constexpr int32_t kLobText = kTypeText;
inline constexpr int32_t kLobNText = kTypeNText;
inline constexpr int32_t kLobVarBinary = kTypeVarBinary;
inline constexpr int32_t kLobVarChar = kTypeVarChar;
inline constexpr int32_t kLobNVarChar = kTypeNVarChar;

// Links nested deeper than this under the pointer are not followed.
inline constexpr int kLobMaxDepth = 16;
// A value never grows past this many bytes (the largest a max type holds).
inline constexpr size_t kLobMaxBytes = size_t(2147483647);

// Why a value was not fetched (kNone when it was).
enum class LobFetchFailure : uint8_t {
  kNone,
  kNoPointer,       // the text is no pointer of a known shape, or the shape does not suit the type
  kPageNotFound,    // the page the pointer names is not in the page directory
  kPageUnreadable,  // it could not be read
  kNoCandidate,     // deleted rows: no record found in the page's free space
  kBadRoot,         // the root (or row-overflow) record fails its checks or is of no kind walked
  kLevelNotWalked,  // a root of a level above 1
  kLinksSkipped,    // some links could not be followed, or led back (a cycle cut): the value is incomplete
};

struct LobFetchResult {
  bool fetched = false;
  LobFetchFailure failure = LobFetchFailure::kNoPointer;
  LobPointerKind kind = LobPointerKind::kNone;
  int32_t pageId = 0;       // the page id the pointer names (text pointer, row overflow)
  int32_t rootPage = -1;    // its global page number, once found
  int rootCandidates = -1;  // deleted rows: candidates for the root / overflow record; -1 when not searched
  int64_t linksSkipped = 0;
  int64_t cyclesCut = 0;
  bool null = false;        // the root stands for a NULL value (fetched, no bytes)
};

// What the fetch reads and writes. LobBuffer of `shared` receives the value
// (emptied first); RecoveryMode of `shared` chooses the deleted-row search.
struct LobFetchContext {
  LobFetchContext(const FileSet& files, SharedValues& shared, TraceLog* trace = nullptr,
                  DamageReport* damage = nullptr)
      : files(files), shared(shared), trace(trace), damage(damage) {}

  const FileSet& files;
  SharedValues& shared;
  TraceLog* trace = nullptr;        // the candidates of the deleted-row search
  DamageReport* damage = nullptr;   // a value not fetched, a cycle cut
  // Reads global page g as ReadPage does; when empty, ReadPage on `files`.
  // (The fuzz target serves pages from memory through it.)
  std::function<bool(int32_t, PageBuffer&)> readPage;
};

// Fetches the value of `pointerText` (trimmed here) for a column of type
// `columnType`.
LobFetchResult FetchLobValue(std::string_view pointerText, int32_t columnType, LobFetchContext& context);

// The texts the viewer shows for a failed fetch: "page not find, page" + page
// id, "get page info error," + global page; empty for the other failures.
std::string LobFailureText(const LobFetchResult& result);

// True for the types whose text pointers / max-type pointers the fetch
// follows (LargeValueOfCode: text, ntext, image; varbinary, varchar,
// nvarchar, xml and the CLR types kept off the row).
bool IsTextPointerType(int32_t columnType);
bool IsMaxType(int32_t columnType);

}  // namespace kelvaro
