/*
 * Forwards the core's host calls to the window's progress bar, Qt's event loop and the Dialogs,
 * converting the core's system-encoded strings to QString on the way.
 */
#include "app/qt_host.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>

#include "app/dialogs.h"
#include "app/system_text.h"

namespace kelvaro {

void QtHost::SetProgress(int percent) {
  // Percentages are clamped to 0..100, and progress is ignored when no gauge was given.
  if (gauge_ != nullptr) gauge_->setValue(std::clamp(percent, 0, 100));
}

void QtHost::PumpMessages() {
  // beforePump runs first, so the events processed next already include what it announced.
  if (beforePump) beforePump();
  QCoreApplication::processEvents();
}

void QtHost::ShowMessage(const std::string& text) { dialogs_.Message(QString(), FromSystem(text)); }

void QtHost::ShowPrompt(const std::string& text) { dialogs_.Message(MessageQ(tables_, 34), FromSystem(text)); }

bool QtHost::AskYesNo(const std::string& caption, const std::string& text) {
  return dialogs_.YesNo(FromSystem(caption), FromSystem(text));
}

}  // namespace kelvaro
