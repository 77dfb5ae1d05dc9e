#pragma once
// TForm1: the main window, the data-file recovery tool.
//
// Its controls are public members under their design names (also their
// objectName), so commands and tests reach them by the names they have in the
// window layout. Every
// command handler runs through RunCommand: one command at a time (clicks and
// tree selections that arrive while a command runs, through the message pump,
// are ignored), a conversion error of a typed number ends the command in the
// platform's error box, and a close request made meanwhile waits for the
// command to end. Handlers chained by another command call each other
// directly (they are already inside the first command's guard).
//
// Handlers live in one source file per concern: form1.cpp (creation, close,
// focus entries, access code, about box, the command runner),
// form1_layout.cpp (controls and layout), form1_files.cpp (open primary, add
// secondary), form1_catalog.cpp (the catalog scan "2 tables"),
// form1_tree.cpp (the table tree: selection, user-table filter),
// form1_tables.cpp (table data, next rows, partition browse, table script),
// form1_deleted.cpp (the deleted rows),
// form1_lob.cpp (the large-value viewer opened from the result grid),
// form1_maintenance.cpp (import all and the commands on the target
// database), form1_changeorder.cpp (the column order editor),
// form1_status.cpp (the status line under the grid, the stop of a long
// read), form1_grid.cpp (the grid's context menu: copies and the page as
// CSV), form1_dropped.cpp (dropped tables), form1_advanced.cpp (advanced
// recovery), form1_tooltips.cpp (the tooltips of the expert options),
// form1_schema.cpp (the schema read after the scan, the nodes of views,
// procedures, functions and triggers with their texts, the table script with
// keys and indexes).

#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/page_runs.h"
#include "common/shared_values.h"
#include "storage/version.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvaro {

struct DataExportOptions;
struct ModuleDefinition;
struct DroppedPlan;

