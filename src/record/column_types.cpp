#include "record/column_types.h"

namespace kelvaro {

std::string ColumnTypeName(const ColumnDescriptor& column) {
  const ColumnType* type = ColumnTypeOf(column);
  if (type == nullptr) return "type " + std::to_string(column.xtype);
  std::string name(type->name);
  // A CLR type of the database's own: its name lies in a catalog table this
  // program does not read, so it goes by its id.
  if (type->code == kTypeClr && type->userType == 0) name += " " + std::to_string(column.xusertype);
  return name;
}

std::vector<std::string> UndecodedColumnNotes(std::string_view tableName, const ColumnDescriptors& columns) {
  std::vector<std::string> notes;
  for (const ColumnDescriptor& column : columns) {
    const ColumnType* type = ColumnTypeOf(column);
    if (type == nullptr || type->text != ValueText::kUndecoded) continue;
    notes.push_back("column " + column.name + " of " + std::string(tableName) + " has type " + ColumnTypeName(column) +
                    ", which this program cannot decode yet: written as its bytes in hexadecimal");
  }
  return notes;
}

}  // namespace kelvaro
