/*
 * Turns rows of cell texts into the two text forms for copying and saving: CSV, where CsvText runs
 * every value through CsvField, and tab-separated text, where TabText joins the values unchanged.
 */
#include "app/grid_csv.h"

namespace kelvaro {

QString CsvField(const QString& value) {
  const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                     value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
  if (!quote) return value;
  QString field = value;
  // Example: the value a"b holds a quote, so it becomes "a""b" inside surrounding quotes, while
  // abc has none of the four characters and came back unchanged above.
  field.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + field + QLatin1Char('"');
}

QString CsvText(const std::vector<QStringList>& rows) {
  QString text;
  for (const QStringList& row : rows) {
    for (qsizetype c = 0; c < row.size(); ++c) {
      if (c > 0) text += QLatin1Char(',');
      text += CsvField(row[c]);
    }
    text += QLatin1String("\r\n");
  }
  return text;
}

QString TabText(const std::vector<QStringList>& rows) {
  QString text;
  for (const QStringList& row : rows) {
    text += row.join(QLatin1Char('\t'));
    text += QLatin1Char('\n');
  }
  return text;
}

}  // namespace kelvaro
