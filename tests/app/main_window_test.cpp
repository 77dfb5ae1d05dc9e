// The main window at creation, the access code, the focus entries that set
// the command context, the about box and the command runner.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "app/frmlanguage.h"
#include "app/string_grid.h"
#include "common/host.h"
#include "common/number_forms.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::MainWindowTest;
using testing::SaveScreenshot;
using testing::ScriptedDialogs;

// Checks the window as the fixture creates it: every named control, which are hidden, disabled or
// usable, the starting choices and the designed captions.
TEST_F(MainWindowTest, CreationStates) {
  // Every control of the window exists under its name.
  const char* names[] = {
      "Label1", "Edit1", "BitBtn1", "ListBox1", "Button10", "RadioButton1", "RadioButton2", "RadioButton3",
      "RadioButton4", "ComboBox4", "Label3", "Button1", "CheckBox1", "TreeView1", "Label6", "Edit3", "Label7", "Edit4", "Label8", "Button2",
      "Button6", "Button7", "Button8", "Label5", "Edit2", "Label4", "StringGrid1", "StringGrid2", "Button4",
      "Button5", "Button3", "Button11", "Gauge", "BitBtn2", "GroupBox1", "CheckBox4", "CheckBox2", "Label11",
      "Edit6", "Label10", "edit5", "ComboBox1", "Button9", "CheckBox3", "Edit10", "Edit9", "CheckBox5",
      "CheckBox6", "Label15", "Edit12", "Label16", "Edit13", "Button13", "Button14", "Button12", "CheckBox7",
      "Button16", "Label17", "Button15", "CheckBox9", "Edit14", "CheckBox8", "Edit11"};
  // findChild looks controls up by objectName, so a renamed control fails here with its name in
  // the message.
  for (const char* name : names) EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;

  // Hidden until the access code, or for good.
  for (QWidget* w : {static_cast<QWidget*>(form->GroupBox1), static_cast<QWidget*>(form->Label3),
                     static_cast<QWidget*>(form->RadioButton1), static_cast<QWidget*>(form->RadioButton2),
                     static_cast<QWidget*>(form->RadioButton3), static_cast<QWidget*>(form->RadioButton4),
                     static_cast<QWidget*>(form->ComboBox4), static_cast<QWidget*>(form->Button2),
                     static_cast<QWidget*>(form->StringGrid2)}) {
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  }
  // Disabled until their commands can run.
  for (QWidget* w : {static_cast<QWidget*>(form->Button4), static_cast<QWidget*>(form->Button2),
                     static_cast<QWidget*>(form->Button3), static_cast<QWidget*>(form->Button5),
                     static_cast<QWidget*>(form->Button6), static_cast<QWidget*>(form->Button7),
                     static_cast<QWidget*>(form->ComboBox1), static_cast<QWidget*>(form->Button9),
                     static_cast<QWidget*>(form->Button10)}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  // These five are the controls checked as visible and enabled from the start.
  for (QWidget* w : {static_cast<QWidget*>(form->BitBtn1), static_cast<QWidget*>(form->Button1),
                     static_cast<QWidget*>(form->Button8), static_cast<QWidget*>(form->Button11),
                     static_cast<QWidget*>(form->BitBtn2)}) {
    EXPECT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_TRUE(form->RadioButton1->isChecked());
  // With RadioButton1 checked, CheckedVersion reports k2000.
  EXPECT_EQ(form->CheckedVersion(), SqlVersion::k2000);
  ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form->TreeView1->topLevelItem(0)->text(0), "sysobjects");
  EXPECT_EQ(form->ListBox1->count(), 0);
  EXPECT_TRUE(form->Edit1->isReadOnly());
  EXPECT_TRUE(form->Edit2->isReadOnly());
  EXPECT_EQ(form->Gauge->minimum(), 0);
  EXPECT_EQ(form->Gauge->maximum(), 100);
  EXPECT_EQ(form->StringGrid1->ColWidth(0), 64);
  EXPECT_EQ(form->StringGrid1->ColWidth(4), 136);

  // Design captions, kept as designed.
  EXPECT_EQ(form->Label3->text(), QStringLiteral("(SQL VER)文件版本"));
  EXPECT_EQ(form->GroupBox1->title(), QStringLiteral("专业选项"));
  EXPECT_EQ(form->CheckBox4->text(), QStringLiteral("空闲页不计算"));
  EXPECT_EQ(form->Button9->text(), QStringLiteral("浏览该分区数据"));
  EXPECT_EQ(form->Button16->text(), QStringLiteral("取timeamp字段表"));
  EXPECT_EQ(form->Label8->text(), "obname");
  EXPECT_EQ(form->RadioButton1->text(), "SQL7SQL2000");

  // Shared state before any command: catalog mode on, no export running, no command context, no
  // LOB files counted.
  EXPECT_TRUE(state.shared.CatalogMode);
  EXPECT_FALSE(state.shared.ExportRunning);
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kNone);
  EXPECT_EQ(state.shared.LobFileCount, 0);
  EXPECT_TRUE(dialogs.calls.empty());  // the date format is set without a message
  SaveScreenshot(form.get(), "main_window_created");
}

