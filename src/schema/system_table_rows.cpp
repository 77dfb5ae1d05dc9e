/*
 * Reads one system table whole as text rows. ReadSystemTableRows plans the read, collects each row
 * through CollectingSink behind a LobCellSink, and returns the column names beside the rows;
 * HexValueBytes and IntegerValue turn cell texts back into bytes and numbers.
 */
#include "schema/system_table_rows.h"

#include <charconv>

#include "recovery/lob_cells.h"
#include "recovery/lob_fetch.h"

namespace kelvaro {
namespace {

// Keeps only grid rows; StoreCatalogRow does nothing, so this read adds nothing to the catalog
// through this sink.
class CollectingSink final : public RowSink {
 public:
  explicit CollectingSink(std::vector<RowValues>& rows) : rows_(rows) {}
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override { rows_.push_back(values); }

 private:
  std::vector<RowValues>& rows_;
};

// Returns the value of one hex digit of either case, or -1, which makes HexValueBytes reject the
// whole text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<size_t> SystemTableRows::Column(std::string_view name) const {
  for (size_t i = 0; i < columnNames.size(); ++i) {
    if (columnNames[i] == name) return i;
  }
  return std::nullopt;
}

SystemTableRows ReadSystemTableRows(int32_t objectId, const TableRowsContext& context, CatalogStore& store) {
  SystemTableRows result;
  TableReadPlanRequest request;
  request.objectId = objectId;
  request.objectType = "S ";
  request.typesAsBytes = true;
  const TableReadPlan plan = PlanTableRead(request, context.shared.SqlVersion, store);
  // A plan that is not ready leaves read false, with no columns and no rows.
  if (plan.status != TablePlanStatus::kReady) return result;
  result.read = true;
  for (const ColumnDescriptor& column : plan.columns) result.columnNames.push_back(column.name);
  CollectingSink sink(result.rows);
  // The fetch needs shared values it may change (the LOB buffer); a copy
  // keeps the caller's as they are.
  SharedValues shared = context.shared;
  LobFetchContext fetch{context.files, shared, nullptr, context.damage};
  LobCellSink lobSink(sink, fetch, context.text);
  PageRunState state;
  ReadTableRows(plan, PageRunOptions{}, context, lobSink, state);
  return result;
}

std::vector<uint8_t> HexValueBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  // Accepts only 0x or 0X followed by an even count of digits: "0x1A2B" gives {26, 43}, while
  // "0x1", "<NULL>" or a bad digit give an empty vector, as "0x" does.
  if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0) return bytes;
  bytes.reserve(text.size() / 2 - 1);
  for (size_t i = 2; i + 1 < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(uint8_t(high * 16 + low));
  }
  return bytes;
}

std::optional<int64_t> IntegerValue(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be one decimal int64: "-12" gives -12, while "12a", "" or an overflowing
  // number give nullopt.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace kelvaro
