#pragma once
// ScriptedDialogs: the dialogs of the windows answered from a script.
//
// Every call is recorded in `calls` (kind, caption or title, text or filter).
// Questions take the next scripted answer of their kind, in order: YesNo from
// AnswerYesNo, Input from AnswerText, OpenFile and SaveFile from AnswerFile.
// A question without a scripted answer fails the test and is answered NO /
// cancel. `whileOpen`, when set, runs inside every call, as if the user acted
// while the box is shown.

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/dialogs.h"

namespace kelvaro::testing {

class ScriptedDialogs final : public Dialogs {
 public:
  struct Call {
    QString kind;     // "Message", "Error", "YesNo", "Input", "OpenFile", "SaveFile"
    QString caption;  // caption or dialog title
    QString text;     // text, prompt, or file filter
    QString value;    // the text an input box starts with
  };

  void AnswerYesNo(bool yes) { yesNo_.push_back(yes); }
  void AnswerText(const std::optional<QString>& text) { texts_.push_back(Answer{text.has_value(), text.value_or(QString())}); }
  void AnswerFile(const std::optional<QString>& path) { files_.push_back(Answer{path.has_value(), path.value_or(QString())}); }

  std::vector<Call> calls;
  std::function<void(const Call&)> whileOpen;

  void Message(const QString& caption, const QString& text) override;
  void Error(const QString& text) override;
  bool YesNo(const QString& caption, const QString& text) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& defaultValue) override;
  std::optional<QString> OpenFile(const QString& title, const QString& filter) override;
  std::optional<QString> SaveFile(const QString& title, const QString& filter) override;

 private:
  void Record(const QString& kind, const QString& caption, const QString& text, const QString& value = QString());

  std::deque<bool> yesNo_;
  struct Answer {
    bool given;  // false: the user cancelled
    QString text;
  };
  std::optional<QString> Next(std::deque<Answer>& answers, const char* what, const QString& about);

  std::deque<Answer> texts_;
  std::deque<Answer> files_;
};

}  // namespace kelvaro::testing