// Keys typed into the read-only Edit2 fill a buffer for the current focus period; the expert group
// opens only when that buffer is the code from its first key.
TEST_F(MainWindowTest, AccessCodeRevealsExpertOptions) {
  form->Edit2->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(form->Edit2->hasFocus());
  QTest::keyClicks(form->Edit2, "kit7359");  // wrong last key
  EXPECT_FALSE(form->GroupBox1->isVisible());
  // The buffer keeps the keys even though the read-only box itself does not change.
  EXPECT_EQ(form->AccessCodeBuffer(), "kit7359");
  // The buffer now holds "kit7359kit7358"; the code at its end does not open the group, so a match
  // needs the code typed from the start of the focus period.
  QTest::keyClicks(form->Edit2, "kit7358");  // the code after other keys of the same focus period
  EXPECT_FALSE(form->GroupBox1->isVisible());
  EXPECT_EQ(form->Edit2->text(), "0");  // the box stays read-only: still the row count

  // Moving focus to Edit1 and back to Edit2 empties the buffer.
  form->Edit1->setFocus(Qt::TabFocusReason);  // leave and come back: a fresh buffer
  form->Edit2->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(form->AccessCodeBuffer(), "");
  QTest::keyClicks(form->Edit2, "kit7358");
  EXPECT_TRUE(form->GroupBox1->isVisible());
  EXPECT_TRUE(form->RadioButton1->isVisible());
  EXPECT_TRUE(form->RadioButton2->isVisible());
  EXPECT_TRUE(form->RadioButton3->isVisible());
  // Label3 stays hidden while the version buttons show.
  EXPECT_FALSE(form->Label3->isVisible());
  // Once open, further keys do not hide the group again.
  QTest::keyClick(form->Edit2, 'x');  // nothing hides them again
  EXPECT_TRUE(form->GroupBox1->isVisible());
  SaveScreenshot(form.get(), "main_window_expert_options");

  form->RadioButton3->click();
  EXPECT_EQ(form->CheckedVersion(), SqlVersion::k2008);
  // CheckVersionButton checks the button for the given version; the radio group keeps a single
  // choice, so RadioButton3 is unchecked.
  form->CheckVersionButton(SqlVersion::k2005);
  EXPECT_TRUE(form->RadioButton2->isChecked());
  EXPECT_FALSE(form->RadioButton3->isChecked());
}

// KELVARO_ACCESS_CODE is read while the launcher is built, so unsetting it right after leaves
// AccessCode set; the main window then takes that code in place of the built-in one and compares
// it case by case.
TEST(MainWindowAccessCode, EnvironmentReplacesTheCode) {
  ASSERT_EQ(setenv("KELVARO_ACCESS_CODE", "Open-Sesame", 1), 0);
  QTemporaryDir dir;
  AppState state;
  ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, dir.path().toStdString() + "/");
  unsetenv("KELVARO_ACCESS_CODE");
  EXPECT_EQ(state.settings.AccessCode, "Open-Sesame");
  // Button1 opens the main window, which the launcher returns from MainWindow().
  launcher.Button1->click();
  TForm1* form = launcher.MainWindow();
  ASSERT_NE(form, nullptr);
  testing::ShowActive(form);

  form->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form->Edit2, "kit7358");  // the built-in code no longer opens it
  EXPECT_FALSE(form->GroupBox1->isVisible());
  // Each attempt gets its own focus period, leaving for Edit1 and returning so the buffer starts
  // empty.
  form->Edit1->setFocus(Qt::TabFocusReason);
  form->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form->Edit2, "open-sesame");  // case matters
  EXPECT_FALSE(form->GroupBox1->isVisible());
  form->Edit1->setFocus(Qt::TabFocusReason);
  form->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form->Edit2, "Open-Sesame");
  EXPECT_TRUE(form->GroupBox1->isVisible());
}

