/*
 * Converts between the core's locale-encoded 8-bit texts and QString through Qt's local 8-bit
 * codec, and MessageQ converts a message-table entry the same way.
 */
#include "app/system_text.h"

#include <QByteArray>

#include "localisation/message_table.h"

namespace kelvaro {

QString FromSystem(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToSystem(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString MessageQ(const MessageTables& tables, int index) { return FromSystem(MessageText(tables, index)); }

}  // namespace kelvaro
