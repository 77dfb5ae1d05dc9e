// The controls of the main window and their layout. Captions here are the
// design captions; FormCreate replaces the ones that come from the message
// table. The window takes the size of the screen it opens on when the design
// size does not fit; the grid takes the room the other controls leave, and
// the expert options scroll beside it instead of squeezing it.

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/sql_version.h"
#include "app/form1.h"
#include "app/string_grid.h"

namespace kelvaro {
namespace {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QPushButton(caption, parent), name);
}
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QCheckBox(caption, parent), name);
}
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QLabel(caption, parent), name);
}
QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly = false, int width = 0) {
  auto* edit = Named(new QLineEdit(parent), name);
  edit->setReadOnly(readOnly);
  if (width > 0) edit->setMaximumWidth(width);
  return edit;
}

// The window's size when the screen has room for it.
constexpr int kDesignWidth = 1180;
constexpr int kDesignHeight = 780;
// Widths of the panes beside the grid.
constexpr int kTreeWidth = 180;
constexpr int kExpertWidth = 280;
// The frame of a window not yet shown (title bar and borders).
constexpr int kAssumedFrameWidth = 16;
constexpr int kAssumedFrameHeight = 40;

}  // namespace

void TForm1::FitToScreen(const QRect& available) {
  // The layout's minimum (it follows the captions the window has now).
  if (layout() != nullptr) layout()->activate();
  const QSize minimum = minimumSize().expandedTo(minimumSizeHint());
  // The frame the platform draws around the window takes room on the screen
  // too. It is known once the window is on the screen; before that, room is
  // kept for a title bar and borders of the usual size.
  QSize frame = frameGeometry().size() - size();
  if (frame.isEmpty() && !isVisible()) frame = QSize(kAssumedFrameWidth, kAssumedFrameHeight);
  const QSize room = available.size() - frame;
  const QSize size = QSize(kDesignWidth, kDesignHeight).boundedTo(room).expandedTo(minimum);
  resize(size);
  const int x = available.x() + std::max(0, (room.width() - size.width()) / 2);
  const int y = available.y() + std::max(0, (room.height() - size.height()) / 2);
  move(x, y);  // the frame's top left
}

