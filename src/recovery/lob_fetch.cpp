#include "recovery/lob_fetch.h"

#include <exception>
#include <memory>
#include <map>
#include <vector>
#include <utility>

#include "common/bytes.h"
#include "recovery/lob_records.h"
#include "storage/page_reader.h"

namespace kelvaro {

namespace {

// One fetch: the buffer it fills, the records it walked and what it skipped.
class LobWalk {
 public:
  LobWalk(LobFetchContext& context, LobFetchResult& result)
      : context_(context), result_(result), buffer_(context.shared.LobBuffer),
        deleted_(context.shared.RecoveryMode == GridContent::kDeletedRows) {}

  void FetchTextPointer(const LobPointer& pointer);
  void FetchInRowRoot(const LobPointer& pointer);
  void FetchRowOverflow(const LobPointer& pointer);

 private:
  // The subtree under one link of a text pointer's root (id: pointer bytes
  // 0-3) or of an in-row root (id: root bytes 6-9), appended to LobBuffer.
  void WalkTextLink(const LobLink& link, const LobPointer& pointer) { WalkLink(link, pointer.id, 1); }
  void WalkMaxLink(const LobLink& link, const LobPointer& root) { WalkLink(link, root.id, 1); }
  void WalkLink(const LobLink& link, const std::array<uint8_t, 4>& id, int depth);

  // Reads the page of the root record into root_; false (with the failure
  // set) when it is not found or cannot be read.
  bool ReadRootPage(const LobLink& link, uint8_t maxType);
  // The record of `slot` on `page`: through the slot array, or in deleted
  // mode through the free-space search. nullopt when none passes the checks.
  std::optional<LobRecord> Locate(const PageBuffer& page, uint16_t slot, const std::array<uint8_t, 4>& id,
                                  LobSearchVariant variant, int* candidates);
  void Append(const uint8_t* bytes, size_t n);
  // Takes the bytes of a record (global page, offset, length) for this
  // fetch; false when they share a byte with a record taken before (the same
  // record reached twice, or a damaged slot pointing into another record),
  // so that no byte of a page is ever appended twice.
  bool FirstVisit(int32_t page, const LobRecord& record, uint16_t slot);
  void Fail(LobFetchFailure failure) { result_.failure = failure; }
  bool Read(int32_t page, PageBuffer& buffer) {
    return context_.readPage ? context_.readPage(page, buffer) : ReadPage(context_.files, page, buffer);
  }
  // After the links: complete only when none was skipped and no cycle cut.
  void Finish() {
    Fail(result_.linksSkipped > 0 || result_.cyclesCut > 0 ? LobFetchFailure::kLinksSkipped : LobFetchFailure::kNone);
  }

