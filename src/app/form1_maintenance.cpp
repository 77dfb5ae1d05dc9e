// Main window: the commands that act on the connected target database table
// by table: import all (Button11), the object-id table (Button13), the copy
// into another database (Button14), constraints and triggers (Button12,
// CheckBox7), the tables with timestamp columns (Button16); Label17 shows
// the table being worked on.
//
// The walks take the tables of the tree from the selected node to the last
// one (from the first when the root or nothing is selected); import all
// needs a selected table and does nothing otherwise. What goes to the
// target and the trace is decided in export/maintenance_commands.h; here
// the controls are read, the questions asked and the outcome shown.

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/qt_host.h"
#include "app/system_text.h"
#include "catalog/catalog_lookups.h"
#include "common/number_forms.h"
#include "common/trace_log.h"
#include "export/export_summary.h"
#include "export/maintenance_commands.h"

namespace kelvaro {
namespace {

constexpr int kPromptCaption = 34;
constexpr int kMessageDatabaseName = 70;  // "destination database name     "
constexpr int kMessageImportFrom = 68;    // "be sure begin from table    "
constexpr int kMessageImportTo = 69;      // " to  import ? "
constexpr int kDatabaseNameLimit = 255;

// ImportAllActive is on for the walk of import all, and off however it ends.
class ImportAllScope {
 public:
  explicit ImportAllScope(SharedValues& shared) : shared_(shared) { shared_.ImportAllActive = true; }
  ~ImportAllScope() { shared_.ImportAllActive = false; }
  ImportAllScope(const ImportAllScope&) = delete;
  ImportAllScope& operator=(const ImportAllScope&) = delete;

 private:
  SharedValues& shared_;
};

}  // namespace

QTreeWidgetItem* TForm1::SelectedTreeNode() const {
  const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

std::vector<std::string> TForm1::WalkTableNames() const {
  std::vector<std::string> names;
  QTreeWidgetItem* root = TreeView1->topLevelItem(0);
  if (root == nullptr) return names;
  int start = 0;
  if (QTreeWidgetItem* node = SelectedTreeNode(); node != nullptr && node->parent() == root) {
    start = root->indexOfChild(node);
  }
  for (int i = start; i < root->childCount(); ++i) names.push_back(TreeNodeNameBytes(root->child(i)));
  return names;
}

std::optional<std::string> TForm1::AskDatabaseName() {
  const std::optional<QString> typed = dialogs_.Input(Msg(kMessageDatabaseName), Msg(kPromptCaption),
                                                      QStringLiteral("sdev123"));
  if (!typed) return std::nullopt;
  return ToSystem(typed->left(kDatabaseNameLimit));
}

void TForm1::RunMaintenanceWalk(
    const std::function<MaintenanceOutcome(const MaintenanceContext&, const std::vector<std::string>&)>& walk,
    bool successBox) {
  const std::vector<std::string> tables = WalkTableNames();
  const MaintenanceContext context{*state_.target,           state_.trace,   state_.tables,
                                   state_.store,             state_.shared.SqlVersion,
                                   state_.columns,           state_.shape,
                                   [this](const std::string& table) {
                                     host().PumpMessages();
                                     Label17->setText(FromSystem(table));
                                   }};
  const MaintenanceOutcome outcome = walk(context, tables);
  switch (outcome.kind) {
    case MaintenanceOutcome::Kind::kDescriptorFailed:
      if (!outcome.refusal.empty()) dialogs_.Message(QString(), FromSystem(outcome.refusal));
      dialogs_.Message(QString(), FromSystem(outcome.message));
      return;
    case MaintenanceOutcome::Kind::kCountFailed:
      dialogs_.Error(FromSystem(outcome.message));
      return;
    case MaintenanceOutcome::Kind::kInsertFailed:
      dialogs_.Message(QString(), FromSystem(outcome.message));
      return;
    case MaintenanceOutcome::Kind::kDone:
      break;
  }
  if (successBox) dialogs_.Message(Msg(kPromptCaption), Msg(kMessageCopySuccess));
}

void TForm1::Button11Click() {
  if (!CheckBox1->isChecked()) return;
  QTreeWidgetItem* root = TreeView1->topLevelItem(0);
  QTreeWidgetItem* node = SelectedTreeNode();
  // From the root (or with nothing selected) there is no table to start at.
  if (root == nullptr || node == nullptr || node->parent() != root) return;
  if (!dialogs_.YesNo(Msg(kPromptCaption), Msg(kMessageImportFrom) + Label8->text() + Msg(kMessageImportTo))) {
    return;
  }
  ImportAllScope active(state_.shared);
  state_.exportSummary = {};
  for (int i = root->indexOfChild(node); i < root->childCount(); ++i) {
    QTreeWidgetItem* table = root->child(i);
    const std::string name = TreeNodeNameBytes(table);
    // A name the catalog does not know would leave the previous table's
    // ids in Edit3/Edit4, and a failed read the previous table's rows in
    // the grid: neither is exported under this table's name.
    const bool known = FindObjectByName(state_.store, state_.shared.SqlVersion, name).has_value();
    lastTableRead_ = false;
    SelectTableNode(table);
    if (TrimControl(ToSystem(Label8->text())) == "dtproperties") continue;
    if (!known || !lastTableRead_) {
      WriteTrace(state_.trace, "import all: " + name + " could not be read, not exported");
      ++state_.exportSummary.tablesLeft;
      continue;
    }
    Button3Click();
  }
  // The walk's summary: tables, rows written, rows rejected.
  if (state_.exportSummary.tables + state_.exportSummary.tablesLeft > 0) {
    dialogs_.Message(Msg(kPromptCaption), QStringLiteral("import all: ") +
                                              FromSystem(ExportSummaryText(state_.exportSummary)));
  }
  state_.exportSummary = {};
}

void TForm1::Button13Click() {
  if (!EnsureTargetConnected()) return;
  const MaintenanceOutcome outcome =
      WriteObjectIdTable(*state_.target, ListObjectIdRows(state_.store, state_.shared.SqlVersion));
  if (outcome.kind != MaintenanceOutcome::Kind::kDone) dialogs_.Message(QString(), FromSystem(outcome.message));
}

void TForm1::Button14Click() {
  if (!EnsureTargetConnected()) return;
  const std::optional<std::string> database = AskDatabaseName();
  if (!database) return;
  RunMaintenanceWalk(
      [&](const MaintenanceContext& context, const std::vector<std::string>& tables) {
        return CopyTablesToDatabase(context, tables, *database);
      },
      true);
}

void TForm1::Button12Click() {
  if (!EnsureTargetConnected()) return;
  const std::optional<std::string> typed = AskDatabaseName();
  if (!typed) return;
  const std::string database(TrimControl(*typed));
  const bool enabled = CheckBox7->isChecked();
  RunMaintenanceWalk(
      [&](const MaintenanceContext& context, const std::vector<std::string>& tables) {
        return SwitchConstraintsAndTriggers(context, tables, database, enabled);
      },
      false);
}

void TForm1::Button16Click() {
  if (!EnsureTargetConnected()) return;
  RunMaintenanceWalk(&TraceTimestampTables, false);
}

}  // namespace kelvaro
