#pragma once
// QtDialogs: the real dialogs (QMessageBox, QInputDialog, QFileDialog), each
// modal over the window that is active when it opens.

#include "app/dialogs.h"

namespace kelvaro {

class QtDialogs final : public Dialogs {
 public:
  void Message(const QString& caption, const QString& text) override;
  void Error(const QString& text) override;
  bool YesNo(const QString& caption, const QString& text) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt,
                               const QString& defaultValue) override;
  std::optional<QString> OpenFile(const QString& title, const QString& filter) override;
  std::optional<QString> SaveFile(const QString& title, const QString& filter) override;
};

}  // namespace kelvaro
