// RecordedRows: what a worker's run kept reaches the real receiver in the
// order it came (rows, catalog rows, stored-null notes, marks), cell texts
// intact, with a receiver that throws losing only its row when a fault
// handler is given; the same object serves the next run afterwards.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "recovery/recorded_rows.h"

namespace kelvaro {
namespace {

// Writes every call as one line; throws on the grid row whose first cell is
// "throw".
class EventSink final : public RowSink {
 public:
  void StoreCatalogRow(int32_t objectId, const ColumnDescriptors&, const RowValues& values) override {
    events.push_back("catalog " + std::to_string(objectId) + Join(values));
  }
  void AppendGridRow(const ColumnDescriptors&, const RowValues& values) override {
    if (!values.empty() && values[0] == "throw") throw std::runtime_error("refused");
    events.push_back("grid" + Join(values));
  }
  void NoteStoredNullText(size_t column) override { events.push_back("null " + std::to_string(column)); }
  static std::string Join(const RowValues& values) {
    std::string line;
    for (const std::string& v : values) line += "|" + v;
    return line;
  }
  std::vector<std::string> events;
};

TEST(RecordedRowsTest, ReplaysEverythingInOrderAndServesTheNextRun) {
  const ColumnDescriptors columns(3);
  const std::string longText(5000, 'x');
  RecordedRows kept;
  kept.Mark(4);
  kept.AppendGridRow(columns, {"1", "", longText});
  kept.NoteStoredNullText(2);
  kept.AppendGridRow(columns, {"throw", "a", "b"});
  kept.StoreCatalogRow(7, columns, {"c1", "c2"});
  kept.Mark(9);
  kept.AppendGridRow(columns, {"3", "<NULL>", "z"});
  EXPECT_EQ(kept.rows(), 4);

  EventSink sink;
  int faults = 0;
  kept.Replay(
      sink, columns, [&](uint32_t tag) { sink.events.push_back("mark " + std::to_string(tag)); },
      [&] { ++faults; });
  const std::vector<std::string> expected = {"mark 4",          "grid|1||" + longText, "null 2", "catalog 7|c1|c2",
                                             "mark 9",          "grid|3|<NULL>|z"};
  EXPECT_EQ(sink.events, expected);
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(kept.rows(), 0);

  // Emptied: a second replay hands on nothing; the next run starts clean.
  sink.events.clear();
  kept.Replay(sink, columns, {});
  EXPECT_TRUE(sink.events.empty());
  kept.AppendGridRow(columns, {"4", "y", ""});
  kept.Replay(sink, columns, {});
  EXPECT_EQ(sink.events, std::vector<std::string>{"grid|4|y|"});

  // Without a fault handler the receiver's exception leaves the replay.
  kept.clear();
  kept.AppendGridRow(columns, {"throw", "", ""});
  EXPECT_THROW(kept.Replay(sink, columns, {}), std::runtime_error);
}

}  // namespace
}  // namespace kelvaro
