// The launcher: language choice, the start of the main window and its
// captions from the chosen message table.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/frmlanguage.h"
#include "app/frmtranslate.h"
#include "support/scripted_dialogs.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::SaveScreenshot;
using testing::ScriptedDialogs;
using testing::ShowActive;

std::string DirWithSlash(const QTemporaryDir& dir) { return dir.path().toStdString() + "/"; }

TEST(Launcher, StartsInEnglishWithoutLocalFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AppState state;
  ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, DirWithSlash(dir));
  ShowActive(&launcher);

  EXPECT_EQ(launcher.windowTitle(), "LANGUAGE");
  EXPECT_TRUE(launcher.RadioButton1->isChecked());
  EXPECT_EQ(launcher.RadioButton1->text(), "ENGLISH");
  EXPECT_EQ(launcher.RadioButton2->text(), "ENGLISH");  // no "locallan": the local table is English
  EXPECT_EQ(launcher.Button1->text(), "KELVARO");
  EXPECT_EQ(launcher.Button2->text(), "translate into my language");
  EXPECT_FALSE(launcher.Button3->isVisible());
  EXPECT_FALSE(launcher.Memo2->isVisible());
  EXPECT_TRUE(launcher.Memo1->isReadOnly());
  EXPECT_TRUE(launcher.Memo2->isReadOnly());
  EXPECT_EQ(launcher.Memo1->toPlainText(),
            "use for:\n1.Get data from damaged MDF File or fragment of mdf file\n"
            "2.Get droped table and data from mdf file\n3.Get deleted rows  from mdf file");
  EXPECT_EQ(launcher.Memo2->toPlainText(),
            "use for:\n1.VIEW log records from LDF file\n2.get deleted rows from LDF file\n3.Only for MSSQL2008");
  EXPECT_TRUE(state.tables.MessageTable.empty());  // nothing chosen before a start
  SaveScreenshot(&launcher, "launcher");

  int editorShown = 0;
  launcher.translateShown = [&](TFRMTRANSLATE& editor) {
    ++editorShown;
    editor.Button2->click();  // EXIT at once
  };
  launcher.Button2->click();  // the translation editor: opened and left, nothing started
  EXPECT_EQ(editorShown, 1);
  EXPECT_EQ(launcher.MainWindow(), nullptr);

  launcher.Button1->click();
  TForm1* form = launcher.MainWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(launcher.isVisible());
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_STREQ(form->metaObject()->className(), "kelvaro::TForm1");
  EXPECT_EQ(form->windowTitle(), "KELVARO(MSSQL data recover V3.0)----------Quenfor");

  // Every caption the creation takes from the message table.
  const std::pair<const char*, const char*> captions[] = {
      {"Label1", "file(*,mdf)"},
      {"Label6", "XTYPE"},
      {"Label7", "OBID"},
      {"Label5", "record number"},
      {"Label4", "rows"},
      {"BitBtn1", "1 open normal or damaged mdf file"},
      {"Button10", "1.1 add normal or damaged ndf file"},
      {"Button1", "2 tables"},
      {"CheckBox1", "user table only"},
      {"Button2", "3 get selected table data"},
      {"Button6", "3.1get deleted row"},
      {"Button7", "3.2get droped table"},
      {"Button8", "advance recover"},
      {"BitBtn2", "ABOUT"},
      {"Button4", "4 next 5000rows"},
      {"Button5", "5 export table script"},
      {"Button3", "6 export data"},
      {"Button11", "import all"},
  };
  for (const auto& [name, text] : captions) {
    QWidget* w = form->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    QString shown = w->property("text").toString();
    EXPECT_EQ(shown.toStdString(), text) << name;
  }
  SaveScreenshot(form, "main_window_english");
}

TEST(Launcher, LocalLanguageFromLocallan) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    // A short file in the system code page (UTF-8 here): the name of the
    // language, the window title, the label of the path; the rest is English.
    QFile file(dir.filePath("locallan"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("中文\r\nKELVARO 数据恢复\r\n文件\r\nXTYPE\r\nOBID\r\n记录数\r\n").toUtf8());
  }
  AppState state;
  ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, DirWithSlash(dir));
  ShowActive(&launcher);
  EXPECT_EQ(launcher.RadioButton2->text(), QStringLiteral("中文"));
  SaveScreenshot(&launcher, "launcher_local_language");

  launcher.RadioButton2->click();
  EXPECT_FALSE(launcher.RadioButton1->isChecked());
  launcher.Button1->click();
  TForm1* form = launcher.MainWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("KELVARO 数据恢复"));
  EXPECT_EQ(form->Label1->text(), QStringLiteral("文件"));
  EXPECT_EQ(form->Label5->text(), QStringLiteral("记录数"));
  EXPECT_EQ(form->BitBtn1->text(), "1 open normal or damaged mdf file");  // completed from English
  SaveScreenshot(form, "main_window_local_language");
}

// `kelvaro FILE`: the main window starts with FILE as the primary data file,
// in the state the open dialog leaves when FILE is picked in it.
TEST(Launcher, StartsWithAFileAsIfOpenedInTheDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.path() + "/shop.mdf";
  AppState pickedState;
  ScriptedDialogs pickedDialogs;
  Tfrmlanguage picked(pickedState, pickedDialogs, DirWithSlash(dir));
  picked.Button1->click();
  ASSERT_NE(picked.MainWindow(), nullptr);
  pickedDialogs.AnswerFile(file);
  picked.MainWindow()->BitBtn1->click();

  AppState state;
  ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, DirWithSlash(dir));
  launcher.StartWithFile(file);
  TForm1* form = launcher.MainWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(launcher.isVisible());
  EXPECT_EQ(form->windowTitle(), "KELVARO(MSSQL data recover V3.0)----------Quenfor");  // English
  EXPECT_EQ(form->Edit1->text(), file);
  EXPECT_EQ(form->Edit1->text(), picked.MainWindow()->Edit1->text());
  EXPECT_TRUE(form->Button10->isEnabled());  // secondary files may be added, as after the dialog
  EXPECT_EQ(form->Button10->isEnabled(), picked.MainWindow()->Button10->isEnabled());
  EXPECT_EQ(state.shared.CatalogMode, pickedState.shared.CatalogMode);
  EXPECT_TRUE(dialogs.calls.empty()) << "no dialog asked for the file given";
  EXPECT_EQ(pickedDialogs.calls.size(), 1u);
}

TEST(Launcher, EnglishChoiceIgnoresLocalFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile file(dir.filePath("locallan"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("LOCAL\nlocal title\n");
  }
  AppState state;
  ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, DirWithSlash(dir));
  EXPECT_EQ(launcher.RadioButton2->text(), "LOCAL");
  launcher.Button1->click();  // RadioButton1 (English) is checked at start
  ASSERT_NE(launcher.MainWindow(), nullptr);
  EXPECT_EQ(launcher.MainWindow()->windowTitle(), "KELVARO(MSSQL data recover V3.0)----------Quenfor");
}

}  // namespace
}  // namespace kelvaro
