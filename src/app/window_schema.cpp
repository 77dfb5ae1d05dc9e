/*
 * Derives, from a schema already read, the groupings and texts the window shows, without touching
 * a widget: module groups for the tree, node names, headings, the text shown for a module, script
 * lines and problem notes. GroupModules matches each module's kind name against a fixed table of
 * four kinds, so a module of any other kind falls into no group. ModuleNodeName is shared by the
 * sort, the headings and the shown texts.
 */
#include "app/window_schema.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "common/number_forms.h"

namespace kelvaro {
namespace {

struct Kind {
  const char* caption;
  const char* name;  // as ModuleKindName gives it
};

// The array order is the order of the groups returned; each name must equal what ModuleKindName
// returns for that kind, or the group stays empty and is skipped.
constexpr Kind kKinds[] = {
    {"views", "view"}, {"procedures", "procedure"}, {"functions", "function"}, {"triggers", "trigger"}};

// Lowercases byte by byte through std::tolower, casting to unsigned char first so bytes above 127
// are not passed as negative values.
std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<ModuleGroup> GroupModules(const DatabaseSchema& schema) {
  std::vector<ModuleGroup> groups;
  for (const Kind& kind : kKinds) {
    ModuleGroup group{kind.caption, {}};
    for (size_t i = 0; i < schema.modules.size(); ++i) {
      if (std::string_view(ModuleKindName(schema.modules[i].type)) == kind.name) group.modules.push_back(i);
    }
    if (group.modules.empty()) continue;
    // Indexed by module position so the comparator can look names up by index; only the group's
    // entries are filled.
    std::vector<std::string> names(schema.modules.size());
    for (size_t i : group.modules) names[i] = ModuleNodeName(schema.modules[i]);
    // The lowercase name decides first and the stored name breaks ties, so "abc" and "ABC" sit
    // together with "ABC" first because uppercase bytes compare lower; stable_sort keeps array
    // order for names that are fully equal.
    std::stable_sort(group.modules.begin(), group.modules.end(), [&](size_t a, size_t b) {
      return std::forward_as_tuple(Lower(names[a]), names[a]) < std::forward_as_tuple(Lower(names[b]), names[b]);
    });
    groups.push_back(std::move(group));
  }
  return groups;
}

std::string ModuleNodeName(const ModuleDefinition& module) { return module.schema + "." + module.name; }

std::string ModuleHeading(const DatabaseSchema& schema, const ModuleDefinition& module) {
  std::string heading = std::string(ModuleKindName(module.type)) + " " + ModuleNodeName(module);
  // Only a module of type "TR" names a table; each table whose objectId equals parentId is
  // appended, so with no match the heading has no " on" part.
  if (module.type == "TR") {
    for (const TableDefinition& table : schema.tables) {
      if (table.objectId == module.parentId) heading += " on " + table.schema + "." + table.name;
    }
  }
  return heading;
}

std::string ModuleTextShown(const ModuleDefinition& module) {
  const std::string what = std::string(ModuleKindName(module.type)) + " " + ModuleNodeName(module);
  switch (module.definitionState) {
    case DefinitionState::kText:
      return module.definition;
    case DefinitionState::kEncrypted:
      return "-- The text of " + what + " is encrypted (it was created WITH ENCRYPTION): it cannot be shown.";
    case DefinitionState::kMissing:
      break;
  }
  // A state outside the three cases also lands here.
  return "-- The text of " + what + " is missing: it could not be recovered from the file.";
}

std::vector<std::string> ScriptLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text gives no lines, interior empty lines are kept, and a final LF adds no empty line
  // because the loop stops once start reaches the end: "a\r\nb\n" gives "a" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> SchemaNotes(const DatabaseSchema& schema) {
  std::vector<std::string> notes;
  notes.reserve(schema.problems.size());
  for (const std::string& problem : schema.problems) notes.push_back("schema: " + problem);
  return notes;
}

}  // namespace kelvaro
