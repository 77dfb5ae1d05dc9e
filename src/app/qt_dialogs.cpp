/*
 * Implements the Dialogs interface with modal Qt dialogs. Each dialog is parented to whatever
 * window is active when it opens and is captioned with the application name when no caption is
 * given. Message texts are turned from CR line breaks into LF before they are shown. Input and the
 * file choosers report a cancel as an empty optional.
 */
#include "app/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kelvaro {
namespace {

// QApplication::activeWindow gives null when no window of the application is active, and the
// dialog then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

QString BoxCaption(const QString& caption) {
  return caption.isEmpty() ? QApplication::applicationName() : caption;
}

// Message texts break lines with a lone CR; a Qt box breaks them at LF.
QString DisplayText(QString text) {
  // CR LF is replaced first so it becomes one LF, not two. Example: "a\r\nb" becomes "a\nb", and
  // "a\rb" becomes "a\nb" through the next step.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

void QtDialogs::Message(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, BoxCaption(caption), DisplayText(text), QMessageBox::Ok,
                  DialogParent());
  box.exec();
}

void QtDialogs::Error(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), DisplayText(text), QMessageBox::Ok,
                  DialogParent());
  box.exec();
}

bool QtDialogs::YesNo(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, BoxCaption(caption), DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No, DialogParent());
  // Any result other than the Yes button counts as false.
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::Input(const QString& caption, const QString& prompt,
                                        const QString& defaultValue) {
  bool ok = false;
  QString text = QInputDialog::getText(DialogParent(), BoxCaption(caption), DisplayText(prompt), QLineEdit::Normal,
                                       defaultValue, &ok);
  // A cancel gives no value; an accepted empty text comes back as an empty string.
  if (!ok) return std::nullopt;
  return text;
}

std::optional<QString> QtDialogs::OpenFile(const QString& title, const QString& filter) {
  QString path = QFileDialog::getOpenFileName(DialogParent(), title, QString(), filter);
  // QFileDialog returns an empty path when the user cancels, so an empty path means no file.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> QtDialogs::SaveFile(const QString& title, const QString& filter) {
  QString path = QFileDialog::getSaveFileName(DialogParent(), title, QString(), filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace kelvaro