void TForm1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  resize(kDesignWidth, kDesignHeight);

  // Files: primary path, open button, secondary list and its add button.
  Label1 = MakeLabel(this, "Label1", QStringLiteral("Label1"));
  Edit1 = MakeEdit(this, "Edit1", true);
  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("BitBtn1"));
  ListBox1 = Named(new QListWidget(this), "ListBox1");
  ListBox1->setMaximumHeight(64);
  Button10 = MakeButton(this, "Button10", QStringLiteral("Button10"));

  // Version buttons: one parent, so exactly one is checked.
  auto* versions = new QWidget(this);
  RadioButton1 = Named(new QRadioButton(QStringLiteral("SQL7SQL2000"), versions), "RadioButton1");
  RadioButton2 = Named(new QRadioButton(QStringLiteral("SQL2005"), versions), "RadioButton2");
  RadioButton3 = Named(new QRadioButton(QStringLiteral("SQL2008"), versions), "RadioButton3");
  RadioButton4 = Named(new QRadioButton(QStringLiteral("SQL2012+"), versions), "RadioButton4");
  ComboBox4 = Named(new QComboBox(versions), "ComboBox4");
  for (const SqlVersionInfo& info : SqlVersions()) {
    if (SqlVersionAtLeast(info.version, SqlVersion::k2012)) {
      ComboBox4->addItem(QString::fromUtf8(info.name), static_cast<int>(info.version));
    }
  }
  Label3 = MakeLabel(versions, "Label3", QStringLiteral("(SQL VER)文件版本"));
  auto* versionRow = new QHBoxLayout(versions);
  versionRow->setContentsMargins(0, 0, 0, 0);
  versionRow->addWidget(Label3);
  versionRow->addWidget(RadioButton1);
  versionRow->addWidget(RadioButton2);
  versionRow->addWidget(RadioButton3);
  versionRow->addWidget(RadioButton4);
  versionRow->addWidget(ComboBox4);
  versionRow->addStretch();

  // Commands.
  Button1 = MakeButton(this, "Button1", QStringLiteral("Button1"));
  CheckBox1 = MakeCheckBox(this, "CheckBox1", QStringLiteral("CheckBox1"));
  Button2 = MakeButton(this, "Button2", QStringLiteral("Button2"));
  Button6 = MakeButton(this, "Button6", QStringLiteral("Button6"));
  Button7 = MakeButton(this, "Button7", QStringLiteral("Button7"));
  Button8 = MakeButton(this, "Button8", QStringLiteral("Button8"));
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("BitBtn2"));

  // The table tree and the chosen object.
  TreeView1 = Named(new QTreeWidget(this), "TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  Label6 = MakeLabel(this, "Label6", QStringLiteral("Label6"));
  Edit3 = MakeEdit(this, "Edit3", true, 60);
  Label7 = MakeLabel(this, "Label7", QStringLiteral("Label7"));
  Edit4 = MakeEdit(this, "Edit4", true, 110);
  Label8 = MakeLabel(this, "Label8", QStringLiteral("obname"));
  Label8->setStyleSheet(QStringLiteral("color: red;"));
  Label5 = MakeLabel(this, "Label5", QStringLiteral("Label5"));
  Edit2 = MakeEdit(this, "Edit2", true, 90);
  Label4 = MakeLabel(this, "Label4", QStringLiteral("Label4"));
  DamageLabel = MakeLabel(this, "DamageLabel", QString());
  DamageLabel->setStyleSheet(QStringLiteral("color: red;"));
  // A long damage summary is cut at the window's edge (the status line and
  // the trace hold it too), not a reason for a wider window.
  DamageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  // Result grid and the hidden work grid.
  StringGrid1 = Named(new StringGrid(this), "StringGrid1");
  const int widths[] = {64, 103, 114, 92, 136};
  for (int c = 0; c < 5; ++c) StringGrid1->SetColWidth(c, widths[c]);
  StringGrid1->SetRowCount(2);  // the header and the empty row: no data rows yet
  StringGrid2 = Named(new StringGrid(this), "StringGrid2");

  // The text of a view, procedure, function or trigger, shown in place of
  // the grid while its node is selected.
  ModulePane = Named(new QWidget(this), "ModulePane");
  ModuleLabel = MakeLabel(ModulePane, "ModuleLabel", QString());
  ModuleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont headingFont = ModuleLabel->font();
  headingFont.setBold(true);
  ModuleLabel->setFont(headingFont);
  ModuleText = Named(new QPlainTextEdit(ModulePane), "ModuleText");
  ModuleText->setReadOnly(true);
  ModuleText->setLineWrapMode(QPlainTextEdit::NoWrap);
  ModuleText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* moduleColumn = new QVBoxLayout(ModulePane);
  moduleColumn->setContentsMargins(0, 0, 0, 0);
  moduleColumn->addWidget(ModuleLabel);
  moduleColumn->addWidget(ModuleText, 1);
  ModulePane->setVisible(false);

  // The status line under the grid and its stop link.
  StatusLine = MakeLabel(this, "StatusLine", QString());
  StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  StopLink = MakeLabel(this, "StopLink", QStringLiteral("<a href=\"stop\">stop</a>"));
  StopLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  StopLink->setToolTip(QStringLiteral("End the running read after the page it is reading (Esc); the rows read so far stay"));
  StopLink->setVisible(false);

  // Paging, exports, progress.
  Button4 = MakeButton(this, "Button4", QStringLiteral("Button4"));
  Button5 = MakeButton(this, "Button5", QStringLiteral("Button5"));
  Button17 = MakeButton(this, "Button17", QStringLiteral("export schema script"));
  Button17->setToolTip(QStringLiteral(
      "Write the database's schema as a T-SQL script: tables with their keys and constraints, indexes, "
      "foreign keys, views, functions, procedures and triggers"));
  Button3 = MakeButton(this, "Button3", QStringLiteral("Button3"));
  Button11 = MakeButton(this, "Button11", QStringLiteral("Button11"));
  Gauge = Named(new QProgressBar(this), "Gauge");
  Gauge->setRange(0, 100);
  Gauge->setValue(0);

  // Expert options.
  GroupBox1 = Named(new QGroupBox(QStringLiteral("专业选项"), this), "GroupBox1");
  QWidget* g = GroupBox1;
  CheckBox4 = MakeCheckBox(g, "CheckBox4", QStringLiteral("空闲页不计算"));
  CheckBox2 = MakeCheckBox(g, "CheckBox2", QStringLiteral("指定ID"));
  Label11 = MakeLabel(g, "Label11", QStringLiteral("auhead"));
  Edit6 = MakeEdit(g, "Edit6");
  Label10 = MakeLabel(g, "Label10", QStringLiteral("auid"));
  edit5 = MakeEdit(g, "edit5");
  ComboBox1 = Named(new QComboBox(g), "ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->setEditText(QStringLiteral("parttion"));
  Button9 = MakeButton(g, "Button9", QStringLiteral("浏览该分区数据"));
  CheckBox3 = MakeCheckBox(g, "CheckBox3", QStringLiteral("从指定页开始导"));
  Edit10 = MakeEdit(g, "Edit10");
  Edit9 = MakeEdit(g, "Edit9");
  CheckBox5 = MakeCheckBox(g, "CheckBox5", QStringLiteral("只导有记录"));
  CheckBox6 = MakeCheckBox(g, "CheckBox6", QStringLiteral("date"));
  Label15 = MakeLabel(g, "Label15", QStringLiteral("col"));
  Edit12 = MakeEdit(g, "Edit12");
  Label16 = MakeLabel(g, "Label16", QStringLiteral("maxid"));
  Edit13 = MakeEdit(g, "Edit13");
  Button13 = MakeButton(g, "Button13", QStringLiteral("impobidinfo"));
  Button14 = MakeButton(g, "Button14", QStringLiteral("导备份库"));
  Button12 = MakeButton(g, "Button12", QStringLiteral("nocheck"));
  CheckBox7 = MakeCheckBox(g, "CheckBox7", QStringLiteral("enabled"));
  Button16 = MakeButton(g, "Button16", QStringLiteral("取timeamp字段表"));
  Label17 = MakeLabel(g, "Label17", QString());
  Button15 = MakeButton(g, "Button15", QStringLiteral("修改列顺序"));
  CheckBox9 = MakeCheckBox(g, "CheckBox9", QStringLiteral(">pageid"));
  Edit14 = MakeEdit(g, "Edit14");
  CheckBox8 = MakeCheckBox(g, "CheckBox8", QStringLiteral("jump pageid"));
  Edit11 = MakeEdit(g, "Edit11");

  auto* expert = new QGridLayout(GroupBox1);
  int row = 0;
  expert->addWidget(CheckBox4, row++, 0, 1, 4);
  expert->addWidget(CheckBox2, row, 0);
  expert->addWidget(Label10, row, 1);
  expert->addWidget(edit5, row, 2);
  expert->addWidget(Label11, row, 3);
  expert->addWidget(Edit6, row++, 4);
  expert->addWidget(ComboBox1, row, 0, 1, 3);
  expert->addWidget(Button9, row++, 3, 1, 2);
  expert->addWidget(CheckBox3, row, 0);
  expert->addWidget(Edit10, row, 1, 1, 2);
  expert->addWidget(Edit9, row++, 3, 1, 2);
  expert->addWidget(CheckBox5, row++, 0, 1, 4);
  expert->addWidget(CheckBox6, row, 0);
  expert->addWidget(Label15, row, 1);
  expert->addWidget(Edit12, row, 2);
  expert->addWidget(Label16, row, 3);
  expert->addWidget(Edit13, row++, 4);
  expert->addWidget(Button13, row, 0, 1, 2);
  expert->addWidget(Button14, row++, 2, 1, 3);
  expert->addWidget(Button12, row, 0, 1, 2);
  expert->addWidget(CheckBox7, row++, 2, 1, 3);
  expert->addWidget(Button16, row, 0, 1, 2);
  expert->addWidget(Button15, row++, 2, 1, 3);
  expert->addWidget(CheckBox9, row, 0);
  expert->addWidget(Edit14, row++, 1, 1, 4);
  expert->addWidget(CheckBox8, row, 0);
  expert->addWidget(Edit11, row++, 1, 1, 4);
  expert->addWidget(Label17, row++, 0, 1, 5);
  expert->setRowStretch(row, 1);

  // Window layout: files on top, commands, then tree | grid | expert options,
  // then paging, exports and the gauge.
  auto* top = new QGridLayout;
  top->addWidget(Label1, 0, 0);
  top->addWidget(Edit1, 0, 1);
  top->addWidget(BitBtn1, 0, 2);
  top->addWidget(ListBox1, 1, 1);
  top->addWidget(Button10, 1, 2, Qt::AlignTop);
  top->addWidget(versions, 2, 1);
  top->setColumnStretch(1, 1);

  auto* commands = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(CheckBox1),
                     static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button6),
                     static_cast<QWidget*>(Button7), static_cast<QWidget*>(Button8)}) {
    commands->addWidget(w);
  }
  commands->addStretch();
  commands->addWidget(BitBtn2);

  auto* objectRow = new QHBoxLayout;
  objectRow->addWidget(Label6);
  objectRow->addWidget(Edit3);
  objectRow->addWidget(Label7);
  objectRow->addWidget(Edit4);
  objectRow->addWidget(Label8, 1);
  objectRow->addWidget(Label5);
  objectRow->addWidget(Edit2);
  objectRow->addWidget(Label4);
  objectRow->addWidget(DamageLabel);

  auto* gridPane = new QWidget(this);
  auto* gridColumn = new QVBoxLayout(gridPane);
  gridColumn->setContentsMargins(0, 0, 0, 0);
  gridColumn->addLayout(objectRow);
  gridColumn->addWidget(StringGrid1, 1);
  gridColumn->addWidget(ModulePane, 1);
  gridColumn->addWidget(StringGrid2);
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(StatusLine, 1);
  statusRow->addWidget(StopLink);
  gridColumn->addLayout(statusRow);

  ExpertScroll = Named(new QScrollArea(this), "ExpertScroll");
  ExpertScroll->setWidget(GroupBox1);
  ExpertScroll->setWidgetResizable(true);
  ExpertScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ExpertScroll->setFrameShape(QFrame::NoFrame);

  auto* middle = new QSplitter(Qt::Horizontal, this);
  middle->addWidget(TreeView1);
  middle->addWidget(gridPane);
  middle->addWidget(ExpertScroll);
  middle->setStretchFactor(0, 0);
  middle->setStretchFactor(1, 1);
  middle->setStretchFactor(2, 0);
  middle->setCollapsible(1, false);
  middle->setSizes({kTreeWidth, kDesignWidth - kTreeWidth - kExpertWidth, kExpertWidth});

  auto* bottom = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(Button4), static_cast<QWidget*>(Button5),
                     static_cast<QWidget*>(Button17), static_cast<QWidget*>(Button3),
                     static_cast<QWidget*>(Button11)}) {
    bottom->addWidget(w);
  }
  bottom->addWidget(Gauge, 1);

  auto* window = new QVBoxLayout(this);
  window->addLayout(top);
  window->addLayout(commands);
  window->addWidget(middle, 1);
  window->addLayout(bottom);

  StringGrid2->setVisible(false);
  // The smallest window in which every control is reachable: what the
  // layout needs, with the grid and the tree at a usable size.
  TreeView1->setMinimumWidth(120);
  StringGrid1->setMinimumSize(240, 120);
}

}  // namespace kelvaro
