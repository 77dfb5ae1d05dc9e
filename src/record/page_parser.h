#pragma once
// ParsePage: one data page of the file set to finished rows.
//
// ParsePage reads global page n (ReadPage), writes one trace line for it,
// and hands the page to ParsePageBuffer, which walks the slot array, takes
// every record of kind 0 or 1 apart (record.h), turns each column named by
// the column descriptors into text (DecodeColumnValue) and hands each
// finished row to exactly one receiver of the RowSink, in slot order:
// StoreCatalogRow for the version's catalog system tables while the catalog
// mode is on, AppendGridRow otherwise (see ChooseRowRoute). A receiver with a
// RecordRowWriter for the page's converter (RowSink::DirectRowWriter) gets
// each grid record itself and writes its row without the texts.
//
// A record that cannot be taken apart (unusable slot entry, other record
// kind, lengths past the page, more than 255 variable columns) is skipped;
// a fault raised while a record is decoded or handed on drops that record
// (a catalog row the receiver refuses, CatalogRowRefused, is reported as a
// catalog row without its key).
// Both are counted in PageParseStats and, when the caller gives a
// DamageReport, added to it with the page, the slot and the reason (see
// SlotDamage); they are never raised as errors. Columns that lie outside the
// page or the value buffer are never read (record.h).
//
// Cost: the page is read once; nothing is allocated per record beyond what a
// decoded text needs (the RowValues texts are reused, record by record).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/column_descriptor.h"
#include "common/bytes.h"
#include "common/damage_report.h"
#include "common/sql_version.h"
#include "storage/page.h"
#include "record/record.h"
#include "record/row_sink.h"

