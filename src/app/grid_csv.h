#pragma once
// Texts of grid cells for the clipboard and for files.
//
//  - CsvField: one value as a CSV field: quoted when it holds a comma, a
//    double quote, a CR or an LF, with each double quote doubled; as it is
//    otherwise.
//  - CsvText: rows of values as CSV: fields separated by commas, every line
//    (the last included) ended by CR LF. A value with a line break stays one
//    field of one row when the text is read back.
//  - TabText: rows of values as the grid's plain copy gives them: cells
//    separated by tabs, rows ended by LF, values as they are.
// "<NULL>" is a value like any other here: its text is kept.

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvaro {

QString CsvField(const QString& value);
QString CsvText(const std::vector<QStringList>& rows);
QString TabText(const std::vector<QStringList>& rows);

}  // namespace kelvaro
