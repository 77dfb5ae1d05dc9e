// make_seeds: the seed corpora of the fuzz targets, cut from real data files.
//
//   make_seeds OUTDIR PAGES-PER-FILE FILE-PAGES [FILE...]
//
// For each transaction log given (a name ending in .ldf, in any case) it
// writes OUTDIR/log_scan/<file>-small: the log made small, from offset 8192
// on (as the log scan target takes it): its first eight VLFs in file order,
// each cut to its header page and one page of blocks (the blocks that end
// inside that page; the rest zeros), with start and size rewritten so that
// the chain holds; and OUTDIR/log_scan/<file>-<vlf>-<field>: copies with one
// field of one VLF header bent (mark, parity, sequence, use count, size,
// start), one bit each, so that the fuzzer starts from broken chains too.
//
// Writes, for each data file given:
//  - OUTDIR/page_parser/<file>-<page>: up to PAGES-PER-FILE data pages that
//    hold slots (page type 1), spread over the file, each followed by the
//    selector byte of the descriptor set it is read with
//    (descriptor_sets.h): the system table's own schema, else one of the
//    user-table sets in turn;
//  - OUTDIR/damaged_file/<file>: a selector byte of 0 (the boot page's
//    version) and the file compacted to at most FILE-PAGES pages, unless it
//    is shorter than ten pages: pages 0 (file header), 1 (PFS) and 9 (boot
//    page) in their places; the other places filled with the data pages of
//    the system tables the catalog scan reads, in turns, then up to
//    four data pages of the user table with the fewest pages and up to two
//    pages of large values (CompactFile). The scan finds pages by the ids in
//    their headers, not by their places, so the catalog of a compacted file
//    reads as the file's own (as much of it as fits);
//  - OUTDIR/lob_fetch/<file>-<n>: large-value pointers of the file's rows
//    with the pages their fetch reads (lob_seeds.h);
//  - OUTDIR/dropped_table/<file>: the selector (the file's version forced,
//    the routes in turn), an empty name and k = 0, then the file compacted
//    to 16 pages;
// and, with or without data files, OUTDIR/export_statements/export-<n>:
// hostile names and values for the export statements (export_seeds.h).
// The data files are only read. Seeds never go into the source tree.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "descriptor_sets.h"
#include "export_seeds.h"
#include "lob_seeds.h"
#include "storage/page.h"

namespace {

using namespace kelvaro;
namespace fs = std::filesystem;

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? uint16_t(b[at] | (b[at + 1] << 8)) : 0;
}
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return int32_t(uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
                 (uint32_t(b[at + 3]) << 24));
}

// Reads at most `limit` bytes of `path`.
std::vector<uint8_t> ReadHead(const fs::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(limit));
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

