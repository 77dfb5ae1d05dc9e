#include "storage/page_reader.h"

#include "storage/torn_bits.h"

namespace kelvaro {

bool ReadPage(const FileSet& files, int32_t page, PageBuffer& buffer) {
  PageLocation where = LocatePage(files, page);
  const DataFile* file = files.File(where.file);
  if (file == nullptr || !file->IsOpen() || where.page < 0) return false;
  if (file->ReadAt(where.page * kPageSize, buffer.data(), buffer.size()) != buffer.size()) return false;
  RestoreTornBits(buffer);
  return true;
}

}  // namespace kelvaro
