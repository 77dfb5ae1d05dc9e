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
};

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
}

void DamageReport::Add(DamageReason reason, int32_t page, int32_t slot, int32_t objectId) {
  const size_t i = size_t(reason);
  if (i >= kDamageReasonCount) return;
  ++counts_[i];
  ++total_;
  if (IsPageDamage(reason)) ++pages_;
  distinctPages_.insert(page);
  if (entries_.size() < kStoredEntries) entries_.push_back(DamageEntry{reason, page, slot, objectId});
}

std::string DamageSummary(const DamageReport& report) {
  if (report.empty()) return {};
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
  return text;
}

std::string DamageEntryText(const DamageEntry& entry) {
  std::string text = "page ";
  text += std::to_string(entry.page);
  if (entry.slot >= 0) {
    text += " slot ";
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

}  // namespace kelvaro