bool Write(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

bool IsLog(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ldf";
}

uint64_t U64(const std::vector<uint8_t>& b, size_t at) {
  return at + 8 <= b.size() ? uint64_t(uint32_t(I32(b, at))) | (uint64_t(uint32_t(I32(b, at + 4))) << 32) : 0;
}

void PutU64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The small copy of a log (from offset 8192 on) and the offsets of its
// headers in it; empty when the file holds no chain from 8192.
std::vector<uint8_t> SmallLog(const std::vector<uint8_t>& log, std::vector<size_t>& headers) {
  constexpr size_t kPage = 8192;
  constexpr size_t kKept = 2 * kPage;  // the header page and one page of blocks
  std::vector<uint8_t> small;
  size_t at = kPage;
  while (headers.size() < 8 && at + kKept <= log.size() && log[at] == 0xAB) {
    const uint64_t size = U64(log, at + 16);
    if (size < kKept) break;
    const size_t base = small.size();
    headers.push_back(base);
    small.insert(small.end(), log.begin() + std::ptrdiff_t(at), log.begin() + std::ptrdiff_t(at + kKept));
    // The blocks that end inside the kept page stay; what follows is zeroed.
    size_t q = kPage;
    while (q + 8 <= kKept) {
      const uint16_t length = U16(small, base + q + 6);
      const uint8_t flag = small[base + q];
      const bool block = (flag == 0x50 || flag == 0x58 || flag == 0x90 || flag == 0x98) && length != 0 &&
                         length % 512 == 0 && q + length <= kKept;
      if (!block) break;
      q += length;
    }
    std::fill(small.begin() + std::ptrdiff_t(base + q), small.begin() + std::ptrdiff_t(base + kKept), 0);
    PutU64(small, base + 16, kKept);
    PutU64(small, base + 24, kPage + base);
    if (size == 0 || at + size <= at) break;
    at += size_t(size);
  }
  return small;
}

// Writes the small log and its bent copies; the count written.
size_t WriteLogSeeds(const fs::path& dir, const std::string& stem, const std::vector<uint8_t>& log) {
  std::vector<size_t> headers;
  const std::vector<uint8_t> small = SmallLog(log, headers);
  if (small.empty()) return 0;
  size_t written = Write(dir / (stem + "-small"), small.data(), small.size()) ? 1 : 0;
  // Field offset in the header and the bit flipped.
  struct Bend {
    const char* name;
    size_t byte;
    uint8_t bit;
  };
  const Bend bends[] = {{"mark", 0, 0x01},  {"parity", 1, 0x80},  {"sequence", 4, 0x01}, {"sequence-high", 6, 0x10},
                        {"uses", 12, 0x01}, {"size", 17, 0x40}, {"size-high", 20, 0x01},   {"start", 25, 0x40}};
  for (size_t v = 0; v < headers.size(); ++v) {
    for (const Bend& bend : bends) {
      std::vector<uint8_t> bent = small;
      bent[headers[v] + bend.byte] ^= bend.bit;
      const std::string name = stem + "-" + std::to_string(v) + "-" + bend.name;
      if (Write(dir / name, bent.data(), bent.size())) ++written;
    }
  }
  return written;
}

// The (object part, index part) keys of the system tables the catalog scan
// reads under the version word, in its order.
std::vector<std::pair<int32_t, int16_t>> CatalogKeys(uint16_t versionWord) {
  if (versionWord < 600) return {{3, 0}, {1, 0}, {2, 0}};
  if (versionWord < 655) return {{41, 1}, {13, 0}, {5, 0}, {4, 0}, {34, 1}, {7, 0}};
  return {{41, 1}, {3, 0}, {5, 0}, {34, 1}, {7, 0}};
}

struct PageKey {
  uint8_t type = 0;
  int32_t objectPart = 0;
  int16_t indexPart = 0;
};

PageKey KeyOf(const std::vector<uint8_t>& file, size_t page) {
  const size_t at = page * kPageSize;
  return PageKey{file[at + 1], I32(file, at + 24), int16_t(U16(file, at + 6))};
}

// The compacted file of the damaged-file seeds (see the head of this file).
std::vector<uint8_t> CompactFile(const std::vector<uint8_t>& file, size_t maxPages) {
  const size_t pages = file.size() / kPageSize;
  const uint16_t versionWord = U16(file, 9 * size_t(kPageSize) + 100);
  const auto keys = CatalogKeys(versionWord);
  auto isCatalog = [&](const PageKey& k) {
    for (const auto& [object, index] : keys) {
      if (k.objectPart == object && (versionWord < 600 || k.indexPart == index)) return true;
    }
    return false;
  };
  // The pages of each system table, taken in turns (the first page of
  // each table, then the second, ...), so that every table keeps some of
  // its rows when not all of them fit.
  std::vector<std::vector<size_t>> perTable;
  for (const auto& [object, index] : keys) {
    perTable.emplace_back();
    for (size_t p = 10; p < pages; ++p) {
      const PageKey k = KeyOf(file, p);
      if (k.type == 1 && k.objectPart == object && (versionWord < 600 || k.indexPart == index)) {
        perTable.back().push_back(p);
      }
    }
  }
  std::vector<size_t> chosen;
  for (size_t turn = 0;; ++turn) {
    bool any = false;
    for (const std::vector<size_t>& table : perTable) {
      if (turn < table.size()) {
        chosen.push_back(table[turn]);
        any = true;
      }
    }
    if (!any) break;
  }
  // The user table with the fewest data pages (ties: the first found), and
  // the first pages of large values.
  std::vector<std::pair<int64_t, std::vector<size_t>>> users;
  std::vector<size_t> large;
  for (size_t p = 10; p < pages; ++p) {
    const PageKey k = KeyOf(file, p);
    if ((k.type == 3 || k.type == 4) && large.size() < 2) large.push_back(p);
    // A user table: a large object id, or an allocation unit of the
    // databases made by 2005 and later (index part 256 and up).
    if (k.type != 1 || isCatalog(k) || (k.objectPart < 100 && k.indexPart < 256)) continue;
    const int64_t key = (int64_t(k.objectPart) << 16) | uint16_t(k.indexPart);
    auto found = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u.first == key; });
    if (found == users.end()) users.push_back({key, {p}});
    else found->second.push_back(p);
  }
  std::vector<size_t> extra;
  if (!users.empty()) {
    auto fewest = std::min_element(users.begin(), users.end(),
                                   [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    for (size_t i = 0; i < fewest->second.size() && i < 4; ++i) extra.push_back(fewest->second[i]);
  }
  extra.insert(extra.end(), large.begin(), large.end());
  // Room for the extra pages first, then as many catalog pages as fit.
  const size_t places = maxPages > 3 ? maxPages - 3 : 0;
  const size_t catalogRoom = places > extra.size() ? places - extra.size() : 0;
  if (chosen.size() > catalogRoom) chosen.resize(catalogRoom);
  chosen.insert(chosen.end(), extra.begin(), extra.end());
  if (chosen.size() > places) chosen.resize(places);

  std::vector<uint8_t> out;
  size_t next = 0;
  for (size_t place = 0; place < maxPages && place < pages; ++place) {
    size_t from = place;
    if (place != 0 && place != 1 && place != 9) {
      if (next >= chosen.size()) {
        if (place > 9) break;
        from = place;  // too few pages to fill the places before the boot page
      } else {
        from = chosen[next++];
      }
    }
    out.insert(out.end(), file.begin() + std::ptrdiff_t(from * kPageSize),
               file.begin() + std::ptrdiff_t((from + 1) * kPageSize));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_seeds OUTDIR PAGES-PER-FILE FILE-PAGES [DATAFILE...]\n";
    return 2;
  }
  const fs::path out = argv[1];
  const size_t perFile = std::stoul(argv[2]);
  const size_t filePages = std::stoul(argv[3]);
  fs::create_directories(out / "page_parser");
  fs::create_directories(out / "damaged_file");
  fs::create_directories(out / "log_scan");
  size_t logSeeds = 0;
  fs::create_directories(out / "lob_fetch");
  fs::create_directories(out / "export_statements");
  fs::create_directories(out / "dropped_table");
  const size_t exportSeeds = fuzz::WriteExportSeeds(out / "export_statements");
  const std::vector<fuzz::DescriptorSet> sets = fuzz::AllDescriptorSets();
  const size_t firstUser = fuzz::FirstUserSet(sets);
  size_t pageSeeds = 0;
  size_t fileSeeds = 0;
  size_t lobSeeds = 0;
  size_t droppedSeeds = 0;
  for (int k = 4; k < argc; ++k) {
    const fs::path file = argv[k];
    const std::string stem = file.parent_path().filename().string() + "-" + file.filename().string();
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    if (error) continue;
    if (IsLog(file)) {
      logSeeds += WriteLogSeeds(out / "log_scan", stem, ReadHead(file, size_t(size)));
      continue;
    }
    const size_t pages = size_t(size / kPageSize);
    // The version word of the boot page.
    const std::vector<uint8_t> head = ReadHead(file, 10 * size_t(kPageSize));
    const uint16_t versionWord = U16(head, 9 * size_t(kPageSize) + 100);
    if (pages >= 10) {
      std::vector<uint8_t> seed{0};  // the selector: the boot page's version
      const std::vector<uint8_t> compact = CompactFile(ReadHead(file, size_t(size)), filePages);
      seed.insert(seed.end(), compact.begin(), compact.end());
      if (Write(out / "damaged_file" / stem, seed.data(), seed.size())) ++fileSeeds;
      lobSeeds += fuzz::WriteLobSeeds(file, out / "lob_fetch", stem);
      // The dropped-table seed: the version of the file forced, a route in
      // turn, no name (the name of catalog object 0), the file in 16 pages.
      const uint8_t version = versionWord < 600 ? 0 : versionWord < 655 ? 1 : versionWord < 700 ? 2 : 3;
      std::vector<uint8_t> dropped{uint8_t(version | ((droppedSeeds % 3) << 2)), 0, 0};
      const std::vector<uint8_t> small = CompactFile(ReadHead(file, size_t(size)), 16);
      dropped.insert(dropped.end(), small.begin(), small.end());
      if (Write(out / "dropped_table" / stem, dropped.data(), dropped.size())) ++droppedSeeds;
    }
    // Every data page with slots, then an even spread of them.
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> page(kPageSize);
    std::vector<size_t> dataPages;
    for (size_t p = 0; p < pages; ++p) {
      in.seekg(std::streamoff(p * kPageSize));
      in.read(reinterpret_cast<char*>(page.data()), kPageSize);
      if (!in) break;
      if (page[1] == 1 && U16(page, 22) > 0) dataPages.push_back(p);
    }
    const size_t step = dataPages.size() > perFile ? dataPages.size() / perFile : 1;
    size_t userTurn = 0;
    for (size_t i = 0; i < dataPages.size(); i += step) {
      const size_t p = dataPages[i];
      in.clear();
      in.seekg(std::streamoff(p * kPageSize));
      in.read(reinterpret_cast<char*>(page.data()), kPageSize);
      if (!in) break;
      const size_t fallback = firstUser + (userTurn++ % (sets.size() - firstUser));
      const size_t set = fuzz::SetForPage(sets, versionWord, I32(page, 24), fallback);
      std::vector<uint8_t> seed = page;
      seed.push_back(uint8_t(set));
      if (Write(out / "page_parser" / (stem + "-" + std::to_string(p)), seed.data(), seed.size())) ++pageSeeds;
    }
  }
  std::printf("seeds: %zu pages, %zu files, %zu logs, %zu large values, %zu export tables\n", pageSeeds, fileSeeds,
              logSeeds, lobSeeds, exportSeeds);
  return 0;
}
