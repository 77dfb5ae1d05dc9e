#pragma once
// RecordingTarget: a TargetDatabase that keeps every call, for tests of the
// exact statements the export sends. Statements whose text contains one of
// `refuse` fail (with `refuseText` as the driver's words), and so do the
// transaction calls whose word ("BEGIN", "COMMIT", "ROLLBACK") is among
// them; every other call succeeds. A query answers with the value of the first entry of `integers`
// whose text it contains, and with nothing when none does (or when it is
// refused). Its dialect is chosen at construction.

#include <string>
#include <utility>
#include <vector>

#include "export/target_database.h"

namespace kelvaro::testing {

class RecordingTarget final : public TargetDatabase {
 public:
  struct Call {
    std::string statement;  // "BEGIN" / "COMMIT" / "ROLLBACK" for the transaction calls
    std::vector<BoundValue> values;
    bool bound = false;
  };

  explicit RecordingTarget(TargetDialect dialect = TargetDialect::kSqlServer) : dialect_(dialect) {}

  TargetDialect Dialect() const override { return dialect_; }
  bool IsOpen() const override { return true; }
  bool Execute(std::string_view statement, std::string* error) override {
    calls.push_back({std::string(statement), {}, false});
    return Answer(statement, error);
  }
  bool ExecuteBound(std::string_view statement, const std::vector<BoundValue>& values,
                    std::string* error) override {
    calls.push_back({std::string(statement), values, true});
    return Answer(statement, error);
  }
  std::optional<int64_t> QueryInteger(std::string_view statement, std::string_view, std::string* error) override {
    calls.push_back({std::string(statement), {}, false});
    if (!Answer(statement, error)) return std::nullopt;
    for (const auto& [text, value] : integers) {
      if (statement.find(text) != std::string_view::npos) return value;
    }
    return std::nullopt;
  }
  bool Begin() override { return Mark("BEGIN"); }
  bool Commit() override { return Mark("COMMIT"); }
  bool Rollback() override { return Mark("ROLLBACK"); }

  // The statements alone, in order.
  std::vector<std::string> Statements() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.statement);
    return out;
  }

  std::vector<Call> calls;
  std::vector<std::string> refuse;
  std::vector<std::pair<std::string, int64_t>> integers;
  std::string refuseText = "refused";

 private:
  bool Mark(const char* what) {
    calls.push_back({what, {}, false});
    for (const std::string& r : refuse) {
      if (r == what) return false;
    }
    return true;
  }
  bool Answer(std::string_view statement, std::string* error) const {
    for (const std::string& r : refuse) {
      if (statement.find(r) != std::string_view::npos) {
        if (error != nullptr) *error = refuseText;
        return false;
      }
    }
    return true;
  }

  TargetDialect dialect_;
};

}  // namespace kelvaro::testing
