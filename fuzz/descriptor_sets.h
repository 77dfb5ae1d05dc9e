#pragma once
// The column-descriptor sets the fuzz targets parse pages and decode values
// with: every built-in schema of the catalog system tables of each version
// (record/system_tables.h), then a few user tables written out as the
// catalog would describe them: Northwind's Customers and Orders, and one
// table holding a column of every type the value decoder knows.
//
// A set is chosen by a selector byte (modulo the number of sets), so a
// fuzzer input names its set with one byte and a seed page of a real file
// can carry the set it belongs to.

#include <cstdint>
#include <string>
#include <vector>

#include "record/column_descriptor.h"

namespace kelvaro::fuzz {

struct DescriptorSet {
  std::string name;           // e.g. "2008 object 5", "Orders"
  int32_t objectId = 0;       // the object whose rows the set describes
  bool systemTable = false;   // a built-in schema of a catalog system table
  ColumnDescriptors columns;
};

// Every set, built once per call (cheap: a few dozen descriptors).
std::vector<DescriptorSet> AllDescriptorSets();

// The index of the set a page of object `objectId` under the version word
// `versionWord` is read with: the system table's own set when it has one,
// else `fallback` (an index of a user-table set).
size_t SetForPage(const std::vector<DescriptorSet>& sets, uint16_t versionWord, int32_t objectId,
                  size_t fallback);

// The first index of the user-table sets (every set before it is a system
// table's).
size_t FirstUserSet(const std::vector<DescriptorSet>& sets);

}  // namespace kelvaro::fuzz
