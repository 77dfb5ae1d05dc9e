#pragma once
// DamageReport: what the readers skipped on the way, with the reason and
// where, so that a command can tell the user that rows were lost.
//
// Every reader that passes over a record or a page it cannot use (the page
// parser per slot, the page runs for a page that cannot be read in full)
// adds one entry to the report its caller owns. The report keeps a count per
// reason, the set of distinct pages named, and the entries themselves in the
// order they were added; past kStoredEntries entries it stops storing them
// but keeps counting. A front end resets it at the start of each command and
// shows DamageSummary at its end (nothing when the report is empty).
//
// Besides what was skipped, the report keeps the pages whose check failed
// (checksum or torn bits, storage/page_checks.h) but whose rows were read
// anyway: per page the rows taken from it (AddDoubtfulPage). They make the
// report non-empty and get their own part of the summary; they are neither
// skipped records nor skipped pages. A page left out for its failed check is
// a skipped page (kChecksumFailed, kTornPage).
//
// The transaction log scan tells what it found wrong in a log's layout as
// log damage (AddLogDamage): a kind, the file offset and the words that say
// what failed. It makes the report non-empty and has its own part of the
// summary; its offsets are byte offsets in the log file, not pages.
//
// Page numbers are global page numbers of the mounted set (the page number
// inside the primary file for a set of one file). Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kelvaro {

// Why a record or a page gave no row. The page parser's skip paths, in the
// order it tests them, then the faults and the page reads.
enum class DamageReason : uint8_t {
  kSlotPastArray,      // slot number beyond the 4096 entries a page can hold
  kUnusableSlot,       // slot entry outside 1..8190
  kBadRecordBounds,    // the record's lengths (M, N, null bitmap, V) reach past the page
  kNotDataRecord,      // status bits name a record kind that holds no row here
  kTooManyVariables,   // more than 255 variable columns
  kDecodeFault,        // a fault while decoding or handing on the record dropped it
  kCatalogKeyMissing,  // a catalog row whose key value (id, name, ...) is NULL or no number: not stored
  kPageNotRead,        // the page could not be read in full (the run ended there)
  kChecksumFailed,     // the page's checksum fails and bad pages are skipped
  kTornPage,           // the page was torn in writing and bad pages are skipped
  kLobNotFetched,      // a large value whose pointer could not be followed in full (its cell keeps the pointer)
  kLobCycleCut,        // a link of a large value led back to a record already walked
  // The deleted-row search: bytes in a page's free space that look like the
  // start of one of the table's records but whose lengths do not fit
  // (`slot` holds the byte offset in the page).
  kFreeSpaceRecordRejected,
};
inline constexpr size_t kDamageReasonCount = 13;

// True for reasons that concern a whole page rather than one record.
inline bool IsPageDamage(DamageReason reason) {
  return reason == DamageReason::kPageNotRead || reason == DamageReason::kChecksumFailed ||
         reason == DamageReason::kTornPage;
}

// Why the rows of a page that was read are in doubt.
enum class PageDoubt : uint8_t {
  kChecksumFails,  // its checksum does not match
  kTorn,           // a sector does not end in the page's torn-bits mark
};
inline constexpr size_t kPageDoubtCount = 2;

// What a transaction log's layout got wrong (logview/log_scan.h).
enum class LogDamage : uint8_t {
  kVlfHeader,         // a VLF header whose fields fail their checks: that VLF is not listed
  kVlfChain,          // the chain of VLF headers does not reach the end of the file as one piece
  kLogBlock,          // a log block header where the VLF's next block belongs fails its checks
  kLogBlocksMissing,  // a VLF's current blocks go on after a stretch where none was found
};
inline constexpr size_t kLogDamageCount = 4;

// One fault of a log: the byte offset in the log file where it lies and
// what failed ("start 0 is not where the header lies").
struct LogDamageEntry {
  LogDamage kind = LogDamage::kVlfHeader;
  int64_t offset = 0;
  std::string detail;
};

// One page whose rows were read although its check failed.
struct DoubtfulPage {
  PageDoubt doubt = PageDoubt::kChecksumFails;
  int32_t page = 0;      // global page number
  int64_t rows = 0;      // rows taken from it by this read
  int32_t objectId = 0;  // as in DamageEntry
};

// The short English text of a reason, singular ("bad record bounds",
// "unusable slot entry") or for a count above one ("unusable slot entries").
std::string_view DamageReasonText(DamageReason reason, bool plural = false);

// One skipped record (slot >= 0) or page (slot -1); for a rejected
// free-space record the slot is its byte offset in the page.
struct DamageEntry {
  DamageReason reason = DamageReason::kBadRecordBounds;
  int32_t page = 0;      // global page number
  int32_t slot = -1;     // slot number, -1 for the whole page
  // The object id the read takes the page's rows for, as page headers carry
  // it: the object id (2000) or the allocation unit's object part (2005,
  // 2008); 0 when unknown.
  int32_t objectId = 0;
};

class DamageReport {
 public:
  // Entries stored at most; later ones are counted only.
  static constexpr size_t kStoredEntries = 10000;
  DamageReport() = default;
  // A report of one part of a read that keeps every entry and doubtful page,
  // however many, to be added to the whole report later (AddAll).
  struct StoreAll {};
  explicit DamageReport(StoreAll) : storeAll_(true) {}
  // Adds every entry and doubtful page of `part` (a StoreAll report) in the
  // order added there, as if they had been added here.
  void AddAll(const DamageReport& part);

