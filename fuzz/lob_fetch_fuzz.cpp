// Fuzz target: a large-value fetch over a few pages of arbitrary bytes.
//
// Input: a selector byte (bits 0-2: the column type of the fetch, one of
// image, text, ntext, varbinary, varchar, nvarchar; bit 3: deleted-row mode;
// bits 4-6: the pointer's length, 16, 24, 36, 48, 60 or 72 bytes), the
// pointer's bytes, then up to four 8192-byte pages (the last one padded with
// zeros), global pages 0 to 3 of a file set whose page directory is read
// from their headers. The fetch must end, keep its reads inside the pages,
// and leave a value no larger than the bytes the pages hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/damage_report.h"
#include "common/shared_values.h"
#include "recovery/lob_fetch.h"
#include "storage/file_set.h"
#include "storage/page.h"
#include "storage/page_directory.h"

namespace {

using namespace kelvaro;

constexpr int32_t kTypes[] = {kLobImage, kLobText, kLobNText, kLobVarBinary, kLobVarChar, kLobNVarChar};
constexpr size_t kPointerBytes[] = {16, 24, 36, 48, 60, 72};
constexpr size_t kMaxPages = 4;

std::string Hex(const uint8_t* data, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const int32_t type = kTypes[(selector & 7) % 6];
  const size_t pointerBytes = kPointerBytes[((selector >> 4) & 7) % 6];
  if (size < 1 + pointerBytes) return 0;
  const std::string pointer = Hex(data + 1, pointerBytes);
  const uint8_t* rest = data + 1 + pointerBytes;
  const size_t restSize = size - 1 - pointerBytes;

  std::vector<PageBuffer> pages((restSize + kPageSize - 1) / kPageSize);
  if (pages.size() > kMaxPages) pages.resize(kMaxPages);
  FileSet files;
  files.TotalPages = int32_t(pages.size());
  files.directory.resize(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].fill(0);
    const size_t at = i * kPageSize;
    std::memcpy(pages[i].data(), rest + at, restSize - at < size_t(kPageSize) ? restSize - at : size_t(kPageSize));
    ReadDirectoryEntry(pages[i].data(), files.directory[i]);
  }

  SharedValues shared;
  shared.RecoveryMode = (selector & 8) != 0 ? GridContent::kDeletedRows : GridContent::kTableData;
  shared.LobBuffer.assign(100, 0xEE);  // an earlier value, never handed on
  DamageReport damage;
  LobFetchContext context{files, shared, nullptr, &damage};
  context.readPage = [&pages](int32_t g, PageBuffer& buffer) {
    if (g < 0 || size_t(g) >= pages.size()) return false;
    buffer = pages[size_t(g)];
    return true;
  };
  const LobFetchResult result = FetchLobValue(pointer, type, context);
  // Each record is walked once per fetch, and no record gives more than a
  // page's bytes.
  if (shared.LobBuffer.size() > pages.size() * size_t(kPageSize)) __builtin_trap();
  if (result.kind == LobPointerKind::kNone && !shared.LobBuffer.empty()) __builtin_trap();
  uint64_t sum = 0;
  for (uint8_t b : shared.LobBuffer) sum += b;
  return sum == 1 ? 1 : 0;
}
