// Main window: the schema of the scanned database. Read once after each
// complete "2 tables"; its views, procedures, functions and triggers are
// group nodes after the table root, each module a child named schema.name
// whose selection shows its text read-only in place of the grid; "5 export
// table script" writes a table the schema holds with its keys, indexes,
// foreign keys and triggers. What the read could not recover joins the
// damage line of the scan.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "app/window_schema.h"
#include "export/schema_script.h"
#include "export/table_script.h"
#include "schema/schema_reader.h"

namespace kelvaro {
namespace {

// Item roles of the module nodes (the table nodes use Qt::UserRole + 1 for
// their stored name): a group node is marked, a module node holds its index
// into DatabaseSchema::modules.
constexpr int kModuleIndexRole = Qt::UserRole + 2;
constexpr int kModuleGroupRole = Qt::UserRole + 3;

bool IsModuleGroup(const QTreeWidgetItem* node) { return node->data(0, kModuleGroupRole).toBool(); }

}  // namespace

std::vector<std::string> TForm1::ReadSchema() {
  const TableRowsContext rows{state_.files, state_.shared, state_.skip, state_.trace,
                              state_.text,  state_.tables, host(),      &state_.damage};
  state_.schema.schema = ReadDatabaseSchema(rows, state_.store);
  return SchemaNotes(state_.schema.schema);
}

void TForm1::RemoveModuleNodes() {
  ShowResultGrid();
  const QSignalBlocker block(TreeView1);
  for (int i = TreeView1->topLevelItemCount() - 1; i >= 0; --i) {
    if (IsModuleGroup(TreeView1->topLevelItem(i))) delete TreeView1->takeTopLevelItem(i);
  }
}

void TForm1::AddModuleNodes() {
  RemoveModuleNodes();
  const DatabaseSchema& schema = state_.schema.schema;
  const QSignalBlocker block(TreeView1);
  for (const ModuleGroup& group : GroupModules(schema)) {
    const QString caption = QString::fromLatin1(group.caption);
    auto* node = new QTreeWidgetItem(QStringList{caption});
    node->setData(0, kModuleGroupRole, true);
    node->setToolTip(0, QStringLiteral("%1 %2").arg(group.modules.size()).arg(caption));
    QList<QTreeWidgetItem*> children;
    for (size_t i : group.modules) {
      const ModuleDefinition& module = schema.modules[i];
      auto* child = new QTreeWidgetItem(QStringList{FromSystem(ModuleNodeName(module))});
      child->setData(0, kModuleIndexRole, qulonglong(i));
      child->setToolTip(0, FromSystem(ModuleHeading(schema, module)));
      children.append(child);
    }
    node->addChildren(children);
    TreeView1->addTopLevelItem(node);
  }
}

const ModuleDefinition* TForm1::ModuleOfNode(const QTreeWidgetItem* node) const {
  const QVariant index = node->data(0, kModuleIndexRole);
  if (!index.isValid()) return nullptr;
  const qulonglong i = index.toULongLong();
  const std::vector<ModuleDefinition>& modules = state_.schema.schema.modules;
  return i < modules.size() ? &modules[i] : nullptr;
}

bool TForm1::ShowModuleNode(QTreeWidgetItem* node) {
  if (IsModuleGroup(node)) {
    node->setExpanded(true);
    return true;
  }
  const ModuleDefinition* module = ModuleOfNode(node);
  if (module == nullptr) return false;
  ModuleLabel->setText(FromSystem(ModuleHeading(state_.schema.schema, *module)));
  QString text = FromSystem(ModuleTextShown(*module));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Code keeps its lines as written; the one line about a text that cannot
  // be shown wraps to be read whole.
  ModuleText->setLineWrapMode(module->definitionState == DefinitionState::kText ? QPlainTextEdit::NoWrap
                                                                               : QPlainTextEdit::WidgetWidth);
  ModuleText->setPlainText(text);
  StringGrid1->setVisible(false);
  ModulePane->setVisible(true);
  return true;
}

void TForm1::ShowResultGrid() {
  ModulePane->setVisible(false);
  StringGrid1->setVisible(true);
}

void TForm1::Button17Click() {
  // The schema read after the last complete "2 tables", the whole database.
  if (state_.schema.schema.tables.empty()) return;
  const std::optional<QString> path = dialogs_.SaveFile(QString(), QStringLiteral("*.sql"));
  if (!path) return;
  std::string error;
  if (!WriteTableScriptFile(ToSystem(*path), ScriptLines(SchemaScript(state_.schema.schema)), &error)) {
    dialogs_.Error(FromSystem(error));
  }
}

}  // namespace kelvaro