  LobFetchContext& context_;
  LobFetchResult& result_;
  std::vector<uint8_t>& buffer_;
  bool deleted_;
  VisitedLobRecords visitedDeleted_;                 // VisitedLobRecords of this fetch
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> taken_;  // page -> [start, end) taken
  PageBuffer root_{};
};

void LobWalk::Append(const uint8_t* bytes, size_t n) {
  if (buffer_.size() >= kLobMaxBytes) return;
  const size_t room = kLobMaxBytes - buffer_.size();
  buffer_.insert(buffer_.end(), bytes, bytes + (n < room ? n : room));
}

bool LobWalk::FirstVisit(int32_t page, const LobRecord& record, uint16_t slot) {
  const int32_t start = record.offset;
  const int32_t end = record.offset + int32_t(record.length);
  std::vector<std::pair<int32_t, int32_t>>& ranges = taken_[page];
  bool overlaps = false;
  for (const auto& [s, e] : ranges) overlaps = overlaps || (start < e && s < end);
  if (!overlaps) {
    ranges.emplace_back(start, end);
    return true;
  }
  ++result_.cyclesCut;
  if (context_.damage != nullptr) context_.damage->Add(DamageReason::kLobCycleCut, page, slot);
  return false;
}

std::optional<LobRecord> LobWalk::Locate(const PageBuffer& page, uint16_t slot, const std::array<uint8_t, 4>& id,
                                         LobSearchVariant variant, int* candidates) {
  int32_t offset = 0;
  if (deleted_) {
    const LobSearchResult found = SearchDeletedLobRecord(page, id, slot, variant, visitedDeleted_, context_.trace);
    if (candidates != nullptr) *candidates = found.count;
    if (found.count == 0) return std::nullopt;
    offset = found.offset;
  } else {
    const std::optional<int32_t> entry = SlotRecordOffset(page, slot);
    if (!entry.has_value()) return std::nullopt;
    offset = *entry;
  }
  return CheckLobRecord(page, offset, id);
}

bool LobWalk::ReadRootPage(const LobLink& link, uint8_t maxType) {
  result_.pageId = link.pageId;
  const std::optional<int32_t> g = FindLobPage(context_.files, link.pageId, link.fileId, 3, maxType);
  if (!g.has_value()) {
    Fail(LobFetchFailure::kPageNotFound);
    return false;
  }
  result_.rootPage = *g;
  if (!Read(*g, root_)) {
    Fail(LobFetchFailure::kPageUnreadable);
    return false;
  }
  return true;
}

void LobWalk::WalkLink(const LobLink& link, const std::array<uint8_t, 4>& id, int depth) {
  if (depth > kLobMaxDepth || buffer_.size() >= kLobMaxBytes) {
    ++result_.linksSkipped;
    return;
  }
  const std::optional<int32_t> g = FindLobPage(context_.files, link.pageId, link.fileId, 3, 4);
  // One page buffer per level: a walk holds at most kLobMaxDepth of them.
  auto page = std::make_unique<PageBuffer>();
  if (!g.has_value() || !Read(*g, *page)) {
    ++result_.linksSkipped;
    return;
  }
  const std::optional<LobRecord> record = Locate(*page, link.slot, id, LobSearchVariant::kFragment, nullptr);
  if (!record.has_value()) {
    ++result_.linksSkipped;
    return;
  }
  if (!FirstVisit(*g, *record, link.slot)) return;
  const uint8_t* r = page->data() + record->offset;
  if (record->kind == kLobData) {
    Append(r + 14, size_t(record->length) - 14);
    return;
  }
  if (record->kind == kLobNullRoot) return;
  if (record->length < 20) {
    ++result_.linksSkipped;
    return;
  }
  const uint32_t links = LoadU16(r + 16);
  if (20 + 16 * links > record->length) {
    ++result_.linksSkipped;
    return;
  }
  for (uint32_t k = 0; k < links; ++k) {
    const uint8_t* l = r + 20 + 16 * k;
    WalkLink(LobLink{LoadI32(l + 8), LoadI16(l + 12), LoadU16(l + 14)}, id, depth + 1);
  }
}

void LobWalk::FetchTextPointer(const LobPointer& pointer) {
  const LobLink& rootLink = pointer.links.front();
  if (!ReadRootPage(rootLink, 4)) return;
  int candidates = -1;
  const std::optional<LobRecord> root =
      Locate(root_, rootLink.slot, pointer.id, LobSearchVariant::kRoot, &candidates);
  if (deleted_) result_.rootCandidates = candidates;
  if (deleted_ && candidates == 0) {
    Fail(LobFetchFailure::kNoCandidate);
    return;
  }
  if (!root.has_value() || !FirstVisit(result_.rootPage, *root, rootLink.slot)) {
    Fail(LobFetchFailure::kBadRoot);
    return;
  }
  const uint8_t* r = root_.data() + root->offset;
  if (root->kind == kLobSmallRoot) {
    const uint8_t count = r[14];
    if (20 + int32_t(count) > root->length) {
      Fail(LobFetchFailure::kBadRoot);
      return;
    }
    Append(r + 20, count);
    Fail(LobFetchFailure::kNone);
    return;
  }
  if (root->kind == kLobNullRoot) {
    result_.null = true;
    Fail(LobFetchFailure::kNone);
    return;
  }
  if ((root->kind != kLobLargeRoot && root->kind != kLobLargeRootYukon) || root->length < 24) {
    Fail(LobFetchFailure::kBadRoot);
    return;
  }
  const uint8_t level = r[18];
  if (level > 1) {
    Fail(LobFetchFailure::kLevelNotWalked);
    return;
  }
  const uint32_t links = LoadU16(r + 16);
  if (24 + 12 * links > root->length) {
    Fail(LobFetchFailure::kBadRoot);
    return;
  }
  // The root's page buffer is reused by the walks below: keep its links.
  std::vector<LobLink> children;
  for (uint32_t k = 0; k < links; ++k) {
    const uint8_t* l = r + 24 + 12 * k;
    children.push_back(LobLink{LoadI32(l + 4), LoadI16(l + 8), LoadU16(l + 10)});
  }
  for (const LobLink& child : children) WalkTextLink(child, pointer);
  Finish();
}

void LobWalk::FetchInRowRoot(const LobPointer& pointer) {
  if (pointer.level > 1) {
    Fail(LobFetchFailure::kLevelNotWalked);
    return;
  }
  for (const LobLink& link : pointer.links) WalkMaxLink(link, pointer);
  Finish();
}

void LobWalk::FetchRowOverflow(const LobPointer& pointer) {
  const LobLink& link = pointer.links.front();
  if (!ReadRootPage(link, 3)) return;
  int candidates = -1;
  const std::optional<LobRecord> record =
      Locate(root_, link.slot, pointer.id, LobSearchVariant::kFragment, &candidates);
  if (deleted_) result_.rootCandidates = candidates;
  if (deleted_ && candidates == 0) {
    Fail(LobFetchFailure::kNoCandidate);
    return;
  }
  if (!record.has_value() || record->kind != kLobData) {
    Fail(LobFetchFailure::kBadRoot);
    return;
  }
  Append(root_.data() + record->offset + 14, size_t(record->length) - 14);
  Fail(LobFetchFailure::kNone);
}

}  // namespace

bool IsTextPointerType(int32_t columnType) { return LargeValueOfCode(columnType) == LargeValue::kTextPointer; }

bool IsMaxType(int32_t columnType) { return LargeValueOfCode(columnType) == LargeValue::kMaxRoot; }

LobFetchResult FetchLobValue(std::string_view pointerText, int32_t columnType, LobFetchContext& context) {
  context.shared.LobBuffer.clear();
  LobFetchResult result;
  const LobPointer pointer = ParseLobPointer(pointerText);
  result.kind = pointer.kind;
  const bool suits = (pointer.kind == LobPointerKind::kTextPointer && IsTextPointerType(columnType)) ||
                     (pointer.kind != LobPointerKind::kTextPointer && pointer.kind != LobPointerKind::kNone &&
                      IsMaxType(columnType));
  if (suits) {
    try {
      LobWalk walk(context, result);
      switch (pointer.kind) {
        case LobPointerKind::kTextPointer: walk.FetchTextPointer(pointer); break;
        case LobPointerKind::kInRowRoot: walk.FetchInRowRoot(pointer); break;
        case LobPointerKind::kRowOverflow: walk.FetchRowOverflow(pointer); break;
        case LobPointerKind::kNone: break;
      }
    } catch (const std::exception&) {
      // Out of memory on a huge damaged value: what was assembled stays.
      result.failure = LobFetchFailure::kLinksSkipped;
    }
  }
  result.fetched = result.failure == LobFetchFailure::kNone;
  if (!result.fetched && context.damage != nullptr && pointer.kind != LobPointerKind::kNone) {
    const LobLink first = pointer.links.empty() ? LobLink{} : pointer.links.front();
    const int32_t page = result.rootPage >= 0 ? result.rootPage : first.pageId;
    context.damage->Add(DamageReason::kLobNotFetched, page, first.slot);
  }
  return result;
}

std::string LobFailureText(const LobFetchResult& result) {
  switch (result.failure) {
    case LobFetchFailure::kPageNotFound: return "page not find, page" + std::to_string(result.pageId);
    case LobFetchFailure::kPageUnreadable: return "get page info error," + std::to_string(result.rootPage);
    default: return {};
  }
}

}  // namespace kelvaro
