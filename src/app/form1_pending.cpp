// Main window: the buttons whose commands this window does not have yet.
// A click on one says so in a message box instead of doing nothing; the
// command that comes takes its button out of this list.

#include <QPushButton>

#include "app/dialogs.h"
#include "app/form1.h"

namespace kelvaro {
namespace {

// The buttons of the commands still to come.
constexpr QPushButton* TForm1::*kPendingButtons[] = {
    &TForm1::Button8,   // "advance recover"
};

}  // namespace

QString PendingCommandText(const QString& caption) {
  return QStringLiteral("\"%1\" is not available in this version of the program yet.").arg(caption);
}

void TForm1::ConnectPendingCommands() {
  for (QPushButton* TForm1::*member : kPendingButtons) {
    QPushButton* button = this->*member;
    connect(button, &QPushButton::clicked, this,
            [this, button] { RunCommand([this, button] { dialogs_.Message(QString(), PendingCommandText(button->text())); }); });
  }
}

}  // namespace kelvaro
