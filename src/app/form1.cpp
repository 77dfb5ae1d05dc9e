// Main window: creation, close, the focus entries that set the command
// context, the access code, the about box and the command runner.

#include "app/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <exception>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/qt_host.h"
#include "app/result_grid.h"
#include "app/string_grid.h"
#include "app/system_text.h"
#include "common/number_forms.h"

namespace kelvaro {

bool SetDateFormat() { return true; }

TForm1::TForm1(AppState& state, Dialogs& dialogs)
    : QWidget(nullptr), state_(state), dialogs_(dialogs), openDialogTitle_(QStringLiteral("请选择一个MDF文件")) {
  BuildControls();
  ApplyExpertTooltips();
  // The design texts of the export's filter boxes: column 1, threshold 0 (no filter).
  Edit12->setText(QStringLiteral("1"));
  Edit13->setText(QStringLiteral("0"));
  host_ = std::make_unique<QtHost>(Gauge, dialogs_, state_.tables);
  host_->beforePump = [this] {
    StringGrid1->FlushRows();
    ShowBusyStatus();
  };
  resultGrid_ = std::make_unique<ResultGrid>(*StringGrid1, state_.store, state_.shared);
  ConnectHandlers();
  BuildStatusLine();
  BuildGridMenu();
  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) FitToScreen(screen->availableGeometry());
}

TForm1::~TForm1() = default;

Host& TForm1::host() { return *host_; }

QString TForm1::Msg(int index) const { return MessageQ(state_.tables, index); }

void TForm1::FormCreate() {
  // 1. Captions from the message table.
  setWindowTitle(Msg(1));
  Label1->setText(Msg(2));
  Label6->setText(Msg(3));
  Label7->setText(Msg(4));
  Label5->setText(Msg(5));
  Label4->setText(Msg(6));
  BitBtn1->setText(Msg(7));
  Button10->setText(Msg(8));
  Button1->setText(Msg(9));
  CheckBox1->setText(Msg(10));
  Button2->setText(Msg(11));
  Button6->setText(Msg(12));
  Button7->setText(Msg(13));
  Button8->setText(Msg(14));
  BitBtn2->setText(Msg(15));
  Button4->setText(Msg(16));
  Button5->setText(Msg(17));
  Button3->setText(Msg(18));
  Button11->setText(Msg(19));
  // 2. Hidden until the access code (Button2 and Label3 for good).
  GroupBox1->setVisible(false);
  Label3->setVisible(false);
  RadioButton1->setVisible(false);
  RadioButton2->setVisible(false);
  RadioButton3->setVisible(false);
  RadioButton4->setVisible(false);
  ComboBox4->setVisible(false);
  Button2->setVisible(false);
  // 3. Large-object buffer.
  state_.shared.LobBuffer.clear();
  state_.shared.LobFileCount = 0;
  // 4. The 2000 layout is the version choice until a file says otherwise.
  RadioButton1->setChecked(true);
  // 5. The tree starts with its root alone.
  TreeView1->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("sysobjects")}));
  // 6. The first scan routes the system tables' rows to the catalog store.
  state_.shared.CatalogMode = true;
  // 7. The table commands wait for a catalog scan.
  for (QWidget* w : {Button4, Button2, Button3, Button5, Button6, Button7, Button17}) w->setEnabled(false);
  // 8. No export runs, no command has the grid.
  state_.shared.ExportRunning = false;
  state_.shared.CommandContext = CommandKind::kNone;
  // 9. No partitions to choose, no file to add secondaries to.
  ComboBox1->setEnabled(false);
  Button9->setEnabled(false);
  Button10->setEnabled(false);
  ListBox1->clear();
  // 10. Dates in the grid read yyyy-MM-dd.
  if (!SetDateFormat()) dialogs_.Message(QString(), Msg(21));
  // Nothing read yet.
  Edit2->setText(QString::number(resultGrid_->DataRowCount()));
  UpdateStatusLine();
}

void TForm1::ConnectHandlers() {
  auto command = [this](QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
  };
  command(BitBtn1, &TForm1::BitBtn1Click);
  command(Button10, &TForm1::Button10Click);
  command(BitBtn2, &TForm1::BitBtn2Click);
  command(Button1, &TForm1::Button1Click);
  command(Button2, &TForm1::Button2Click);
  command(Button4, &TForm1::Button4Click);
  command(Button6, &TForm1::Button6Click);
  command(Button7, &TForm1::Button7Click);
  command(Button8, &TForm1::Button8Click);
  command(Button9, &TForm1::Button9Click);
  command(Button5, &TForm1::Button5Click);
  command(Button17, &TForm1::Button17Click);
  command(Button3, &TForm1::Button3Click);
  command(Button11, &TForm1::Button11Click);
  command(Button13, &TForm1::Button13Click);
  command(Button14, &TForm1::Button14Click);
  command(Button12, &TForm1::Button12Click);
  command(Button16, &TForm1::Button16Click);
  command(Button15, &TForm1::Button15Click);
  // Grid cell (c + 1, r + 1) is model index (r, c): the fixed row and column
  // are the view's headers.
  connect(StringGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // The view may be sorted: the cell is found through the sort.
    const std::pair<int, int> cell = StringGrid1->GridCellOf(index);
    const int col = cell.first;
    const int row = cell.second;
    if (col < 0) return;
    RunCommand([this, col, row] { OpenLobViewer(col, row); });
  });
  // A click on "user table only" while a command runs is ignored, and the
  // box goes back to the state the tree shows.
  connect(CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
    if (!RunCommand([this] { CheckBox1Click(); })) {
      const QSignalBlocker block(CheckBox1);
      CheckBox1->setChecked(!checked);
    }
  });
  // A selection by the user (click, keys) or by a command; not the current
  // item that a view sets by itself when the focus first enters it.
  // A selection ignored because a command runs does not stay highlighted:
  // the node being read (if the running command is a tree selection) is
  // selected again, otherwise nothing is.
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty()) return;
    QTreeWidgetItem* node = selected.first();
    const bool ran = RunCommand([this, node] {
      selectingNode_ = node;
      TreeView1Change(node);
    });
    if (ran) selectingNode_ = nullptr;  // also when the read ended in an error box
    if (!ran) {
      const QSignalBlocker block(TreeView1);
      if (selectingNode_ != nullptr) {
        TreeView1->setCurrentItem(selectingNode_);
      } else {
        TreeView1->clearSelection();
      }
    }
  });

  // A click on the node that is already selected changes no selection: it
  // reads that table again. The click that selected a node has read it.
  TreeView1->viewport()->installEventFilter(this);
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
    QTreeWidgetItem* before = selectedBeforePress_;
    selectedBeforePress_ = nullptr;
    if (node == nullptr || node != before || !node->isSelected()) return;
    RunCommand([this, node] {
      selectingNode_ = node;
      TreeView1Change(node);
    });
    selectingNode_ = nullptr;
  });
  // Hidden or shown with the expert options group, the scroll area that
  // holds it follows.
  GroupBox1->installEventFilter(this);

  for (QWidget* w : {static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button6),
                     static_cast<QWidget*>(Button7), static_cast<QWidget*>(Button3),
                     static_cast<QWidget*>(Edit2)}) {
    w->installEventFilter(this);
  }
}

