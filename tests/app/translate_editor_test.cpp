// The translation editor (TFRMTRANSLATE) from the launcher's
// "translate into my language": the grid of English and local texts, SAVE
// (the local table at once, the file "locallan" whole, line breaks and NUL
// in a cell saved as a space), EXIT without saving, a save that cannot be
// written, and the second language button after the editor closes.

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/app_state.h"
#include "app/frmlanguage.h"
#include "app/frmtranslate.h"
#include "localisation/message_table.h"
#include "support/scripted_dialogs.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::ScriptedDialogs;

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

TEST(TranslateEditor, SavesTheLocalColumnAndTheLauncherShowsItsFirstEntry) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.path() + "/locallan";
  // A short file: the rest of the local table is completed from English.
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Deutsch\r\nBenutzertabellen\r\n");
  }
  AppState state;
  ScriptedDialogs dialogs;
  Tfrmlanguage launcher(state, dialogs, dir.path().toStdString() + "/");
  ASSERT_EQ(launcher.RadioButton2->text(), "Deutsch");

  // EXIT after an edit: nothing kept.
  launcher.translateShown = [&](TFRMTRANSLATE& editor) {
    editor.SetCell(1, 1, "Français");
    editor.Button2->click();
  };
  launcher.Button2->click();
  EXPECT_EQ(state.tables.LocalTable[0], "Deutsch");
  EXPECT_EQ(ReadFile(file), "Deutsch\r\nBenutzertabellen\r\n");

  launcher.translateShown = [&](TFRMTRANSLATE& editor) {
    EXPECT_EQ(editor.windowTitle(), "TRANSLATE THIS APPLICATION INTO MY LANGUAGE");
    EXPECT_EQ(editor.RowCount(), kEnglishEntryCount + 1);
    EXPECT_EQ(editor.Cell(0, 0), "world language");
    EXPECT_EQ(editor.Cell(1, 0), "local language");
    EXPECT_EQ(editor.Cell(0, 1), "ENGLISH");
    EXPECT_EQ(editor.Cell(1, 1), "Deutsch");
    EXPECT_EQ(editor.Cell(1, 2), "Benutzertabellen");
    EXPECT_EQ(editor.Cell(1, 35), editor.Cell(0, 35));  // the English tail
    EXPECT_FALSE(editor.StringGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(editor.StringGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(editor.StringGrid1->columnWidth(0), 600);
    editor.SetCell(1, 1, "Français");
    editor.SetCell(1, 2, QStringLiteral("two\r\nlines"));
    editor.SetCell(1, 3, QString("cut") + QChar(0) + "here");
    editor.SetCell(1, 4, "");
    editor.show();
    testing::SaveScreenshot(&editor, "translation_editor");
    editor.Button1->click();
    EXPECT_TRUE(editor.isVisible());  // SAVE keeps the window open
    // The local table already holds the texts.
    EXPECT_EQ(state.tables.LocalTable[0], "Français");
    editor.Button2->click();
  };
  launcher.Button2->click();
  EXPECT_EQ(launcher.RadioButton2->text(), "Français");
  EXPECT_TRUE(dialogs.calls.empty());

  const QList<QByteArray> lines = ReadFile(file).split('\n');
  ASSERT_EQ(lines.size(), kEnglishEntryCount + 1);  // every line ends with CR LF
  EXPECT_EQ(lines[0], "Français\r");
  EXPECT_EQ(lines[1], "two  lines\r");
  EXPECT_EQ(lines[2], "cut here\r");
  EXPECT_EQ(lines[3], "\r");
  EXPECT_TRUE(lines.back().isEmpty());

  // The file read at the next start gives the same table, the empty entry
  // kept empty.
  MessageTables again;
  BuildEnglishTable(again);
  LoadLocalTable(again, dir.path().toStdString() + "/");
  EXPECT_EQ(again.LocalTable, state.tables.LocalTable);
  EXPECT_EQ(again.LocalTable[3], "");
}

TEST(TranslateEditor, ASaveThatCannotBeWrittenSaysSoAndKeepsTheTextsInMemory) {
  MessageTables tables;
  BuildEnglishTable(tables);
  LoadLocalTable(tables, "/nonexistent-kelvaro-dir/");
  ScriptedDialogs dialogs;
  TFRMTRANSLATE editor(tables, dialogs, "/nonexistent-kelvaro-dir/");
  editor.SetCell(1, 1, "Local");
  editor.Button1->click();
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "Error");
  EXPECT_TRUE(dialogs.calls[0].text.contains("/nonexistent-kelvaro-dir/locallan")) << dialogs.calls[0].text.toStdString();
  EXPECT_EQ(tables.LocalTable[0], "Local");
}

}  // namespace
}  // namespace kelvaro