  void Reset();
  void Add(DamageReason reason, int32_t page, int32_t slot, int32_t objectId = 0);
  // A page whose check failed and whose `rows` rows were read. A page named
  // again adds its rows but counts as one page.
  void AddDoubtfulPage(PageDoubt doubt, int32_t page, int64_t rows, int32_t objectId = 0);

  // A table read that got fewer rows than the catalog keeps for the table:
  // the words that say so ("Orders: 0 of 830 rows read; ...").
  void AddMissingRows(std::string text) { missingRows_.push_back(std::move(text)); }
  const std::vector<std::string>& missingRows() const { return missingRows_; }

  // A fault of a transaction log; counted always, stored up to kStoredEntries.
  void AddLogDamage(LogDamageEntry entry);
  // Log faults of `kind` counted elsewhere and not kept there: counted only.
  void CountLogDamage(LogDamage kind, int64_t count);
  int64_t LogDamageCount(LogDamage kind) const { return logCounts_[size_t(kind)]; }
  int64_t logDamageTotal() const { return logTotal_; }
  // The first kStoredEntries log faults, in the order added.
  const std::vector<LogDamageEntry>& logDamage() const { return logDamage_; }

  // Nothing skipped, no doubtful page read, no rows missing, no log damage.
  bool empty() const { return total_ == 0 && doubtful_.empty() && missingRows_.empty() && logTotal_ == 0; }
  int64_t Count(DamageReason reason) const { return counts_[size_t(reason)]; }
  int64_t total() const { return total_; }
  // Skipped records (entries with a record reason) and skipped pages.
  int64_t records() const { return total_ - pages_; }
  int64_t pages() const { return pages_; }
  // Distinct pages named by any entry.
  size_t distinctPages() const { return distinctPages_.size(); }
  bool NamesPage(int32_t page) const { return distinctPages_.count(page) != 0; }
  // The first kStoredEntries entries, in the order added.
  const std::vector<DamageEntry>& entries() const { return entries_; }
  // Entries counted but not stored.
  int64_t unstored() const { return total_ - int64_t(entries_.size()); }
  // Distinct doubtful pages read, and the rows taken from them, per doubt.
  int64_t DoubtfulPages(PageDoubt doubt) const { return int64_t(doubtfulPages_[size_t(doubt)].size()); }
  int64_t DoubtfulRows(PageDoubt doubt) const { return doubtfulRows_[size_t(doubt)]; }
  // The first kStoredEntries doubtful-page reads, in the order added.
  const std::vector<DoubtfulPage>& doubtfulPages() const { return doubtful_; }

 private:
  int64_t counts_[kDamageReasonCount] = {};
  int64_t total_ = 0;
  int64_t pages_ = 0;
  std::unordered_set<int32_t> distinctPages_;
  std::vector<DamageEntry> entries_;
  std::unordered_set<int32_t> doubtfulPages_[kPageDoubtCount];
  int64_t doubtfulRows_[kPageDoubtCount] = {};
  std::vector<DoubtfulPage> doubtful_;
  std::vector<std::string> missingRows_;
  int64_t logCounts_[kLogDamageCount] = {};
  int64_t logTotal_ = 0;
  std::vector<LogDamageEntry> logDamage_;
  bool storeAll_ = false;
};

// One line for the user, or the empty text when the report is empty:
//   "skipped 3 records on 2 pages: 2 bad record bounds, 1 unusable slot entry"
//   "skipped 1 page: 1 page not read in full"
//   "skipped 3 records and 1 page on 3 pages: 3 bad record bounds, 1 page not read in full"
//   "skipped 1 page: 1 page whose checksum fails"
// Reasons in the order of DamageReason. The doubtful pages read follow
// (after "; " when something was skipped), in the order of PageDoubt:
//   "41 rows from 1 page whose checksum fails"
//   "41 rows from 2 pages whose checksums fail, 12 rows from 1 torn page"
// The log damage follows (after "; " when anything came before), by kind in
// the order of LogDamage:
//   "transaction log: 1 VLF header that fails its checks, 1 break in the VLF chain"
// The missing rows come last, each after "; ":
//   "Orders: 0 of 830 rows read; its pages are zeroed or past the end of the file"
std::string DamageSummary(const DamageReport& report);

// One log fault: "offset 262144: VLF header that fails its checks: start 0
// is not where the header lies".
std::string LogDamageText(const LogDamageEntry& entry);

// The short text of a doubt as a listing names it: "checksum fails", "torn".
std::string_view PageDoubtText(PageDoubt doubt);

// The text of one kind of log fault: "VLF header that fails its checks".
std::string_view LogDamageKindText(LogDamage kind);

// One doubtful page: "page 300: checksum fails, 41 rows read (header object
// id 5)", "page 7: torn, 1 row read"; without the object part when it is 0.
std::string DoubtfulPageText(const DoubtfulPage& page);

// One entry: "page 120 slot 4: bad record bounds (header object id 5)",
// "page 120 offset 3012: free-space record rejected" or
// "page 314: page not read in full (header object id 29)"; without the
// object part when the object id is 0.
std::string DamageEntryText(const DamageEntry& entry);

}  // namespace kelvaro
