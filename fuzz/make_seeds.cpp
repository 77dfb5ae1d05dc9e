// make_seeds: the seed corpora of the fuzz targets, cut from real data files.
//
//   make_seeds OUTDIR PAGES-PER-FILE FILE-PAGES DATAFILE...
//
// Writes, for each data file given:
//  - OUTDIR/page_parser/<file>-<page>: up to PAGES-PER-FILE data pages that
//    hold slots (page type 1), spread over the file, each followed by the
//    selector byte of the descriptor set it is read with
//    (descriptor_sets.h): the system table's own schema, else one of the
//    user-table sets in turn;
//  - OUTDIR/damaged_file/<file>: the file's first FILE-PAGES pages (a cut
//    copy, as the damaged-file target takes it), unless the file is shorter
//    than ten pages.
// The data files are only read. Seeds never go into the source tree.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "descriptor_sets.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: make_seeds OUTDIR PAGES-PER-FILE FILE-PAGES DATAFILE...\n";
    return 2;
  }
  const fs::path out = argv[1];
  const size_t perFile = std::stoul(argv[2]);
  const size_t filePages = std::stoul(argv[3]);
  fs::create_directories(out / "page_parser");
  fs::create_directories(out / "damaged_file");
  const std::vector<fuzz::DescriptorSet> sets = fuzz::AllDescriptorSets();
  const size_t firstUser = fuzz::FirstUserSet(sets);
  size_t pageSeeds = 0;
  size_t fileSeeds = 0;
  for (int k = 4; k < argc; ++k) {
    const fs::path file = argv[k];
    const std::string stem = file.parent_path().filename().string() + "-" + file.filename().string();
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    if (error) continue;
    const size_t pages = size_t(size / kPageSize);
    // The version word of the boot page.
    const std::vector<uint8_t> head = ReadHead(file, 10 * size_t(kPageSize));
    const uint16_t versionWord = U16(head, 9 * size_t(kPageSize) + 100);
    if (pages >= 10) {
      const std::vector<uint8_t> cut = ReadHead(file, filePages * size_t(kPageSize));
      if (Write(out / "damaged_file" / stem, cut.data(), cut.size())) ++fileSeeds;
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
  std::printf("seeds: %zu pages, %zu files\n", pageSeeds, fileSeeds);
  return 0;
}
