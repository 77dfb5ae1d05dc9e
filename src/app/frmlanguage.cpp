/*
 * Builds the launcher's controls, loads the English and local message tables and the settings when
 * it is created, and then waits for a choice. Button1Click and Button3Click apply the checked
 * language to the tables with SelectLanguage, create their tool, and hide the launcher. Each of
 * them returns early if either tool already exists, so at most one tool starts for each launcher.
 * Button2Click runs the translation editor and then refreshes the caption that names the local
 * language. StartWithFile goes through Button1Click and then opens a file in the main window.
 */
#include "app/frmlanguage.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/frmtobrisk.h"
#include "app/frmtranslate.h"
#include "app/system_text.h"
#include "localisation/message_table.h"

namespace kelvaro {
namespace {

// One helper serves both buttons and memos, because it sets the colour of both the ButtonText and
// the Text roles together with the pixel height.
void SetFont(QWidget* widget, int pixelHeight, const QColor& color) {
  QFont font = widget->font();
  font.setPixelSize(pixelHeight);
  widget->setFont(font);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::ButtonText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

// The memo is cleared first, so calling this again replaces the text instead of adding to it.
void FillMemo(QPlainTextEdit* memo, std::initializer_list<const char*> lines) {
  memo->clear();
  for (const char* line : lines) memo->appendPlainText(QString::fromUtf8(line));
}

}  // namespace

Tfrmlanguage::Tfrmlanguage(AppState& state, Dialogs& dialogs, const std::string& languageDir)
    : QWidget(nullptr), state_(state), dialogs_(dialogs), languageDir_(languageDir) {
  // The controls must exist before they are connected, and FormCreate comes last because it writes
  // captions into them and sets their visibility.
  BuildControls();
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  FormCreate(languageDir);
}

Tfrmlanguage::~Tfrmlanguage() = default;

void Tfrmlanguage::BuildControls() {
  setObjectName(QStringLiteral("frmlanguage"));
  setWindowTitle(QStringLiteral("LANGUAGE"));
  resize(484, 372);

  RadioButton1 = new QRadioButton(QStringLiteral("ENGLISH"), this);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("中文"), this);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  Button1 = new QPushButton(QStringLiteral("KELVARO"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  SetFont(Button1, 19, Qt::blue);
  Button2 = new QPushButton(QStringLiteral("translate into my language"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button3 = new QPushButton(QStringLiteral("TOBRISK"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  SetFont(Button3, 19, Qt::blue);
  Button3->setVisible(false);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  SetFont(Memo1, 13, QColor(0, 0, 128));
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  SetFont(Memo2, 13, QColor(0, 0, 128));
  Memo2->setVisible(false);
  // The descriptions are to be read, not edited.
  Memo1->setReadOnly(true);
  Memo2->setReadOnly(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(RadioButton1, 0, 0);
  layout->addWidget(RadioButton2, 0, 1);
  layout->addWidget(Button2, 0, 2);
  layout->addWidget(Button1, 1, 0, 1, 3);
  layout->addWidget(Memo1, 2, 0, 1, 3);
  layout->addWidget(Button3, 3, 0, 1, 3);
  layout->addWidget(Memo2, 4, 0, 1, 3);
  layout->setRowStretch(2, 1);
}

void Tfrmlanguage::FormCreate(const std::string& languageDir) {
  // The local table must be loaded before ShowLocalLanguageName reads its entry 0, and the
  // settings must be read before ShowLogViewer decides below whether the log viewer shows.
  BuildEnglishTable(state_.tables);
  LoadLocalTable(state_.tables, languageDir);
  ReadAppSettings(state_.settings);
  ShowLocalLanguageName();
  FillMemo(Memo1, {"use for:", "1.Get data from damaged MDF File or fragment of mdf file",
                   "2.Get droped table and data from mdf file", "3.Get deleted rows  from mdf file"});
  FillMemo(Memo2, {"use for:", "1.VIEW log records from LDF file", "2.get deleted rows from LDF file",
                   "3.Only for MSSQL2008"});
  // The log viewer's button and description show only when the setting asks.
  Button3->setVisible(state_.settings.ShowLogViewer);
  Memo2->setVisible(state_.settings.ShowLogViewer);
}

void Tfrmlanguage::ShowLocalLanguageName() {
  // Entry 0 of the local table is shown as the language's name; an empty table leaves the radio
  // button with no caption.
  const std::string& name = state_.tables.LocalTable.empty() ? std::string() : state_.tables.LocalTable[0];
  RadioButton2->setText(FromSystem(name));
}

void Tfrmlanguage::Button1Click() {
  if (form1_ || frmtobrisk_) return;  // one tool per run (the launcher is hidden by now)
  // 2 selects the local table and 1 selects English, following the radio button that is checked.
  const int choice = RadioButton2->isChecked() ? 2 : 1;
  SelectLanguage(state_.tables, choice);
  // The launcher owns the window through form1_, so the launcher is only hidden, never closed,
  // while the tool runs.
  form1_ = std::make_unique<TForm1>(state_, dialogs_);
  form1_->show();
  form1_->raise();
  form1_->activateWindow();
  hide();
}

void Tfrmlanguage::StartWithFile(const QString& path) {
  Button1Click();
  // form1_ stays null when the log viewer was already started, and in that case no file is opened.
  if (form1_) form1_->RunCommand([&] { form1_->OpenPrimaryFile(path); });
}

void Tfrmlanguage::Button2Click() {
  // When the editor closes the second language button shows the (possibly
  // new) local language name.
  TFRMTRANSLATE editor(state_.tables, dialogs_, languageDir_, this);
  if (translateShown) {
    // The callback runs in place of exec(), so a test can drive the editor without a modal loop.
    translateShown(editor);
  } else {
    editor.exec();
  }
  // This runs on both paths once the editor has finished, and picks up a name that SAVE has just
  // written to LocalTable[0].
  ShowLocalLanguageName();
}

void Tfrmlanguage::Button3Click() {
  if (frmtobrisk_ || form1_) return;  // one tool per run (the launcher is hidden by now)
  const int choice = RadioButton2->isChecked() ? 2 : 1;
  SelectLanguage(state_.tables, choice);
  frmtobrisk_ = std::make_unique<Tfrmtobrisk>(state_, dialogs_);
  frmtobrisk_->show();
  frmtobrisk_->raise();
  frmtobrisk_->activateWindow();
  hide();
}

}  // namespace kelvaro
