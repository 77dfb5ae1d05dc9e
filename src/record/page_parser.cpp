#include "record/page_parser.h"

#include <charconv>
#include <exception>
#include <vector>

#include "record/value_decoder.h"
#include "common/number_forms.h"
#include "common/shared_values.h"
#include "common/trace_log.h"
#include "localisation/message_table.h"
#include "storage/file_set.h"
#include "storage/page_checks.h"
#include "storage/page_reader.h"
#include "record/record.h"
#include "record/slot_array.h"
#include "record/system_tables.h"

namespace kelvaro {

namespace {

constexpr std::string_view kNullText = "<NULL>";

// Record kinds that hold no row by design (RecordKind).
constexpr int kForwardingStub = 2;
constexpr int kGhostIndex = 5;
constexpr int kGhostData = 6;
constexpr int kGhostVersion = 7;

// The skip paths of ParsePageBuffer report through these; kept out of line
// so that the loop over the slots stays as it was for undamaged pages.
[[gnu::noinline, gnu::cold]] void NoteUnusableSlot(DamageReport* damage, int32_t page, int32_t slot,
                                                    uint16_t entry, int32_t objectId) {
  DamageReason reason;
  if (damage != nullptr && UnusableSlotDamage(slot, entry, reason)) damage->Add(reason, page, slot, objectId);
}

[[gnu::noinline, gnu::cold]] void NoteRefusedRecord(DamageReport* damage, int32_t page, int32_t slot,
                                                     RecordCheck check, uint8_t status, int32_t objectId) {
  DamageReason reason;
  if (damage != nullptr && RecordDamage(check, status, reason)) damage->Add(reason, page, slot, objectId);
}

}  // namespace

bool UnusableSlotDamage(int32_t slot, uint16_t entry, DamageReason& reason) {
  if (slot > (kPageSize - 2) / 2) {
    reason = DamageReason::kSlotPastArray;
    return true;
  }
  if (entry == 0) return false;
  reason = DamageReason::kUnusableSlot;
  return true;
}

bool RecordDamage(RecordCheck check, uint8_t status, DamageReason& reason) {
  switch (check) {
    case RecordCheck::kOk:
      return false;
    case RecordCheck::kNoStatusByte:
    case RecordCheck::kPastPage:
      reason = DamageReason::kBadRecordBounds;
      return true;
    case RecordCheck::kTooManyVariables:
      reason = DamageReason::kTooManyVariables;
      return true;
    case RecordCheck::kOtherKind:
      break;
  }
  const int kind = RecordKind(status);
  if (kind == kForwardingStub || kind == kGhostIndex || kind == kGhostData || kind == kGhostVersion) return false;
  reason = DamageReason::kNotDataRecord;
  return true;
}

RowRoute ChooseRowRoute(SqlVersion sqlVersion, bool catalogMode, int32_t objectId) {
  if (SystemTables(sqlVersion).empty()) return RowRoute::kNowhere;
  const bool catalogTable = FindSystemTable(sqlVersion, objectId) != nullptr;
  return catalogTable && catalogMode ? RowRoute::kCatalogStore : RowRoute::kGrid;
}

bool SkipsPage(const PageSkipOptions& skip, int32_t page) {
  if (skip.skipPagesUpToOn && StrToInt(skip.skipPagesUpTo) >= page) return true;
  if (skip.skipPageListOn) {
    // "|" n "|", built in place (no string concatenation).
    char needle[16];
    needle[0] = '|';
    char* end = std::to_chars(needle + 1, needle + sizeof needle - 1, page).ptr;
    *end++ = '|';
    const std::string_view text(needle, size_t(end - needle));
    if (TrimControl(skip.skipPageList).find(text) != std::string_view::npos) return true;
  }
  return false;
}

PageParseStats ParsePageBuffer(ByteView page, uint16_t slotCount, const ColumnDescriptors& columns,
                               const TextConverter& text, RowRoute route, int32_t objectId,
                               RowSink& sink, RowValues& values, DamageReport* damage, int32_t pageNumber) {
  PageParseStats stats;
  stats.slots = slotCount;
  values.resize(columns.size());
  const size_t columnCount = columns.size();
  // What depends on the descriptors alone is settled once for the page.
  std::vector<ColumnPlan> plans(columnCount);
  for (size_t i = 0; i < columnCount; ++i) plans[i] = PlanColumn(columns[i]);
  // A row is written in place only when every code page of its text columns
  // converts without iconv.
  RecordRowWriter* const direct =
      route == RowRoute::kGrid && WritesColumnValuesDirectly(text, columns) ? sink.DirectRowWriter(text) : nullptr;

  for (int32_t slot = 0; slot < int32_t(slotCount); ++slot) {
    const uint16_t start = SlotOffset(page, slot);
    if (!IsUsableSlotOffset(start)) {
      ++stats.skippedSlots;
      if (damage != nullptr) NoteUnusableSlot(damage, pageNumber, slot, start, objectId);
      continue;
    }
    RecordLayout layout;
    const RecordCheck check = ReadRecordLayout(page, start, layout);
    if (check != RecordCheck::kOk) {
      ++stats.skippedSlots;
      if (damage != nullptr) NoteRefusedRecord(damage, pageNumber, slot, check, layout.status, objectId);
      continue;
    }
    // Reads are bounds-checked, so nothing here is expected to throw; a fault
    // all the same (a decoder or receiver failing) drops this record only.
    try {
      if (direct != nullptr) {
        direct->WriteRecord(page, layout, columns, plans.data(), text);
        ++stats.rows;
        continue;
      }
      for (size_t i = 0; i < columnCount; ++i) {
        const ColumnDescriptor& column = columns[i];
        const ColumnBytes located = LocatePlannedColumn(page, layout, plans[i]);
        std::string& cell = values[i];
        switch (located.kind) {
          case ColumnBytes::kNull:
            cell.assign(kNullText);
            break;
          case ColumnBytes::kEmpty:
            cell.clear();
            break;
          case ColumnBytes::kStored:
            DecodeColumnValue(column, located.n, located.complex, located.bytes, text, cell);
            if (cell == kNullText && route == RowRoute::kGrid) sink.NoteStoredNullText(i);
            break;
        }
      }
      switch (route) {
        case RowRoute::kCatalogStore:
          sink.StoreCatalogRow(objectId, columns, values);
          break;
        case RowRoute::kGrid:
          sink.AppendGridRow(columns, values);
          break;
        case RowRoute::kNowhere:
          break;
      }
      ++stats.rows;
    } catch (const CatalogRowRefused&) {
      ++stats.droppedSlots;
      if (damage != nullptr) damage->Add(DamageReason::kCatalogKeyMissing, pageNumber, slot, objectId);
    } catch (const std::exception&) {
      ++stats.droppedSlots;
      if (damage != nullptr) damage->Add(DamageReason::kDecodeFault, pageNumber, slot, objectId);
    }
  }
  return stats;
}

std::string PageTraceLine(int32_t objectId, std::string_view dataPageText, int64_t pageInFile,
                          std::string_view fileIdText, int32_t fileId, int32_t slotCount) {
  std::string line = std::to_string(objectId);
  line += dataPageText;
  line += std::to_string(pageInFile);
  line += fileIdText;
  line += std::to_string(fileId);
  line += "slotcn";
  line += std::to_string(slotCount);
  return line;
}

bool ParsePage(const PageParseContext& context, int32_t objectId, int32_t page, PageParseStats* stats) {
  PageBuffer buffer;
  if (!ReadPage(context.files, page, buffer)) {
    if (context.damage != nullptr) context.damage->Add(DamageReason::kPageNotRead, page, -1, objectId);
    return false;
  }
  ParseReadPage(context, objectId, page, buffer, stats);
  return true;
}

void ParseReadPage(const PageParseContext& context, int32_t objectId, int32_t page, const PageBuffer& buffer,
                   PageParseStats* stats) {
  // Slot count and file id come from the directory, as the mount recorded
  // them; a page the directory does not cover counts as an empty entry.
  PageDirectoryEntry entry;
  if (page >= 0 && size_t(page) < context.files.directory.size()) entry = context.files.directory[size_t(page)];

  std::string line = PageTraceLine(objectId, MessageText(context.messages, 28), LocatePage(context.files, page).page,
                                   MessageText(context.messages, 29), entry.fileId, entry.slotcn);
  if (context.traceLines != nullptr) {
    context.traceLines->push_back(std::move(line));
  } else {
    context.trace.WritePage(line);
  }

  PageParseStats result;
  result.slots = entry.slotcn;
  // The skip options are tested for every slot; as their answer is the same
  // for every slot of the page, it is taken once, before the first slot (and
  // not at all for a page without slots). A SkipPagesUpTo text that is no
  // integer throws ConversionError out of here, outside any record guard.
  const bool badPage = IsBadPageCheck(entry.check);
  const bool checksumFails = entry.check == PageCheck::kChecksumFailed;
  if (entry.slotcn > 0 && SkipsPage(context.skip, page)) {
    result.skippedPage = true;
  } else if (badPage && context.skip.skipBadPages) {
    result.skippedPage = true;
    if (context.damage != nullptr) {
      context.damage->Add(checksumFails ? DamageReason::kChecksumFailed : DamageReason::kTornPage, page, -1,
                          objectId);
    }
  } else {
    RowValues values(context.columns.size());
    const RowRoute route = ChooseRowRoute(context.shared.SqlVersion, context.shared.CatalogMode, objectId);
    // A catalog page whose slot count alone was damaged would take every
    // object of the page with it (or read its records as slot entries); the
    // slot array itself still tells the count.
    const uint16_t slots = route == RowRoute::kCatalogStore
                               ? RecoveredSlotCount(ByteView{buffer.data(), buffer.size()}, entry.slotcn)
                               : entry.slotcn;
    result = ParsePageBuffer(ByteView{buffer.data(), buffer.size()}, slots, context.columns, context.text, route,
                             objectId, context.sink, values, context.damage, page);
    if (badPage && context.damage != nullptr) {
      context.damage->AddDoubtfulPage(checksumFails ? PageDoubt::kChecksumFails : PageDoubt::kTorn, page,
                                      result.rows, objectId);
    }
  }
  if (stats != nullptr) *stats = result;
}

}  // namespace kelvaro
