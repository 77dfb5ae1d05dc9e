/*
 * Implements the Dialogs interface by recording each call and answering questions from queues
 * filled beforehand. Every method records first and only then takes its answer, so the whileOpen
 * hook sees the call before the answer is used.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace kelvaro::testing {

void ScriptedDialogs::Record(const QString& kind, const QString& caption, const QString& text,
                             const QString& value) {
  calls.push_back(Call{kind, caption, text, value});
  // The hook runs after the call is stored and before any answer is taken, so it can read calls
  // and can still script the answer this call will receive.
  if (whileOpen) whileOpen(calls.back());
}

void ScriptedDialogs::Message(const QString& caption, const QString& text) { Record("Message", caption, text); }

void ScriptedDialogs::Error(const QString& text) { Record("Error", QString(), text); }

bool ScriptedDialogs::YesNo(const QString& caption, const QString& text) {
  Record("YesNo", caption, text);
  if (yesNo_.empty()) {
    // ADD_FAILURE is non-fatal, so the test goes on with a NO answer.
    ADD_FAILURE() << "unscripted yes/no question: " << text.toStdString();
    return false;
  }
  bool answer = yesNo_.front();
  yesNo_.pop_front();
  return answer;
}

// Input uses texts_, while OpenFile and SaveFile share files_. Open and save dialogs therefore
// consume AnswerFile entries in the order they appear, whichever kind they are.
std::optional<QString> ScriptedDialogs::Next(std::deque<Answer>& answers, const char* what, const QString& about) {
  if (answers.empty()) {
    ADD_FAILURE() << "unscripted " << what << ": " << about.toStdString();
    return std::nullopt;
  }
  Answer answer = answers.front();
  answers.pop_front();
  // A scripted cancel and a missing answer both return nullopt, but only the missing one fails the
  // test.
  if (!answer.given) return std::nullopt;
  return answer.text;
}

std::optional<QString> ScriptedDialogs::Input(const QString& caption, const QString& prompt,
                                              const QString& defaultValue) {
  Record("Input", caption, prompt, defaultValue);
  return Next(texts_, "input box", prompt);
}

std::optional<QString> ScriptedDialogs::OpenFile(const QString& title, const QString& filter) {
  Record("OpenFile", title, filter);
  return Next(files_, "file-open dialog", title);
}

std::optional<QString> ScriptedDialogs::SaveFile(const QString& title, const QString& filter) {
  Record("SaveFile", title, filter);
  return Next(files_, "file-save dialog", title);
}

}  // namespace kelvaro::testing
