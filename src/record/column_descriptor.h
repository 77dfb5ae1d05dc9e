#pragma once
// ColumnDescriptor: where one column lies in a record and how to decode it.
//
// The fields, in this order, mirror one row of the SQL Server 2000 column
// catalog; the catalog store keeps its column rows in exactly this record.
// `xoffset` is the byte offset of a fixed-length column from the record start
// (4 or more), or minus the 1-based index of a variable-length column among
// the variable-length columns. `colorder` is the 1-based position of the
// column's bit in the record's null bitmap.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro {

struct ColumnDescriptor {
  std::string name;  // at most 255 bytes
  int32_t id = 0;
  int32_t xtype = 0;
  int32_t typestat = 0;
  int32_t xusertype = 0;
  int32_t length = 0;
  int32_t xprec = 0;
  int32_t xscale = 0;
  int32_t colid = 0;
  int32_t xoffset = 0;
  int32_t bitpos = 0;
  int32_t reserved = 0;
  int32_t colstat = 0;
  int32_t cdefault = 0;
  int32_t domain = 0;
  int32_t number = 0;
  int32_t colorder = 0;
  std::string autoval;  // at most 255 bytes
  int32_t offset = 0;
  int32_t collationid = 0;  // the collation: the code page of 8-bit text (record/collation.h)
  int32_t language = 0;
};

using ColumnDescriptors = std::vector<ColumnDescriptor>;

}  // namespace kelvaro
