#include "common/damage_report.h"

namespace kelvaro {

namespace {

struct ReasonTexts {
  std::string_view one;
  std::string_view many;
};

constexpr ReasonTexts kReasonTexts[kDamageReasonCount] = {
    {"slot past the slot array", "slots past the slot array"},
    {"unusable slot entry", "unusable slot entries"},
    {"bad record bounds", "bad record bounds"},
    {"not a data record", "not data records"},
    {"more than 255 variable columns", "more than 255 variable columns"},
    {"fault while decoding", "faults while decoding"},
    {"catalog row without its key", "catalog rows without their keys"},
    {"page not read in full", "pages not read in full"},
    {"page whose checksum fails", "pages whose checksums fail"},
    {"torn page", "torn pages"},
    {"large value not fetched", "large values not fetched"},
    {"large-value link loop cut", "large-value link loops cut"},
    {"free-space record rejected", "free-space records rejected"},
};

// "1 page whose checksum fails", "2 torn pages".
constexpr ReasonTexts kDoubtTexts[kPageDoubtCount] = {
    {"page whose checksum fails", "pages whose checksums fail"},
    {"torn page", "torn pages"},
};
constexpr ReasonTexts kLogDamageTexts[kLogDamageCount] = {
    {"VLF header that fails its checks", "VLF headers that fail their checks"},
    {"break in the VLF chain", "breaks in the VLF chain"},
    {"log block header that fails its checks", "log block headers that fail their checks"},
    {"gap in a VLF's log blocks", "gaps in VLFs' log blocks"},
};

// The doubt of one page in a listing.
constexpr std::string_view kDoubtShortTexts[kPageDoubtCount] = {"checksum fails", "torn"};

// "1 record", "3 records".
std::string Counted(int64_t n, std::string_view noun) {
  std::string text = std::to_string(n);
  text += ' ';
  text += noun;
  if (n != 1) text += 's';
  return text;
}

}  // namespace

std::string_view DamageReasonText(DamageReason reason, bool plural) {
  const size_t i = size_t(reason);
  if (i >= kDamageReasonCount) return "unknown damage";
  return plural ? kReasonTexts[i].many : kReasonTexts[i].one;
}

void DamageReport::Reset() {
  for (int64_t& c : counts_) c = 0;
  total_ = 0;
  pages_ = 0;
  distinctPages_.clear();
  entries_.clear();
  for (auto& pages : doubtfulPages_) pages.clear();
  for (int64_t& rows : doubtfulRows_) rows = 0;
  doubtful_.clear();
  missingRows_.clear();
  for (int64_t& c : logCounts_) c = 0;
  logTotal_ = 0;
  logDamage_.clear();
}

void DamageReport::AddLogDamage(LogDamageEntry entry) {
  const size_t i = size_t(entry.kind);
  if (i >= kLogDamageCount) return;
  ++logCounts_[i];
  ++logTotal_;
  if (storeAll_ || logDamage_.size() < kStoredEntries) logDamage_.push_back(std::move(entry));
}

void DamageReport::CountLogDamage(LogDamage kind, int64_t count) {
  const size_t i = size_t(kind);
  if (i >= kLogDamageCount || count <= 0) return;
  logCounts_[i] += count;
  logTotal_ += count;
}

void DamageReport::AddDoubtfulPage(PageDoubt doubt, int32_t page, int64_t rows, int32_t objectId) {
  const size_t i = size_t(doubt);
  if (i >= kPageDoubtCount) return;
  doubtfulPages_[i].insert(page);
  doubtfulRows_[i] += rows;
  if (storeAll_ || doubtful_.size() < kStoredEntries) doubtful_.push_back(DoubtfulPage{doubt, page, rows, objectId});
}

void DamageReport::AddAll(const DamageReport& part) {
  for (const DamageEntry& e : part.entries_) Add(e.reason, e.page, e.slot, e.objectId);
  for (const DoubtfulPage& d : part.doubtful_) AddDoubtfulPage(d.doubt, d.page, d.rows, d.objectId);
  for (const std::string& m : part.missingRows_) missingRows_.push_back(m);
  for (const LogDamageEntry& l : part.logDamage_) AddLogDamage(l);
}

void DamageReport::Add(DamageReason reason, int32_t page, int32_t slot, int32_t objectId) {
  const size_t i = size_t(reason);
  if (i >= kDamageReasonCount) return;
  ++counts_[i];
  ++total_;
  if (IsPageDamage(reason)) ++pages_;
  distinctPages_.insert(page);
  if (storeAll_ || entries_.size() < kStoredEntries) entries_.push_back(DamageEntry{reason, page, slot, objectId});
}

namespace {

// "41 rows from 1 page whose checksum fails, 12 rows from 1 torn page", or
// the empty text when no doubtful page was read.
std::string DoubtfulSummary(const DamageReport& report) {
  std::string text;
  for (size_t i = 0; i < kPageDoubtCount; ++i) {
    const PageDoubt doubt = PageDoubt(i);
    const int64_t pages = report.DoubtfulPages(doubt);
    if (pages == 0) continue;
    if (!text.empty()) text += ", ";
    text += Counted(report.DoubtfulRows(doubt), "row");
    text += " from ";
    text += std::to_string(pages);
    text += ' ';
    text += pages == 1 ? kDoubtTexts[i].one : kDoubtTexts[i].many;
  }
  return text;
}

}  // namespace

namespace {

// "transaction log: 1 VLF header that fails its checks, ...", or the empty
// text when the report holds no log damage.
std::string LogSummary(const DamageReport& report) {
  if (report.logDamageTotal() == 0) return {};
  std::string text = "transaction log:";
  bool first = true;
  for (size_t i = 0; i < kLogDamageCount; ++i) {
    const int64_t n = report.LogDamageCount(LogDamage(i));
    if (n == 0) continue;
    text += first ? " " : ", ";
    first = false;
    text += std::to_string(n);
    text += ' ';
    text += n == 1 ? kLogDamageTexts[i].one : kLogDamageTexts[i].many;
  }
  return text;
}

std::string WithMissingRows(std::string text, const DamageReport& report) {
  for (const std::string& missing : report.missingRows()) {
    if (!text.empty()) text += "; ";
    text += missing;
  }
  return text;
}

std::string SkippedAndDoubtful(const DamageReport& report);

}  // namespace

std::string DamageSummary(const DamageReport& report) {
  if (report.empty()) return {};
  std::string text = SkippedAndDoubtful(report);
  const std::string log = LogSummary(report);
  if (!log.empty()) {
    if (!text.empty()) text += "; ";
    text += log;
  }
  return WithMissingRows(std::move(text), report);
}

namespace {

std::string SkippedAndDoubtful(const DamageReport& report) {
  const std::string doubtful = DoubtfulSummary(report);
  if (report.total() == 0) return doubtful;
  std::string text = "skipped ";
  const int64_t records = report.records();
  const int64_t pages = report.pages();
  if (records > 0) text += Counted(records, "record");
  if (records > 0 && pages > 0) text += " and ";
  if (pages > 0) text += Counted(pages, "page");
  // With records skipped, say over how many pages they lie; pages alone
  // need no second count.
  if (records > 0) {
    text += " on ";
    text += Counted(int64_t(report.distinctPages()), "page");
  }
  text += ':';
  bool first = true;
  for (size_t i = 0; i < kDamageReasonCount; ++i) {
    const DamageReason reason = DamageReason(i);
    const int64_t n = report.Count(reason);
    if (n == 0) continue;
    text += first ? " " : ", ";
    first = false;
    text += std::to_string(n);
    text += ' ';
    text += DamageReasonText(reason, n != 1);
  }
  if (!doubtful.empty()) {
    text += "; ";
    text += doubtful;
  }
  return text;
}

}  // namespace

std::string_view PageDoubtText(PageDoubt doubt) {
  const size_t i = size_t(doubt);
  return i < kPageDoubtCount ? kDoubtShortTexts[i] : std::string_view("unknown check");
}

std::string_view LogDamageKindText(LogDamage kind) {
  const size_t i = size_t(kind);
  return i < kLogDamageCount ? kLogDamageTexts[i].one : std::string_view("unknown log damage");
}

std::string DoubtfulPageText(const DoubtfulPage& page) {
  std::string text = "page ";
  text += std::to_string(page.page);
  text += ": ";
  text += PageDoubtText(page.doubt);
  text += ", ";
  text += Counted(page.rows, "row");
  text += " read";
  if (page.objectId != 0) {
    text += " (header object id ";
    text += std::to_string(page.objectId);
    text += ')';
  }
  return text;
}

std::string DamageEntryText(const DamageEntry& entry) {
  std::string text = "page ";
  text += std::to_string(entry.page);
  if (entry.slot >= 0) {
    text += entry.reason == DamageReason::kFreeSpaceRecordRejected ? " offset " : " slot ";
    text += std::to_string(entry.slot);
  }
  text += ": ";
  text += DamageReasonText(entry.reason);
  if (entry.objectId != 0) {
    text += " (header object id ";
    text += std::to_string(entry.objectId);
    text += ')';
  }
  return text;
}

std::string LogDamageText(const LogDamageEntry& entry) {
  std::string text = "offset ";
  text += std::to_string(entry.offset);
  text += ": ";
  text += LogDamageKindText(entry.kind);
  if (!entry.detail.empty()) {
    text += ": ";
    text += entry.detail;
  }
  return text;
}

}  // namespace kelvaro