namespace kelvaro {

struct FileSet;
struct MessageTables;
struct SharedValues;
class TextConverter;
class TraceLog;

// The two page-skip options of the expert options, as the user typed them.
//  - SkipPagesUpTo: while on, pages whose number is at or below the integer
//    in `skipPagesUpTo` give no rows. The text is converted when a page with
//    slots is parsed; a text that is no integer raises ConversionError out of
//    ParsePage.
//  - SkipPageList: while on, page n gives no rows when the text, trimmed of
//    codes 0..32, contains "|" n "|" (e.g. "|77|1203|").
// Skipped pages are still read and traced.
// skipBadPages (kelvaro-cli --skip-bad-pages) leaves out the pages whose
// check failed at mount (IsBadPageCheck of their directory entry); see
// ParseReadPage.
struct PageSkipOptions {
  bool skipPagesUpToOn = false;
  std::string skipPagesUpTo;
  bool skipPageListOn = false;
  std::string skipPageList;
  bool skipBadPages = false;
};

// Where the finished rows of a page go.
enum class RowRoute {
  kCatalogStore,  // RowSink::StoreCatalogRow
  kGrid,          // RowSink::AppendGridRow
  kNowhere,       // unknown version: rows are decoded but not handed on
};

// The rows of the system tables that the version's table lists
// (system_tables.h) go to the catalog store while `catalogMode` is on; every
// other row of a version with such a table goes to the grid; under a version
// without one (kUnknown), nowhere.
RowRoute ChooseRowRoute(SqlVersion sqlVersion, bool catalogMode, int32_t objectId);

// True when the skip options pass over page `page`. Throws ConversionError
// when SkipPagesUpTo is on and its text is no integer.
bool SkipsPage(const PageSkipOptions& skip, int32_t page);

// What happened to the slots of one page.
struct PageParseStats {
  int32_t slots = 0;          // slot count from the page directory
  int32_t rows = 0;           // rows handed on (or decoded, for kNowhere)
  int32_t skippedSlots = 0;   // unusable entries and records not taken apart
  int32_t droppedSlots = 0;   // records dropped by a fault while decoding/handing on
  bool skippedPage = false;   // the skip options passed over the page
};

// Everything ParsePage needs, by reference. The caller owns all of it.
struct PageParseContext {
  const FileSet& files;                 // mounted set with its page directory
  const ColumnDescriptors& columns;     // built for the object being read
  const SharedValues& shared;           // SqlVersion, CatalogMode
  const PageSkipOptions& skip;
  TraceLog& trace;
  const TextConverter& text;
  const MessageTables& messages;        // messages 28 "data page", 29 "file Id"
  RowSink& sink;
  DamageReport* damage = nullptr;       // receives the skipped records, when given
  // When given, the page's trace line goes here instead of to `trace` (a
  // page parsed on a worker thread; its caller writes the lines in order).
  std::vector<std::string>* traceLines = nullptr;
};

// Which skipped slots are damage. Both return false, for a slot that holds
// no row by design, or true with the reason to report.
//  - UnusableSlotDamage, for a slot whose entry is unusable: a slot number
//    past 4095 (its entry would lie before the page) and an entry past 8190
//    are damage; an entry of 0 is a freed slot.
//  - RecordDamage, for a record ReadRecordLayout refused with `check`
//    (`status` is its status byte A): bounds past the page and more than 255
//    variable columns are damage, and so are index records and text
//    fragments on a data page; a forwarding stub (its row is read where it
//    was forwarded to) and the ghosts of deleted records are not.
bool UnusableSlotDamage(int32_t slot, uint16_t entry, DamageReason& reason);
bool RecordDamage(RecordCheck check, uint8_t status, DamageReason& reason);

// The record-splitting core, on a page already in memory: slots 0 to
// slotCount - 1 of `page`. `values` is resized to one text per descriptor
// and reused for every record; each handed-on row holds one text per
// descriptor ("<NULL>" for a NULL or absent column, the empty text for a
// zero-length value or a column of a type that is not decoded). Skipped and
// dropped records go to `damage`, when given, as slots of page `pageNumber`.
PageParseStats ParsePageBuffer(ByteView page, uint16_t slotCount, const ColumnDescriptors& columns,
                               const TextConverter& text, RowRoute route, int32_t objectId,
                               RowSink& sink, RowValues& values, DamageReport* damage = nullptr,
                               int32_t pageNumber = 0);

// The trace line of a page: object id, message 28, the page number inside its
// file, message 29, the file id, "slotcn", the slot count, joined with
// nothing between them ("3data page120file Id1slotcn45" in English).
std::string PageTraceLine(int32_t objectId, std::string_view dataPageText, int64_t pageInFile,
                          std::string_view fileIdText, int32_t fileId, int32_t slotCount);

// Reads global page `page` of the set and parses it for object `objectId`.
// Returns false only when the page could not be read in full (nothing is
// traced then; the page goes to the context's DamageReport, when given). The slot count and file id come from the page's directory
// entry (a zero entry when the directory has none for `page`). `stats`, when
// given, receives what happened to the slots.
bool ParsePage(const PageParseContext& context, int32_t objectId, int32_t page,
               PageParseStats* stats = nullptr);

// ParsePage after its read: global page `page`, already read in full into
// `buffer` with its torn bits restored (ReadPage, PageReadAhead), is traced
// and parsed exactly as ParsePage does. ParsePage is ReadPage followed by
// this; a caller that reads pages ahead calls it for each page it could read.
// A page whose directory entry says its check failed (checksum or torn bits,
// IsBadPageCheck) is, unless the skip options pass over it, left out with
// skipBadPages (no rows; a skipped page kChecksumFailed / kTornPage in the
// DamageReport, and stats.skippedPage) and otherwise parsed as any page, its
// rows counted in the DamageReport (AddDoubtfulPage). A catalog page (rows
// routed to the store) is parsed with RecoveredSlotCount (slot_array.h): the
// directory's slot count unless it reads 0 or would cover the page's records.
void ParseReadPage(const PageParseContext& context, int32_t objectId, int32_t page, const PageBuffer& buffer,
                   PageParseStats* stats = nullptr);

}  // namespace kelvaro
