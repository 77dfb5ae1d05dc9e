// The log viewer: controls, creation, file choices, tree and close.
#include "app/frmtobrisk.h"
#include "catalog/catalog_lookups.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/qt_host.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "common/number_forms.h"

namespace kelvaro {
namespace {

// Setting the object name lets the button be found by that name.
QPushButton* NamedButton(const QString& caption, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// The mask allows only digits in the form 0000-00-00 00:00:00, 19 characters with '_' for blanks;
// the field starts disabled and nothing enables it.
QLineEdit* TimeEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setInputMask(QStringLiteral("0000-00-00 00:00:00;_"));
  edit->setMaxLength(19);
  edit->setEnabled(false);
  return edit;
}

}  // namespace

// BuildControls must run before host_ is made, because QtHost is given Gauge; FormCreate runs
// after the connections.
Tfrmtobrisk::Tfrmtobrisk(AppState& state, Dialogs& dialogs) : QWidget(nullptr), state_(state), dialogs_(dialogs) {
  BuildControls();
  host_ = std::make_unique<QtHost>(Gauge, dialogs_, state_.tables);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  FormCreate();
}

Tfrmtobrisk::~Tfrmtobrisk() = default;

// Looks up entry `index` of the message table and converts it from the system encoding.
QString Tfrmtobrisk::Msg(int index) const { return FromSystem(MessageText(state_.tables, index)); }

void Tfrmtobrisk::BuildControls() {
  setObjectName(QStringLiteral("frmtobrisk"));
  resize(1239, 695);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  // The caption stays empty here; FormCreate sets it from message 73.
  BitBtn1 = NamedButton(QString(), QStringLiteral("BitBtn1"), this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  // Keeps the list of secondary files to a few lines.
  ListBox1->setMaximumHeight(60);
  Button10 = NamedButton(QString(), QStringLiteral("Button10"), this);
  Edtldf = new QLineEdit(this);
  Edtldf->setObjectName(QStringLiteral("Edtldf"));
  Edtldf->setReadOnly(true);
  BitBtn3 = NamedButton(QString(), QStringLiteral("BitBtn3"), this);
  Button1 = NamedButton(QString(), QStringLiteral("Button1"), this);
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  CheckBox1 = new QCheckBox(QStringLiteral("table only"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  // The gauge counts in percent, from 0 to 100.
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  StringGrid1 = new StringGrid(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  // The placeholder text "Edit2" stays until Button1Click writes the row count here.
  Edit2 = new QLineEdit(QStringLiteral("Edit2"), this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  DamageLabel = new QLabel(this);
  DamageLabel->setObjectName(QStringLiteral("DamageLabel"));
  DamageLabel->setStyleSheet(QStringLiteral("color: red;"));
  DamageLabel->setWordWrap(true);
  DamageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  // These filter controls belong to GroupBox1 and are freed with it; nothing reads their values.
  ActionTypeBox = new QComboBox(GroupBox1);
  ActionTypeBox->addItems({QStringLiteral("all"), QStringLiteral("insert"), QStringLiteral("update"),
                           QStringLiteral("delete")});
  FilterButton = NamedButton(QStringLiteral("FILTER"), QStringLiteral("FilterButton"), GroupBox1);
  auto* filterLayout = new QGridLayout(GroupBox1);
  filterLayout->addWidget(new QLabel(QStringLiteral("actiontype"), GroupBox1), 0, 0);
  filterLayout->addWidget(ActionTypeBox, 0, 1);
  // The check boxes and time fields are created without members, so no code refers to them after
  // this.
  filterLayout->addWidget(new QCheckBox(QStringLiteral("Time RANGE"), GroupBox1), 1, 0);
  filterLayout->addWidget(TimeEdit(GroupBox1), 1, 1);
  filterLayout->addWidget(TimeEdit(GroupBox1), 1, 2);
  filterLayout->addWidget(new QCheckBox(QStringLiteral("table name"), GroupBox1), 2, 0);
  filterLayout->addWidget(FilterButton, 2, 2);

  PageButton = NamedButton(QStringLiteral("翻页"), QStringLiteral("PageButton"), this);
  SaveRecordButton = NamedButton(QStringLiteral("保存该事务记录到文件"), QStringLiteral("SaveRecordButton"), this);
  OpenFileButton = NamedButton(QStringLiteral("打开文件"), QStringLiteral("OpenFileButton"), this);
  auto* browseDeleted = NamedButton(QStringLiteral("浏览删除数据"), QStringLiteral("BrowseDeletedButton"), this);
  auto* about = NamedButton(QStringLiteral("ABOUT"), QStringLiteral("AboutButton"), this);
  // The two detail grids are kept in no member and never filled.
  auto* detailGrid = new StringGrid(this);
  auto* detailGrid2 = new StringGrid(this);

  auto* files = new QGridLayout;
  files->addWidget(Edit1, 0, 0);
  files->addWidget(BitBtn1, 0, 1);
  files->addWidget(ListBox1, 1, 0);
  files->addWidget(Button10, 1, 1);
  files->addWidget(Edtldf, 2, 0);
  files->addWidget(BitBtn3, 2, 1);
  files->addWidget(Button1, 3, 1);
  files->addWidget(Gauge, 3, 0);

  auto* left = new QVBoxLayout;
  left->addLayout(files);
  left->addWidget(CheckBox1);
  left->addWidget(TreeView1, 1);
  left->addWidget(GroupBox1);

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(browseDeleted), static_cast<QWidget*>(PageButton),
                     static_cast<QWidget*>(SaveRecordButton), static_cast<QWidget*>(OpenFileButton),
                     static_cast<QWidget*>(about), static_cast<QWidget*>(Edit2)}) {
    buttons->addWidget(w);
  }
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("事务日志,双击一行显示详细操作日志"), this));
  right->addWidget(StringGrid1, 2);
  right->addWidget(DamageLabel);
  right->addWidget(new QLabel(QStringLiteral("TRANSation log detail"), this));
  right->addWidget(detailGrid, 1);
  right->addWidget(detailGrid2, 1);
  right->addLayout(buttons);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  // The right side gets three times the stretch of the left side.
  layout->addLayout(right, 3);
}

void Tfrmtobrisk::FormCreate() {
  // 1. Captions from the message table.
  setWindowTitle(Msg(72));
  BitBtn1->setText(Msg(73));
  Button10->setText(Msg(74));
  BitBtn3->setText(Msg(75));
  Button1->setText(Msg(76));
  GroupBox1->setTitle(Msg(77));
  // 2. The hidden and disabled controls.
  CheckBox1->setVisible(false);
  for (QPushButton* b : {FilterButton, PageButton, SaveRecordButton, OpenFileButton}) b->setEnabled(false);
  // 3. The tree's root, the catalog mode, the shared values.
  TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
  // CatalogMode stays true until a catalog pass completes; Button1Click sets it to false.
  state_.shared.CatalogMode = true;
  state_.shared.CommandContext = CommandKind::kNone;
  state_.shared.LobBuffer.clear();
  ListBox1->clear();
  // 4. The date format.
  if (!SetDateFormat()) dialogs_.Message(QString(), Msg(21));
}

void Tfrmtobrisk::BitBtn1Click() {
  // A cancelled dialog returns nothing, and then the window is left as it was.
  const std::optional<QString> path = dialogs_.OpenFile(QString(), QString());
  if (!path) return;
  Edit1->setText(*path);
  state_.shared.CatalogMode = true;
  CheckBox1->setChecked(false);
  {
    // The blocker silences the tree's signals while its root is deleted and replaced, and lifts
    // them at the closing brace.
    const QSignalBlocker block(TreeView1);
    // takeTopLevelItem returns null when there is no root, and deleting null does nothing.
    delete TreeView1->takeTopLevelItem(0);
    TreeView1->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
  }
  // A new primary file starts a new set: the open files are closed and the secondary list is
  // emptied, while the log file path in Edtldf is kept.
  state_.files.CloseFiles();
  ListBox1->clear();
}

void Tfrmtobrisk::Button10Click() {
  const std::optional<QString> path = dialogs_.OpenFile(Msg(67), QString());
  // Each pick adds a line, and the same path can be added more than once.
  if (path) ListBox1->addItem(*path);
}

void Tfrmtobrisk::BitBtn3Click() {
  const std::optional<QString> path = dialogs_.OpenFile(QString(), QString());
  if (path) Edtldf->setText(*path);
}

void Tfrmtobrisk::ResetTree() {
  QTreeWidgetItem* first = TreeView1->topLevelItem(0);
  if (first != nullptr && first->childCount() > 0) delete TreeView1->takeTopLevelItem(0);
  // The new root goes in at index 0, which CheckBox1Click then fills.
  TreeView1->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
}

void Tfrmtobrisk::CheckBox1Click() {
  const QSignalBlocker block(TreeView1);
  ResetTree();
  QTreeWidgetItem* top = TreeView1->topLevelItem(0);
  const bool userOnly = CheckBox1->isChecked();
  // The rows come from the catalog pass; before any pass the root stays empty.
  for (const ObjectRow& object : state_.store.ObjectRows) {
    if (userOnly && !IsUserTable(object)) continue;
    top->addChild(new QTreeWidgetItem(QStringList{FromSystem(object.name)}));
  }
  top->setExpanded(true);
  // Alphabetical at every level; the locale's collation, case-insensitive.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QList<QTreeWidgetItem*> children = top->takeChildren();
  std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return collator.compare(a->text(0), b->text(0)) < 0;
  });
  top->addChildren(children);
}

void Tfrmtobrisk::closeEvent(QCloseEvent* event) {
  // The shared data is released before the close is accepted.
  FormClose();
  event->accept();
}

void Tfrmtobrisk::FormClose() {
  state_.shared.LobBuffer.clear();
  // Clearing the buffer keeps its capacity, and shrink_to_fit then gives up that memory.
  state_.shared.LobBuffer.shrink_to_fit();
  state_.store = CatalogStore();
  // Swapping with an empty temporary frees the column descriptors' memory.
  ColumnDescriptors().swap(state_.columns);
  state_.files.CloseFiles();
  // Ending the event loop ends the program, even though the launcher is only hidden.
  QCoreApplication::quit();
}

}  // namespace kelvaro
