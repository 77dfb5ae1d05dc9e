#pragma once
// The one crossing between the core's texts and Qt's.
//
// Every text of the core (messages, decoded values, names, paths) is an 8-bit
// string in the system code page, which is the locale's character set; the
// windows convert at this boundary and nowhere else.

#include <QString>
#include <string>
#include <string_view>

namespace kelvaro {

struct MessageTables;

// System code page bytes to a QString.
QString FromSystem(std::string_view text);
// A QString to system code page bytes (paths and typed texts for the core).
std::string ToSystem(const QString& text);
// Entry `index` of the active message table.
QString MessageQ(const MessageTables& tables, int index);

}  // namespace kelvaro