bool TForm1::RunCommand(const std::function<void()>& handler) {
  {
    BusyGuard guard(state_.commands);
    if (!guard) return false;
    commandClock_.start();
    host_->ClearStop();
    stopped_ = false;
    try {
      handler();
    } catch (const ConversionError& e) {
      dialogs_.Error(FromSystem(e.what()));
    } catch (const std::exception& e) {
      dialogs_.Error(FromSystem(e.what()));
    }
    StringGrid1->FlushRows();
    StringGrid1->FitPendingColumns();
    state_.trace.Flush();  // the command's page lines reach the trace file now
    stopped_ = host_->StopRequested();
    host_->ClearStop();
    UpdateStatusLine();
  }
  if (closePending_) {
    closePending_ = false;
    close();
  }
  return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    selectedBeforePress_ = selected.isEmpty() ? nullptr : selected.first();
  } else if (watched == GroupBox1 &&
             (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    ExpertScroll->setVisible(event->type() == QEvent::ShowToParent);
  } else if (event->type() == QEvent::FocusIn) {
    if (watched == Edit2) {
      Edit2Enter();
    } else if (watched == Button2) {
      ButtonEnter(CommandKind::kNone);
    } else if (watched == Button6) {
      ButtonEnter(CommandKind::kDeletedRows);
    } else if (watched == Button7 || watched == Button3) {
      ButtonEnter(CommandKind::kKeepStructure);
    }
  } else if (event->type() == QEvent::KeyPress && watched == Edit2) {
    Edit2KeyPress(static_cast<QKeyEvent*>(event)->text());
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::ButtonEnter(CommandKind commandContext) {
  // The running command reads the context; a focus change meanwhile must not
  // switch it under the command's feet.
  if (state_.commands.Running()) return;
  state_.shared.CommandContext = commandContext;
}

void TForm1::Edit2Enter() { accessCodeBuffer_.clear(); }

void TForm1::Edit2KeyPress(const QString& text) {
  if (text.isEmpty()) return;  // a key without a character (Shift, arrows)
  accessCodeBuffer_ += text;
  if (accessCodeBuffer_ == FromSystem(state_.settings.AccessCode)) {
    GroupBox1->setVisible(true);
    RadioButton1->setVisible(true);
    RadioButton2->setVisible(true);
    RadioButton3->setVisible(true);
    RadioButton4->setVisible(true);
    ComboBox4->setVisible(true);
  }
}

void TForm1::BitBtn2Click() {
  const QString cr = QStringLiteral("\r");
  dialogs_.Message(Msg(34), Msg(34) + cr + Msg(56) + cr + Msg(57));
}

void TForm1::CheckVersionButton(SqlVersion choice) {
  switch (choice) {
    case SqlVersion::k2000:
      RadioButton1->setChecked(true);
      break;
    case SqlVersion::k2005:
      RadioButton2->setChecked(true);
      break;
    case SqlVersion::k2008:
      RadioButton3->setChecked(true);
      break;
    case SqlVersion::kUnknown:
      break;
    default: {
      RadioButton4->setChecked(true);
      const int at = ComboBox4->findData(static_cast<int>(choice));
      if (at >= 0) ComboBox4->setCurrentIndex(at);
      break;
    }
  }
}

SqlVersion TForm1::CheckedVersion() const {
  if (RadioButton2->isChecked()) return SqlVersion::k2005;
  if (RadioButton3->isChecked()) return SqlVersion::k2008;
  if (RadioButton4->isChecked() && ComboBox4->currentIndex() >= 0) {
    return static_cast<SqlVersion>(ComboBox4->currentData().toInt());
  }
  return SqlVersion::k2000;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (state_.commands.Running()) {
    // The command still uses the files and the shared data: close when it ends.
    closePending_ = true;
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TForm1::FormClose() {
  state_.shared.LobBuffer.clear();
  state_.shared.LobBuffer.shrink_to_fit();
  state_.store = CatalogStore();
  state_.schema = WindowSchema();
  ColumnDescriptors().swap(state_.columns);
  state_.run = PageRunState();
  state_.files.CloseFiles();
  QCoreApplication::quit();
}

}  // namespace kelvaro
