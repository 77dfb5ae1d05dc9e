/*
 * Decodes three 2000 catalog byte layouts: index key entries, reference column ids and the chunks
 * of an object's comment text. The first two check the count against a cap and the buffer size,
 * and return nullopt on any bad input. The third sorts chunks by colid, rejects gaps, and decodes
 * the text as 8-bit or UTF-16.
 */
#include "schema/catalog_2000_layouts.h"

#include <algorithm>

namespace kelvaro {
namespace {

constexpr size_t kKeyEntrySize = 32;
// 1088 / 32 gives at most 34 entries.
constexpr int64_t kMostKeyEntries = 1088 / kKeyEntrySize;
constexpr int64_t kMostReferenceColumns = 16;
constexpr int64_t kCommentEncrypted = 0x1;
constexpr int64_t kCommentEightBit = 0x2;

// Reads a little-endian signed 16-bit word and sign-extends it: bytes FF FF give -1, and 10 00
// gives 16.
int32_t Word(const std::vector<uint8_t>& bytes, size_t at) { return int32_t(int16_t(bytes[at] | bytes[at + 1] << 8)); }

}  // namespace

std::optional<std::vector<IndexKeyEntry2000>> IndexKeyEntries2000(const std::vector<uint8_t>& keys, int64_t count) {
  if (count < 1 || count > kMostKeyEntries || keys.size() < size_t(count) * kKeyEntrySize) return std::nullopt;
  std::vector<IndexKeyEntry2000> entries;
  for (size_t i = 0; i < size_t(count); ++i) {
    const size_t at = i * kKeyEntrySize;
    // Each 32-byte entry contributes the word at offset 16 and whether byte 30 is non-zero.
    entries.push_back({Word(keys, at + 16), keys[at + 30] != 0});
  }
  return entries;
}

std::optional<std::vector<int32_t>> ReferenceColumns2000(const std::vector<uint8_t>& keys, int64_t count) {
  if (count < 1 || count > kMostReferenceColumns || keys.size() < size_t(count) * 2) return std::nullopt;
  std::vector<int32_t> columns;
  for (size_t i = 0; i < size_t(count); ++i) {
    const int32_t id = Word(keys, 2 * i);
    // One non-positive id rejects the whole list, not just that column.
    if (id <= 0) return std::nullopt;
    columns.push_back(id);
  }
  return columns;
}

CommentText2000 JoinCommentText2000(std::vector<CommentChunk2000> chunks, const TextConverter& converter) {
  CommentText2000 result;
  if (chunks.empty()) return result;
  std::sort(chunks.begin(), chunks.end(),
            [](const CommentChunk2000& a, const CommentChunk2000& b) { return a.colid < b.colid; });
  for (size_t i = 0; i < chunks.size(); ++i) {
    // Colids must be exactly 1..n after sorting: {2,1,3} passes, while {1,3} returns the default
    // result with no text.
    if (chunks[i].colid != int64_t(i) + 1) return result;
  }
  // One encrypted chunk marks the whole text as encrypted, and no text is decoded.
  if (std::any_of(chunks.begin(), chunks.end(), [](const CommentChunk2000& c) { return c.status & kCommentEncrypted; })) {
    result.state = DefinitionState::kEncrypted;
    return result;
  }
  const bool eightBit = (chunks.front().status & kCommentEightBit) != 0;
  const bool same = std::all_of(chunks.begin(), chunks.end(), [&](const CommentChunk2000& c) {
    return ((c.status & kCommentEightBit) != 0) == eightBit;
  });
  auto decode = [&](const std::vector<uint8_t>& bytes, bool eight, std::string& out) {
    if (eight) {
      converter.DataToSystem(bytes.data(), bytes.size(), out);
    } else {
      converter.Utf16ToSystem(bytes.data(), bytes.size(), out);
    }
  };
  if (same) {
    // Joined before decoding: a chunk may end inside a character.
    std::vector<uint8_t> all;
    for (const CommentChunk2000& c : chunks) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    decode(all, eightBit, result.text);
  } else {
    // With mixed flags, each chunk is decoded by its own flag.
    for (const CommentChunk2000& c : chunks) {
      std::string part;
      decode(c.bytes, (c.status & kCommentEightBit) != 0, part);
      result.text += part;
    }
  }
  result.state = DefinitionState::kText;
  return result;
}

}  // namespace kelvaro
