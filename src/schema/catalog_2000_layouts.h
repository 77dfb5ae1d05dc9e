#pragma once
// The fields of SQL Server 2000's system tables that the schema reader
// decodes from their bytes: the key entries of sysindexes.keys, the column
// lists of sysreferences, the chunks of a text in syscomments, and the
// status bits of sysobjects, syscolumns and sysindexes. Every decoder takes
// untrusted bytes and refuses (nullopt, kMissing) what does not fit; none
// reads outside its input. The layouts are in docs/formats/schema-tables.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "schema/schema_model.h"

namespace kelvaro {

// sysobjects.status bit 31: an object shipped with the server.
inline constexpr uint32_t kObjectShipped2000 = 0x80000000u;

// syscolumns: typestat bit 0 NOT NULL; colstat bit 0 identity, bit 2 computed.
inline constexpr int32_t kColumnNotNull2000 = 0x1;
inline constexpr int32_t kColumnIdentity2000 = 0x1;
inline constexpr int32_t kColumnComputed2000 = 0x4;

// sysindexes.status.
inline constexpr int64_t kIndexUnique2000 = 0x2;
inline constexpr int64_t kIndexClustered2000 = 0x10;
inline constexpr int64_t kIndexPrimaryKey2000 = 0x800;
inline constexpr int64_t kIndexUniqueConstraint2000 = 0x1000;
// Statistics (auto-created or not) and hypothetical indexes carry one of
// these; a real index none.
inline constexpr int64_t kIndexNotAnIndex2000 = 0x20 | 0x40 | 0x800000;

// One 32-byte entry of sysindexes.keys.
struct IndexKeyEntry2000 {
  int32_t columnId = 0;     // entry bytes 16-17; 0 for a heap's row id
  bool rowLocator = false;  // entry byte 30 set: the row locator appended, no key column
};

// The first `count` entries of sysindexes.keys; nullopt when `count` is
// not 1..34 or the bytes hold fewer entries.
std::optional<std::vector<IndexKeyEntry2000>> IndexKeyEntries2000(const std::vector<uint8_t>& keys, int64_t count);

// The first `count` column ids of sysreferences.forkeys or refkeys (16
// two-byte numbers); nullopt when `count` is not 1..16, the bytes are too
// few or an id is not positive.
std::optional<std::vector<int32_t>> ReferenceColumns2000(const std::vector<uint8_t>& keys, int64_t count);

// One row of syscomments for a text: its colid (the chunk's place from 1),
// its status and the bytes of ctext.
struct CommentChunk2000 {
  int64_t colid = 0;
  int64_t status = 0;
  std::vector<uint8_t> bytes;
};

struct CommentText2000 {
  DefinitionState state = DefinitionState::kMissing;
  std::string text;
};

// The text the chunks of one (id, number) make: joined in colid order, then
// decoded as 8-bit text of the data code page when status bit 1 is set,
// else as UTF-16LE; kEncrypted when a chunk has status bit 0; kMissing when
// there is no chunk or the colids are not 1, 2, ... without a gap.
CommentText2000 JoinCommentText2000(std::vector<CommentChunk2000> chunks, const TextConverter& converter);

}  // namespace kelvaro