// Focus entering Button7 or Button3 sets kKeepStructure, Button6 sets kDeletedRows and Button2
// sets kNone; the context follows focus, with no click needed.
TEST_F(MainWindowTest, FocusEntrySetsCommandContext) {
  // The buttons are enabled later by their commands; focus can enter them then.
  for (QWidget* w : {static_cast<QWidget*>(form->Button2), static_cast<QWidget*>(form->Button3),
                     static_cast<QWidget*>(form->Button6), static_cast<QWidget*>(form->Button7)}) {
    // Disabled widgets take no focus, so they are enabled here first.
    w->setEnabled(true);
  }
  struct Case {
    QWidget* button;
    CommandKind context;
  };
  const Case cases[] = {{form->Button7, CommandKind::kKeepStructure},
                        {form->Button6, CommandKind::kDeletedRows},
                        {form->Button3, CommandKind::kKeepStructure},
                        {form->Button2, CommandKind::kNone}};
  form->Button2->setVisible(true);  // hidden buttons take no focus
  for (const Case& c : cases) {
    c.button->setFocus(Qt::TabFocusReason);
    // ASSERT stops the loop when focus did not move, since the context check would then read a
    // value left by the previous case.
    ASSERT_TRUE(c.button->hasFocus()) << c.button->objectName().toStdString();
    EXPECT_EQ(state.shared.CommandContext, c.context) << c.button->objectName().toStdString();
  }
  // Tabbing through Button7 sets 100 although nothing is clicked.
  form->Button6->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kDeletedRows);
  // Tab from Button6 must reach Button7 next, so this check depends on the form's tab order.
  QTest::keyClick(form->Button6, Qt::Key_Tab);
  EXPECT_TRUE(form->Button7->hasFocus());
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kKeepStructure);
  // Setting the context never opens a dialog.
  EXPECT_TRUE(dialogs.calls.empty());
}

// BitBtn2 shows a single Message with caption "Prompt"; the text is compared exactly, with its
// "\r" breaks, backslashes and trailing spaces.
TEST_F(MainWindowTest, AboutBox) {
  form->BitBtn2->click();
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "Message");
  EXPECT_EQ(dialogs.calls[0].caption, "Prompt");
  EXPECT_EQ(dialogs.calls[0].text,
            "Prompt\r1\\the program can process with common mdf fault,special treatment with special case \r"
            "2\\row deleted recover and table droped recover require the sooner the better the MDF file was "
            "copyed out after faulty operation   ");
}

// SetProgress clamps above the gauge maximum, so 250 shows as 100; ShowMessage records an empty
// caption and ShowPrompt the caption "Prompt".
TEST_F(MainWindowTest, HostMovesGaugeAndShowsMessages) {
  Host& host = form->host();
  host.SetProgress(42);
  EXPECT_EQ(form->Gauge->value(), 42);
  host.SetProgress(250);
  EXPECT_EQ(form->Gauge->value(), 100);
  host.ShowMessage("file open error");
  host.ShowPrompt("get data error");
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[0].caption, "");
  EXPECT_EQ(dialogs.calls[0].text, "file open error");
  EXPECT_EQ(dialogs.calls[1].caption, "Prompt");
  EXPECT_EQ(dialogs.calls[1].text, "get data error");
}

