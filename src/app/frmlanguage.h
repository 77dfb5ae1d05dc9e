#pragma once
// Tfrmlanguage: the launcher, the program's first window. It builds the
// message tables, lets the user choose English or the local language, and
// starts the recovery tool (TForm1), after which it hides for the rest of the
// run. It keeps the references to the windows it creates: the main window
// (reached by the connection dialog) and the log viewer (Tfrmtobrisk, whose
// button Button3 shows only with the setting ShowLogViewer).

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kelvaro {

struct AppState;
class Dialogs;
class TForm1;
class Tfrmtobrisk;
class TFRMTRANSLATE;

class Tfrmlanguage : public QWidget {
  Q_OBJECT

 public:
  // Runs the creation steps: the English table, the local table read from
  // `languageDir` + "locallan" (the executable's directory by default), the
  // settings, the captions and the memo texts.
  Tfrmlanguage(AppState& state, Dialogs& dialogs, const std::string& languageDir);
  ~Tfrmlanguage() override;

  // The main window once started, else nullptr.
  TForm1* MainWindow() const { return form1_.get(); }
  // The log viewer once started, else nullptr.
  Tfrmtobrisk* LogViewer() const { return frmtobrisk_.get(); }

  void Button1Click();  // start the recovery tool
  // Starts the recovery tool in the checked language with `path` chosen as
  // the primary data file, as if picked in its open dialog (`kelvaro FILE`).
  void StartWithFile(const QString& path);
  void Button2Click();  // translation editor (TFRMTRANSLATE), modal
  // Runs in place of showing the translation editor modally, when set
  // (window tests drive the editor through it).
  std::function<void(TFRMTRANSLATE&)> translateShown;
  void Button3Click();  // start the log viewer (hidden button unless ShowLogViewer)

  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo2;

 private:
  void BuildControls();
  void FormCreate(const std::string& languageDir);
  // The second language button shows the name of the local language.
  void ShowLocalLanguageName();

  AppState& state_;
  Dialogs& dialogs_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<Tfrmtobrisk> frmtobrisk_;
  // Where "locallan" was read from and where the translation editor saves it.
  std::string languageDir_;
};

}  // namespace kelvaro
