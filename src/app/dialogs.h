#pragma once
// Dialogs: every message box, yes/no question, input box and file dialog of
// every window goes through this interface, so that tests answer them from a
// script. QtDialogs (qt_dialogs.h) shows the real ones.
//
// Contract:
//  - Message(caption, text): a box with an OK button. An empty caption means
//    the plain message box of the platform (captioned with the program name).
//    A CR in `text` is a line break.
//  - Error(text): the platform's error box (a failed conversion of a typed
//    number, any other failure that ends a command); OK button.
//  - YesNo(caption, text): true for YES, false for NO.
//  - Input(caption, prompt, defaultValue): the text typed; nullopt on cancel.
//  - OpenFile(title, filter) / SaveFile(title, filter): the chosen path;
//    nullopt on cancel. An empty filter shows every file; SaveFile asks
//    before overwriting an existing file.

#include <QString>
#include <optional>

namespace kelvaro {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void Message(const QString& caption, const QString& text) = 0;
  virtual void Error(const QString& text) = 0;
  virtual bool YesNo(const QString& caption, const QString& text) = 0;
  virtual std::optional<QString> Input(const QString& caption, const QString& prompt,
                                       const QString& defaultValue) = 0;
  virtual std::optional<QString> OpenFile(const QString& title, const QString& filter) = 0;
  virtual std::optional<QString> SaveFile(const QString& title, const QString& filter) = 0;
};

}  // namespace kelvaro