// While a command runs, queued clicks, a tree selection and a nested RunCommand are all ignored,
// yet progress still moves the gauge; RunCommand returns true for the outer command and false for
// the nested one.
TEST_F(MainWindowTest, BusyGuardIgnoresCommandsDuringACommand) {
  dialogs.AnswerFile(QStringLiteral("/data/first.mdf"));
  // Set true so that a selection acted on would show up as this flag turning false.
  state.shared.KeepColumnDescriptors = true;
  bool ran = form->RunCommand([&] {
    // What the user does while a long command pumps messages.
    QMetaObject::invokeMethod(form->BitBtn1, "click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(form->BitBtn2, "click", Qt::QueuedConnection);
    form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
    form->host().SetProgress(50);
    form->host().PumpMessages();
    // A second RunCommand while one is running returns false without calling its body.
    EXPECT_FALSE(form->RunCommand([] { ADD_FAILURE() << "a nested command ran"; }));
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.calls.empty());  // neither the open dialog nor the about box
  EXPECT_EQ(form->Edit1->text(), "");
  EXPECT_TRUE(state.shared.KeepColumnDescriptors);  // the tree selection was ignored
  EXPECT_EQ(form->Gauge->value(), 50);              // the gauge went on
  // Running() is false again once the outer RunCommand has returned.
  EXPECT_FALSE(state.commands.Running());

  // Once the command has ended, the same clicks work.
  form->BitBtn1->click();
  EXPECT_EQ(form->Edit1->text(), "/data/first.mdf");
  // Clearing the selection first makes the next setCurrentItem a real change, because the root
  // stayed current from the ignored selection.
  form->TreeView1->setCurrentItem(nullptr);
  form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
  EXPECT_FALSE(state.shared.KeepColumnDescriptors);
}

// A selection sets Label8 to the node text and unchecks CheckBox3 only while Button2 is enabled,
// and every selection drops KeepColumnDescriptors.
TEST_F(MainWindowTest, TreeSelectionShowsTheNodeOnceTablesCanBeRead) {
  auto* root = form->TreeView1->topLevelItem(0);
  root->addChild(new QTreeWidgetItem(QStringList{"authors"}));
  form->Button2->setEnabled(true);  // as after a catalog scan
  form->CheckBox3->setChecked(true);

  form->TreeView1->setFocus(Qt::TabFocusReason);  // focus alone selects nothing
  ASSERT_TRUE(form->TreeView1->hasFocus());
  EXPECT_EQ(form->Label8->text(), "obname");
  EXPECT_TRUE(form->CheckBox3->isChecked());

  state.shared.KeepColumnDescriptors = true;
  form->TreeView1->setCurrentItem(root->child(0));
  EXPECT_EQ(form->Label8->text(), "authors");
  EXPECT_FALSE(form->CheckBox3->isChecked());
  EXPECT_FALSE(state.shared.KeepColumnDescriptors);

  // While no table can be read, a selection only drops the kept columns.
  form->Button2->setEnabled(false);
  state.shared.KeepColumnDescriptors = true;
  form->TreeView1->setCurrentItem(root);
  // Label8 keeps "authors" from the earlier selection, not the root's text.
  EXPECT_EQ(form->Label8->text(), "authors");
  EXPECT_FALSE(state.shared.KeepColumnDescriptors);
}

// Focus entering Button7 during a command leaves the kTableData context in place, although outside
// a command it would set kKeepStructure.
TEST_F(MainWindowTest, FocusEntryDuringACommandKeepsTheContext) {
  form->Button7->setEnabled(true);
  state.shared.CommandContext = CommandKind::kTableData;
  form->RunCommand([&] {
    form->Button7->setFocus(Qt::TabFocusReason);
    form->host().PumpMessages();
  });
  EXPECT_EQ(state.shared.CommandContext, CommandKind::kTableData);
}

// StrToInt on "12x" leaves the command body at once; RunCommand ends the command and shows one
// Error box with the conversion text.
TEST_F(MainWindowTest, ConversionErrorEndsTheCommandInAnErrorBox) {
  bool after = false;
  form->RunCommand([&] {
    // The assignment after this call never runs, which shows the failed conversion stops the body.
    StrToInt("12x");
    after = true;
  });
  EXPECT_FALSE(after);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "Error");
  EXPECT_EQ(dialogs.calls[0].text, "'12x' is not a valid integer value");
  EXPECT_FALSE(state.commands.Running());
}

// A close asked for during a command is held: the window stays visible until the body returns,
// then closes.
TEST_F(MainWindowTest, CloseDuringACommandWaitsForItsEnd) {
  bool visibleAfterClose = false;
  form->RunCommand([&] {
    form->close();
    form->host().PumpMessages();
    visibleAfterClose = form->isVisible();
  });
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_FALSE(form->isVisible());  // closed as soon as the command ended
}

// Row 0 and column 0 are ordinary cells; writes outside the grid are dropped, reads outside return
// empty, and ClearCells empties the texts while keeping the size.
TEST(StringGridCells, FixedRowAndColumnAreCells) {
  StringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(2);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.ColCount(), 3);
  grid.SetCell(1, 0, "id");
  grid.SetCell(2, 0, "name");
  // Growing the row count keeps the cells already set.
  grid.SetRowCount(3);
  grid.SetCell(0, 1, "1");
  grid.SetCell(1, 1, "7");
  grid.SetCell(2, 1, "<NULL>");
  grid.SetCell(5, 5, "dropped");  // outside the grid
  EXPECT_EQ(grid.Cell(1, 0), "id");
  EXPECT_EQ(grid.Cell(2, 0), "name");
  EXPECT_EQ(grid.Cell(0, 1), "1");
  EXPECT_EQ(grid.Cell(2, 1), "<NULL>");
  EXPECT_EQ(grid.Cell(0, 2), "");  // the trailing empty row shows no number
  EXPECT_EQ(grid.Cell(1, 2), "");
  EXPECT_EQ(grid.Cell(5, 5), "");
  grid.ClearCells();
  EXPECT_EQ(grid.Cell(1, 0), "");
  EXPECT_EQ(grid.Cell(2, 1), "");
  // After ClearCells the grid still has its 3 rows.
  EXPECT_EQ(grid.RowCount(), 3);
}

}  // namespace
}  // namespace kelvaro
