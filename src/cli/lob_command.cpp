// kelvaro-cli lob (--table NAME | --id N) --row N --column C --out FILE
//                 [--version V] PRIMARY [SECONDARY...]
//
// Writes the bytes of one large value, as stored, to FILE: the value of
// column C (by name, exact) in row N (counted from 1 in the order
// `kelvaro-cli rows` writes the table's rows). The cell must hold a
// large-value pointer; the value is fetched as the window's viewer fetches
// it. A row or column that does not exist, a cell that holds no pointer, a
// value that cannot be fetched in full and a file that cannot be written
// each give a message on stderr and exit status 1 (no file is written then).
// On success the byte count goes to stderr.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/catalog_options.h"
#include "cli/commands.h"
#include "cli/table_lookup.h"
#include "recovery/lob_fetch.h"
#include "recovery/lob_pointer.h"
#include "recovery/whole_table_read.h"

namespace kelvaro::cli {

namespace {

struct LobOptions {
  MountOptions mount;
  std::string table;
  std::optional<int32_t> id;
  int64_t row = 0;
  std::string column;
  std::string out;
};

// Keeps row `wanted` (from 1) of the rows handed to it.
class RowPicker final : public RowSink {
 public:
  explicit RowPicker(int64_t wanted) : wanted_(wanted) {}
  void StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) override {}
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override {
    if (++seen_ == wanted_) row_ = values;
  }
  const std::optional<RowValues>& row() const { return row_; }
  int64_t seen() const { return seen_; }

 private:
  int64_t wanted_;
  int64_t seen_ = 0;
  std::optional<RowValues> row_;
};

std::string FailureReason(const LobFetchResult& result) {
  switch (result.failure) {
    case LobFetchFailure::kNone: return {};
    case LobFetchFailure::kNoPointer: return "the pointer does not suit the column's type";
    case LobFetchFailure::kPageNotFound: return LobFailureText(result);
    case LobFetchFailure::kPageUnreadable: return LobFailureText(result);
    case LobFetchFailure::kNoCandidate: return "no record of the value was found";
    case LobFetchFailure::kBadRoot: return "the value's first record fails its checks";
    case LobFetchFailure::kLevelNotWalked: return "the value's root is of a level that is not walked";
    case LobFetchFailure::kLinksSkipped:
      return std::to_string(result.linksSkipped) + " of the value's links could not be followed";
  }
  return {};
}

void RunLob(const LobOptions& options, CliContext& context) {
  auto fail = [&context](const std::string& text) {
    std::fprintf(stderr, "lob: %s\n", text.c_str());
    context.exitCode = 1;
  };
  CliCatalog catalog;
  if (!ScanCatalogFromOptions(options.mount, context, catalog)) return;
  const std::optional<FoundTable> table = FindTable(context.store, context.shared.SqlVersion, options.table, options.id);
  if (!table.has_value()) {
    context.exitCode = 1;
    return;
  }
  TableReadPlanRequest request;
  request.objectId = table->id;
  request.objectType = table->type;
  const TableReadPlan plan = PlanTableRead(request, context.shared.SqlVersion, context.store);
  if (!ReportPlanFailure(plan, *table, context)) return;
  size_t column = plan.columns.size();
  for (size_t c = 0; c < plan.columns.size(); ++c) {
    if (plan.columns[c].name == options.column) column = c;
  }
  if (column == plan.columns.size()) {
    fail("table " + table->name + " has no column " + options.column);
    return;
  }

  RowPicker picker(options.row);
  const TableRowsContext rows{context.files, context.shared, context.skip, context.trace,
                              context.text,  context.tables, context.host, &context.damage};
  ReadTableRows(plan, PageRunOptions{}, rows, picker, context.run, options.row - 1);
  context.host.EndProgress();
  if (!picker.row().has_value()) {
    fail("table " + table->name + " has " + std::to_string(picker.seen()) + " rows, no row " +
         std::to_string(options.row));
    return;
  }
  const std::string& cell = (*picker.row())[column];
  if (!IsLobCell(cell)) {
    fail("row " + std::to_string(options.row) + " column " + options.column + " holds no large-value pointer");
    return;
  }
  LobFetchContext fetch{context.files, context.shared, &context.trace, &context.damage};
  const LobFetchResult result = FetchLobValue(LobPointerText(cell), plan.columns[column].xtype, fetch);
  if (!result.fetched) {
    fail("the value could not be fetched: " + FailureReason(result));
    return;
  }
  const std::vector<uint8_t>& bytes = context.shared.LobBuffer;
  std::FILE* file = std::fopen(options.out.c_str(), "wb");
  bool written = file != nullptr;
  if (written && !bytes.empty()) written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) {
    fail("could not write " + options.out);
    return;
  }
  std::fprintf(stderr, "%zu bytes written to %s\n", bytes.size(), options.out.c_str());
}

}  // namespace

void AddLobCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<LobOptions>();
  CLI::App* command = app.add_subcommand("lob", "write the bytes of one large value to a file");
  AddTableOptions(*command, options->table, options->id, context, [options, &context] { RunLob(*options, context); });
  command->add_option("--row", options->row, "the row, counted from 1 in the table's read order")
      ->required()
      ->check(CLI::PositiveNumber);
  command->add_option("--column", options->column, "the column's name")->required();
  command->add_option("--out", options->out, "the file to write")->required();
  AddMountOptions(*command, options->mount);
}

}  // namespace kelvaro::cli
