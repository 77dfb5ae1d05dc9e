// Main window: the table tree: filling, the user-table filter, selection.

#include <QCheckBox>
#include <QCollator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/system_text.h"
#include "catalog/catalog_lookups.h"
#include "common/number_forms.h"

namespace kelvaro {
namespace {

// The item role holding a child's name as stored (system code page bytes),
// so that the lookup compares the stored bytes, whatever the display made of
// them.
constexpr int kNameBytesRole = Qt::UserRole + 1;

std::string NodeName(const QTreeWidgetItem* node) {
  const QVariant bytes = node->data(0, kNameBytesRole);
  if (bytes.isValid()) {
    const QByteArray b = bytes.toByteArray();
    return std::string(b.constData(), size_t(b.size()));
  }
  return ToSystem(node->text(0));
}

}  // namespace

std::string TreeNodeNameBytes(const QTreeWidgetItem* node) { return NodeName(node); }

void TForm1::ReplaceTreeRoot() {
  if (TreeView1->topLevelItemCount() > 0) delete TreeView1->takeTopLevelItem(0);
  TreeView1->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
}

void TForm1::AddTreeChildren(const std::vector<std::string>& names) {
  QTreeWidgetItem* top = TreeView1->topLevelItem(0);
  if (top == nullptr) return;
  QList<QTreeWidgetItem*> children;
  children.reserve(qsizetype(names.size()));
  for (const std::string& name : names) {
    auto* child = new QTreeWidgetItem(QStringList{FromSystem(name)});
    child->setToolTip(0, child->text(0));  // a long name is cut in a narrow tree
    child->setData(0, kNameBytesRole, QByteArray(name.data(), qsizetype(name.size())));
    children.append(child);
  }
  const QSignalBlocker block(TreeView1);
  top->addChildren(children);
  top->setExpanded(true);
}

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
  if (ShowModuleNode(node)) return;
  ShowResultGrid();
  SelectTableNode(node);
}

void TForm1::CheckBox1Click() { RebuildTableTree(); }

void TForm1::RebuildTableTree() {
  const QSignalBlocker block(TreeView1);
  // 1. A first root with children goes; a new first root comes in any case.
  QTreeWidgetItem* first = TreeView1->topLevelItem(0);
  if (first != nullptr && first->childCount() > 0) delete TreeView1->takeTopLevelItem(0);
  TreeView1->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
  // 2.-4. The objects (user tables only when checked), sorted by name as a
  // reader expects: the locale's collation, case-insensitive ("authors"
  // before "Menus"); names equal but for case keep catalog order.
  std::vector<std::string> names;
  const bool userOnly = CheckBox1->isChecked();
  for (const ObjectRow& object : state_.store.ObjectRows) {
    if (userOnly && !IsUserTable(object)) continue;
    names.push_back(object.name);
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  std::vector<QString> shown;
  shown.reserve(names.size());
  for (const std::string& name : names) shown.push_back(FromSystem(name));
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return collator.compare(shown[a], shown[b]) < 0; });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (size_t i : order) sorted.push_back(std::move(names[i]));
  AddTreeChildren(sorted);
  // The roots are all "sysobjects": sorting them changes nothing.
}

void TForm1::SelectTableNode(QTreeWidgetItem* node) {
  state_.shared.KeepColumnDescriptors = false;
  // Button2 (the table read) is enabled only once a catalog scan completed.
  if (!Button2->isEnabled()) return;
  CheckBox3->setChecked(false);
  Label8->setText(node->text(0));
  // The last catalog entry of that name. The root "sysobjects" names no
  // catalog entry under 2005/2008 (nor in a catalog that lost the row): it
  // reads the layout's table of objects. Any other name that matches nothing
  // leaves Edit3/Edit4 as they were.
  std::optional<ObjectMatch> match = FindObjectByName(state_.store, state_.shared.SqlVersion, NodeName(node));
  if (!match && node->parent() == nullptr) match = ObjectTableOf(state_.shared.SqlVersion);
  if (match) {
    Edit3->setText(FromSystem(match->type));
    Edit4->setText(QString::number(match->id));
  }
  // A table chosen by the user is read afresh, with its own columns and
  // partitions, whatever command had the grid before (a focus entry into the
  // export buttons leaves the context that keeps the structure in force).
  state_.shared.CommandContext = CommandKind::kNone;
  Button2Click();
}

}  // namespace kelvaro