struct AppState;
class Dialogs;
class Host;
class QtHost;
class ResultGrid;
class StringGrid;
class Tfrmchangeorder;
class Tfrmdbconnect;
struct MaintenanceContext;
struct MaintenanceOutcome;
class Tfrmgetlobdata;
struct TableReadContext;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Creates the window and runs its creation steps; the active message table
  // must be selected. The window is not shown.
  TForm1(AppState& state, Dialogs& dialogs);
  ~TForm1() override;

  AppState& state() { return state_; }
  Dialogs& dialogs() { return dialogs_; }
  // The core's host for the commands of this window (gauge, pump, messages).
  Host& host();

  // Runs `handler` as one command (see above). Returns false when it was
  // ignored because another command was running.
  bool RunCommand(const std::function<void()>& handler);

  // Title of OpenDialog1: the title given at creation until the add-secondary command
  // sets message 67; nothing sets it back.
  const QString& OpenDialogTitle() const { return openDialogTitle_; }
  const QString& AccessCodeBuffer() const { return accessCodeBuffer_; }

  // The version buttons: preselected from a version word after the primary
  // file is opened (an unknown word keeps the checked button), and read when
  // a scan settles SqlVersion. kUnknown leaves the buttons as they are.
  void CheckVersionButton(SqlVersion choice);
  SqlVersion CheckedVersion() const;

  // Command handlers (run them through RunCommand, or from another command).
  void BitBtn1Click();   // open the primary data file
  // The open command past its dialog: `path` becomes the primary data file
  // (a file named on the program's command line comes in here).
  void OpenPrimaryFile(const QString& path);
  void Button10Click();  // add a secondary data file
  void BitBtn2Click();   // about box
  void Button1Click();   // "2 tables": the catalog scan
  void Button2Click();   // LoadTableData: the table named by Edit3/Edit4
  void Button4Click();   // NextRowsPage: "4 next 5000rows"
  void Button6Click();   // LoadDeletedRows: "3.1get deleted row" (form1_deleted.cpp)
  void Button7Click();   // "3.2get droped table": a dropped table by name (form1_dropped.cpp)
  void Button8Click();   // "advance recover": a damaged file read with an early structure (form1_advanced.cpp)
  void Button9Click();   // BrowsePartition: the partition chosen in ComboBox1
  void Button5Click();   // "5 export table script" (file, or the request of the data export)
  // "export schema script": the schema read by the last complete "2 tables"
  // (keys, indexes, constraints, modules) as a T-SQL file, CR LF lines.
  void Button17Click();
  void Button3Click();   // "6 export data" (form1_export.cpp)
  // form1_maintenance.cpp
  void Button11Click();  // import all: the export of every table from the selected one on
  void Button13Click();  // "impobidinfo": the object-id table kpwobinfo1
  void Button14Click();  // "导备份库": copy into another database
  void Button12Click();  // "nocheck": constraints and triggers (CheckBox7 "enabled")
  void Button16Click();  // "取timeamp字段表": trace the tables with timestamp columns
  // "修改列顺序": the column order editor, then the table read with its
  // layout (form1_changeorder.cpp).
  void Button15Click();
  // Runs in place of showing the column order editor modally, when set.
  std::function<void(Tfrmchangeorder&)> changeOrderShown;
  // The export's target: true when it is open, after the connection dialog
  // (Tfrmdbconnect) when it was not.
  bool EnsureTargetConnected();
  // Asks what to do with a table of the export's name already in the target
  // (replace, append, or leave it: false) and sets options.ifExists.
  bool AskAboutExistingTable(const std::string& table, DataExportOptions& options);
  // Runs in place of showing the connection dialog modally, when set
  // (window tests drive the dialog through it).
  std::function<void(Tfrmdbconnect&)> dbConnectShown;
  void CheckBox1Click(); // RebuildTableTree
  // Selection of a node of TreeView1: a table node (and the root
  // "sysobjects") runs SelectTableNode with the grid shown; a module node
  // (under "views", "procedures", "functions", "triggers") shows its text
  // read-only in place of the grid (ShowModuleNode); a group node only opens.
  void TreeView1Change(QTreeWidgetItem* node);
  void SelectTableNode(QTreeWidgetItem* node);
  // Rebuilds the tree from the object list: user tables only while
  // CheckBox1 is checked, sorted by name (locale collation, case-insensitive).
  void RebuildTableTree();
  // The double click on cell (col, row) of StringGrid1: a cell that begins
  // with the large-value marker opens the viewer (Tfrmgetlobdata) on its
  // pointer, with the type and length of the cell's column, fetches the value
  // and shows the viewer modally. Any other cell: nothing (form1_lob.cpp).
  void OpenLobViewer(int col, int row);
  // Runs inside OpenLobViewer once the viewer has fetched, instead of showing
  // it modally, when set (window tests look at the viewer through it).
  std::function<void(Tfrmgetlobdata&)> lobViewerShown;
  // The result grid as the row receiver of the table reads.
  ResultGrid& resultGrid() { return *resultGrid_; }

  // Sizes the window to fit `available` (a screen's available area): the
  // design size when it fits, else the area itself, never below the minimum
  // size at which every control is reachable. The constructor applies it to
  // the primary screen.
  void FitToScreen(const QRect& available);
  // The status line as it stands (table, rows shown, page run, damage).
  QString StatusText() const;
  // Asks the running command to stop at its next page (Escape, StopLink).
  void RequestStop();

  // --- controls, by design name ---
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;
  QListWidget* ListBox1;
  QPushButton* Button10;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  // 2012 and later: one button, the version in the box beside it.
  QRadioButton* RadioButton4;
  QComboBox* ComboBox4;
  QLabel* Label3;
  QPushButton* Button1;
  QCheckBox* CheckBox1;
  QTreeWidget* TreeView1;
  QLabel* Label6;
  QLineEdit* Edit3;
  QLabel* Label7;
  QLineEdit* Edit4;
  QLabel* Label8;
  QPushButton* Button2;
  QPushButton* Button6;
  QPushButton* Button7;
  QPushButton* Button8;
  QLabel* Label5;
  QLineEdit* Edit2;
  QLabel* Label4;
  // Beside the row count: the damage summary of the last read (empty when
  // it skipped nothing).
  QLabel* DamageLabel;
  StringGrid* StringGrid1;
  StringGrid* StringGrid2;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button17;  // "export schema script"
  QPushButton* Button3;
  QPushButton* Button11;
  QProgressBar* Gauge;
  QPushButton* BitBtn2;
  QGroupBox* GroupBox1;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox2;
  QLabel* Label11;
  QLineEdit* Edit6;
  QLabel* Label10;
  QLineEdit* edit5;
  QComboBox* ComboBox1;
  QPushButton* Button9;
  QCheckBox* CheckBox3;
  QLineEdit* Edit10;
  QLineEdit* Edit9;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox6;
  QLabel* Label15;
  QLineEdit* Edit12;
  QLabel* Label16;
  QLineEdit* Edit13;
  QPushButton* Button13;
  QPushButton* Button14;
  QPushButton* Button12;
  QCheckBox* CheckBox7;
  QPushButton* Button16;
  QLabel* Label17;
  QPushButton* Button15;
  QCheckBox* CheckBox9;
  QLineEdit* Edit14;
  QCheckBox* CheckBox8;
  QLineEdit* Edit11;
  // Added around the design's controls: the scroll area that holds the
  // expert options beside the grid (shown with GroupBox1), the status line
  // under the grid and its "stop" link (shown while a read runs).
  QScrollArea* ExpertScroll;
  QLabel* StatusLine;
  QLabel* StopLink;
  // In place of the grid while a module node is selected: the module's kind
  // and name over its text, read-only (form1_schema.cpp).
  QWidget* ModulePane;
  QLabel* ModuleLabel;
  QPlainTextEdit* ModuleText;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();    // form1_layout.cpp
  void ConnectHandlers();  // form1.cpp
  void FormCreate();
  void FormClose();
  void ButtonEnter(CommandKind commandContext);
  void Edit2Enter();
  void Edit2KeyPress(const QString& text);
  // Deletes the first root node of the tree with everything under it and
  // inserts a new first root "sysobjects".
  void ReplaceTreeRoot();
  // Adds a child per name (system code page bytes) under the tree's top node
  // and expands it.
  void AddTreeChildren(const std::vector<std::string>& names);
  // The page options of the expert group (free pages, start from page) and
  // the page-skip options (">pageid", "jump pageid") as the user set them.
  PageRunOptions ReadPageOptions() const;
  void ReadSkipOptions();
  TableReadContext TableContext();
  // Shows a dropped table's structure and reads it with the table-data
  // command, the structure kept (form1_dropped.cpp).
  void ApplyDroppedPlan(const DroppedPlan& dropped);
  // The page parser with which the next-rows command goes on after the
  // deleted-row command; `keep` holds what it works on for the call.
  std::function<bool(int32_t)> DeletedRowsContinuation(std::shared_ptr<void>& keep);
  // Edit2, Edit9 and Button4 after a page run.
  void ShowRunState(bool runFailed);
  // Empties the damage report (and its label) at the start of a read, and
  // shows its summary beside the row count, with one trace line, at the end.
  void BeginDamageReport();
  // The damage summary of the command in DamageLabel (and the trace), after
  // `notes` (what the catalog scan worked around, columns a damaged catalog
  // left unlocated), joined by "; ".
  void ShowDamageReport(const std::vector<std::string>& notes = {});
  QString Msg(int index) const;
  // form1_status.cpp
  void BuildStatusLine();
  void UpdateStatusLine();
  void ShowBusyStatus();
  // form1_grid.cpp
  void BuildGridMenu();
  // form1_maintenance.cpp: the selected node of the tree (nullptr when none);
  // the names of the walk's tables (from the selected table node on, from
  // the first with the root or nothing selected); the database name asked
  // for (at most 255 characters, nullopt on cancel); a walk over the target
  // with its outcome shown (and message 71 at the end when `successBox`).
  QTreeWidgetItem* SelectedTreeNode() const;
  std::vector<std::string> WalkTableNames() const;
  std::optional<std::string> AskDatabaseName();
  void RunMaintenanceWalk(
      const std::function<MaintenanceOutcome(const MaintenanceContext&, const std::vector<std::string>&)>& walk,
      bool successBox);
  // form1_tooltips.cpp
  void ApplyExpertTooltips();
  // form1_schema.cpp: the schema read after a complete scan (its problems
  // returned as notes of the damage line); the module group nodes after the
  // table root (replacing those of an earlier scan) and their removal; the
  // module of a node (nullptr for any other node); the text of a module in
  // place of the grid, and the grid back; the lines of the table script file
  // for the table last read: with its keys, indexes, foreign keys and
  // triggers when the schema has it, else the plain column form.
  std::vector<std::string> ReadSchema();
  void AddModuleNodes();
  void RemoveModuleNodes();
  const ModuleDefinition* ModuleOfNode(const QTreeWidgetItem* node) const;
  bool ShowModuleNode(QTreeWidgetItem* node);
  void ShowResultGrid();

  AppState& state_;
  Dialogs& dialogs_;
  std::unique_ptr<QtHost> host_;
  std::unique_ptr<ResultGrid> resultGrid_;
  QString openDialogTitle_;
  QString accessCodeBuffer_;
  bool closePending_ = false;
  // The node whose selection is being read (while that command runs).
  QTreeWidgetItem* selectingNode_ = nullptr;
  // The selected node when the mouse was last pressed in the tree: a click
  // on it (no new selection) reads its table again.
  QTreeWidgetItem* selectedBeforePress_ = nullptr;
  // Since the running command started; the status shows it after a second.
  QElapsedTimer commandClock_;
  // The table the status line speaks of (empty before the first read).
  QString statusTable_;
  bool stopped_ = false;
  // The last table data command read its table (set by Button2Click).
  bool lastTableRead_ = false;
};

// The name of a tree node as the catalog stores it (system code page bytes).
std::string TreeNodeNameBytes(const QTreeWidgetItem* node);

// Sets the short-date format of the platform to "yyyy-MM-dd". This platform
// keeps no system-wide short-date setting, so it does nothing and succeeds.
bool SetDateFormat();

}  // namespace kelvaro
