/*
 * Defines the expert options for reading pages (a given id, a start index, a page floor, a skip
 * list) and turns their values into the core's option structs. The validators in
 * AddTableReadOptions call the same parsers (ParseGivenId, PageListText) that ApplyGivenId and
 * PageSkipOptionsOf use later, so a value accepted on the command line also converts. Page numbers
 * reach the core as decimal strings, so the parsed numbers are written back as text.
 */
#include "cli/expert_options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace kelvaro::cli {

namespace {

// A whole decimal number in [low, high], nothing else.
bool ParseNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  // An empty part, such as "5:" or "77,,3", fails here.
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must use up all of the text, so "12x" is rejected. A leading '+' or a space also
  // fails. A number too large for int64 gives an error result.
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

struct GivenId {
  int32_t objectPart = 0;
  int16_t indexPart = 0;
};

// "OBJECT" or "OBJECT:INDEX": OBJECT a 32-bit object id, INDEX 0..65535
// (the 16-bit index word of the page header).
bool ParseGivenId(std::string_view text, GivenId& id) {
  // Without a colon, substr(0, npos) is the whole text and the index part stays 0.
  const size_t colon = text.find(':');
  int64_t object = 0;
  int64_t index = 0;
  if (!ParseNumber(text.substr(0, colon), INT32_MIN, INT32_MAX, object)) return false;
  // "5:1:2" fails because "1:2" is not a whole number.
  if (colon != std::string_view::npos && !ParseNumber(text.substr(colon + 1), 0, UINT16_MAX, index)) return false;
  id.objectPart = static_cast<int32_t>(object);
  // Goes through uint16 to keep the bit pattern: index 40000 becomes -25536 in the int16 field.
  id.indexPart = static_cast<int16_t>(static_cast<uint16_t>(index));
  return true;
}

// "77,1203" (page numbers, commas between them) to the core's "|77|1203|".
bool PageListText(std::string_view list, std::string& text) {
  // Each number is rewritten from its parsed value, so "007,12" becomes "|7|12|". A trailing comma
  // leaves an empty part and fails.
  text = "|";
  while (true) {
    const size_t comma = list.find(',');
    int64_t page = 0;
    if (!ParseNumber(list.substr(0, comma), 0, INT32_MAX, page)) return false;
    text += std::to_string(page);
    text += '|';
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

void AddFreePagesOption(CLI::App& command, MountOptions& options) {
  // The flag is stored as readPfsAllocation; PageRunOptionsOf passes it on as skipFreePages.
  command.add_flag("--skip-free-pages", options.readPfsAllocation,
                   "leave out the pages the PFS pages mark as not allocated (free pages not counted)");
}

void AddBadPagesOption(CLI::App& command, MountOptions& options) {
  command.add_flag("--skip-bad-pages", options.skipBadPages,
                   "leave out the pages whose checksum fails or that were torn in writing (by default their rows "
                   "are read and counted in the damage summary)");
}

void AddTableReadOptions(CLI::App& command, TableReadOptions& options) {
  command
      .add_option("--given-id", options.givenId,
                  "read the pages of this object id (2000) or allocation unit OBJECT:INDEX (2005/2008) instead")
      ->type_name("OBJECT[:INDEX]")
      ->check(CLI::Validator(
          [](std::string& value) {
            GivenId id;
            return ParseGivenId(value, id) ? std::string()
                                           : "--given-id must be OBJECT or OBJECT:INDEX (an object id, an index "
                                             "number 0..65535), not \"" + value + "\"";
          },
          "OBJECT[:INDEX]"));
  command
      .add_option("--start-page-index", options.startPageIndex,
                  "start at index N of the table's page list (0 = its first page; not a page number)")
      ->type_name("N")
      ->check(CLI::Range(0, INT32_MAX));
  command.add_option("--after-page", options.afterPage, "rows only from pages numbered above N")
      ->type_name("N")
      ->check(CLI::Range(0, INT32_MAX));
  command.add_option("--skip-pages", options.skipPages, "no rows from these page numbers, e.g. 77,1203")
      ->type_name("LIST")
      ->check(CLI::Validator(
          [](std::string& value) {
            std::string text;
            return PageListText(value, text)
                       ? std::string()
                       : "--skip-pages must be page numbers separated by commas (e.g. 77,1203), not \"" + value +
                             "\"";
          },
          "LIST"));
}

PageRunOptions PageRunOptionsOf(const TableReadOptions& options, const MountOptions& mount) {
  PageRunOptions pages;
  pages.skipFreePages = mount.readPfsAllocation;
  // The index goes to the core as text, e.g. 3 becomes "3" with startFromPageOn set.
  if (options.startPageIndex.has_value()) {
    pages.startFromPageOn = true;
    pages.startFromPage = std::to_string(*options.startPageIndex);
  }
  return pages;
}

PageSkipOptions PageSkipOptionsOf(const TableReadOptions& options) {
  PageSkipOptions skip;
  if (options.afterPage.has_value()) {
    skip.skipPagesUpToOn = true;
    skip.skipPagesUpTo = std::to_string(*options.afterPage);
  }
  if (!options.skipPages.empty()) {
    // The list is turned on only if it parses; an invalid list leaves it off.
    skip.skipPageListOn = PageListText(options.skipPages, skip.skipPageList);
  }
  return skip;
}

void ApplyGivenId(const TableReadOptions& options, TableReadPlanRequest& request) {
  GivenId id;
  // An empty or unparsable id leaves the request unchanged, so the table's own pages are read.
  if (options.givenId.empty() || !ParseGivenId(options.givenId, id)) return;
  request.givenObjectPart = id.objectPart;
  request.givenIndexPart = id.indexPart;
}

}  // namespace kelvaro::cli
