#include "storage/mount.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "common/number_forms.h"
#include "storage/page.h"
#include "storage/file_check.h"
#include "storage/file_header.h"
#include "storage/page_checks.h"
#include "storage/pfs.h"
#include "storage/torn_bits.h"

namespace kelvaro {

namespace {

constexpr int kMessageOpenError = 23;
constexpr int kMessagePfsError = 24;
constexpr const char* kNoPrimaryFileText = "no primary data file chosen";
constexpr uint8_t kPfsPageType = 11;
// Pages per sequential read of the directory pass (512 KB).
constexpr int64_t kBlockPages = 64;

// The resources one directory pass shares across files.
struct DirectoryPass {
  bool readPfsAllocation;
  bool checksums;  // the version has page checksums (2005 and later)
  const MessageTables& messages;
  Host& host;
  ProgressThrottle throttle;
  int64_t stepBase = 0;   // pages of the set before the file being read
  int64_t filePages = 0;  // pages of that file
  std::unique_ptr<uint8_t[]> block;  // one block
  PageBuffer pfsPage;
};

void Fail(FileSet& files) {
  files.CloseFiles();
  files.PageBases.clear();
  files.TotalPages = 0;
}

// The directory step for one page read in full.
void DirectoryStep(const uint8_t* page, int32_t globalPage, FileSet& files, DirectoryPass& pass) {
  PageDirectoryEntry& entry = files.directory[size_t(globalPage)];
  ReadDirectoryEntry(page, entry);
  // Checked on the page as stored, before any torn bits are restored.
  entry.check = CheckPage(page, pass.checksums);
  if (pass.readPfsAllocation && entry.pageType == kPfsPageType && IsPfsPageNumber(entry.pageid)) {
    std::copy(page, page + kPageSize, pass.pfsPage.begin());
    RestoreTornBits(pass.pfsPage);
    if (!ParsePfsPage(pass.pfsPage, globalPage, files.directory)) {
      ++files.pfsFailures;
      pass.host.ShowMessage(MessageText(pass.messages, kMessagePfsError));
    }
  }
}

// Reads pages 0 .. pageCount-1 of `file` in sequential blocks and runs the
// directory step for each page read in full, in page order. A block is small
// enough to stay in the processor's cache between the read that fills it and
// the checks that read it again; the system reads ahead of a sequential file
// on its own, so a cold file streams from the disk while the pages of the
// last block are checked. (A thread of our own reading the next block ahead,
// or larger blocks, made the warm mount slower: the checks then read what
// another core, or the read itself, had pushed out of this core's cache.)
void FillDirectory(const DataFile& file, int32_t pageCount, int32_t base, FileSet& files, DirectoryPass& pass) {
  for (int64_t first = 0; first < pageCount; first += kBlockPages) {
    const int64_t pages = std::min<int64_t>(kBlockPages, pageCount - first);
    const size_t want = size_t(pages * kPageSize);
    uint8_t* block = pass.block.get();
    const size_t got = file.ReadAt(first * kPageSize, block, want);
    for (int64_t i = 0; i < pages; ++i) {
      uint8_t* page = block + i * kPageSize;
      size_t end = size_t((i + 1) * kPageSize);
      // A block cut short by a read error gets its remaining pages one by one.
      bool full = end <= got || (got < want && file.ReadAt((first + i) * kPageSize, page, kPageSize) == kPageSize);
      if (full) {
        DirectoryStep(page, int32_t(base + first + i), files, pass);
      } else {
        ++files.unreadPages;
        files.unreadPageList.push_back(int32_t(base + first + i));
      }
    }
    if (pass.throttle.Due()) {
      pass.host.SetProgress(ProgressPercent(first + pages, pageCount));
      pass.host.StepPages(pass.stepBase + first + pages);
      pass.host.PumpMessages();
    }
  }
  pass.host.SetProgress(100);
  pass.host.StepPages(pass.stepBase + pass.filePages);
}

// One contiguous part of a file's directory pass, read and checked on a
// thread of its own: what only the page itself decides (the entry's header
// fields and check) is written straight into the directory, whose entries
// the parts share none of; what depends on the order of pages (the unread
// list, the PFS marks, which may reach into another part) is kept for the
// calling thread to apply in page order afterwards.
struct DirectoryPart {
  int64_t from = 0;  // file pages [from, to)
  int64_t to = 0;
  std::vector<int32_t> unread;                       // global pages not read in full
  std::vector<std::pair<int32_t, PageBuffer>> pfs;  // PFS pages, torn bits restored
  std::exception_ptr fault;
};

void FillDirectoryPart(const DataFile& file, int32_t base, bool checksums, bool readPfsAllocation, FileSet& files,
                       DirectoryPart& part, DirectoryPass* progress) {
  try {
    auto block = std::make_unique<uint8_t[]>(size_t(kBlockPages * kPageSize));
    for (int64_t first = part.from; first < part.to; first += kBlockPages) {
      const int64_t pages = std::min<int64_t>(kBlockPages, part.to - first);
      const size_t want = size_t(pages * kPageSize);
      const size_t got = file.ReadAt(first * kPageSize, block.get(), want);
      for (int64_t i = 0; i < pages; ++i) {
        uint8_t* page = block.get() + i * kPageSize;
        size_t end = size_t((i + 1) * kPageSize);
        bool full = end <= got || (got < want && file.ReadAt((first + i) * kPageSize, page, kPageSize) == kPageSize);
        const int32_t globalPage = int32_t(base + first + i);
        if (!full) {
          part.unread.push_back(globalPage);
          continue;
        }
        PageDirectoryEntry& entry = files.directory[size_t(globalPage)];
        ReadDirectoryEntry(page, entry);
        entry.check = CheckPage(page, checksums);
        if (readPfsAllocation && entry.pageType == kPfsPageType && IsPfsPageNumber(entry.pageid)) {
          part.pfs.emplace_back(globalPage, PageBuffer{});
          std::copy(page, page + kPageSize, part.pfs.back().second.begin());
          RestoreTornBits(part.pfs.back().second);
        }
      }
      if (progress != nullptr && progress->throttle.Due()) {
        // The first part reports for all: the parts move at the same pace.
        progress->host.SetProgress(ProgressPercent(first + pages, part.to));
        progress->host.StepPages(progress->stepBase + (first + pages) * progress->filePages / part.to);
        progress->host.PumpMessages();
      }
    }
  } catch (...) {
    part.fault = std::current_exception();
  }
}

// FillDirectory on `jobs` threads, the calling thread reading the first part.
void FillDirectoryInParts(const DataFile& file, int32_t pageCount, int32_t base, FileSet& files, DirectoryPass& pass,
                          int jobs) {
  std::vector<DirectoryPart> parts(static_cast<size_t>(jobs));
  const int64_t blocks = (int64_t(pageCount) + kBlockPages - 1) / kBlockPages;
  for (int k = 0; k < jobs; ++k) {
    parts[size_t(k)].from = std::min<int64_t>(pageCount, blocks * k / jobs * kBlockPages);
    parts[size_t(k)].to = std::min<int64_t>(pageCount, blocks * (k + 1) / jobs * kBlockPages);
  }
  std::vector<std::thread> threads;
  threads.reserve(size_t(jobs - 1));
  for (int k = 1; k < jobs; ++k) {
    threads.emplace_back(FillDirectoryPart, std::cref(file), base, pass.checksums, pass.readPfsAllocation,
                         std::ref(files), std::ref(parts[size_t(k)]), nullptr);
  }
  FillDirectoryPart(file, base, pass.checksums, pass.readPfsAllocation, files, parts[0], &pass);
  for (std::thread& thread : threads) thread.join();
  for (DirectoryPart& part : parts) {
    if (part.fault) std::rethrow_exception(part.fault);
  }
  // In page order, as one thread would have met them.
  for (DirectoryPart& part : parts) {
    files.unreadPages += int64_t(part.unread.size());
    files.unreadPageList.insert(files.unreadPageList.end(), part.unread.begin(), part.unread.end());
    for (const auto& [globalPage, pfsPage] : part.pfs) {
      if (!ParsePfsPage(pfsPage, globalPage, files.directory)) {
        ++files.pfsFailures;
        pass.host.ShowMessage(MessageText(pass.messages, kMessagePfsError));
      }
    }
  }
  pass.host.SetProgress(100);
  pass.host.StepPages(pass.stepBase + pass.filePages);
}

// Files shorter than this many blocks per thread are read on one thread.
constexpr int64_t kLeastBlocksPerPart = 16;

}  // namespace

bool MountFileSet(const MountRequest& request, FileSet& files, SqlVersion& versionChoice, SharedValues& shared,
                  const MessageTables& messages, Host& host) {
  Fail(files);
  files.unreadPages = 0;
  files.unreadPageList.clear();
  files.declaredPages.clear();
  files.pfsFailures = 0;
  files.versionWord = 0;

  std::string primaryPath(TrimControl(request.primaryPath));
  if (primaryPath.empty()) {
    host.ShowMessage(kNoPrimaryFileText);
    return false;
  }
  if (!files.PrimaryFile.Open(primaryPath)) {
    host.ShowMessage(MessageText(messages, kMessageOpenError));
    return false;
  }
  const PrimaryFileCheck check = CheckPrimaryFile(files.PrimaryFile);
  if (check != PrimaryFileCheck::kDataFile) {
    if (check == PrimaryFileCheck::kEmpty || request.forcedVersion == SqlVersion::kUnknown) {
      Fail(files);
      host.ShowMessage(PrimaryFileProblemText(check));
      return false;
    }
    host.ShowMessage(PrimaryFileProblemText(check) + "; reading it as " + SqlVersionText(request.forcedVersion) +
                     " as asked");
  }
  const VersionWordReading reading = DetectVersion(files.PrimaryFile, versionChoice);
  files.versionWord = reading.word;
  files.versionWordKind = reading.kind;
  if (request.forcedVersion != SqlVersion::kUnknown) {
    versionChoice = request.forcedVersion;
  } else if (reading.kind == VersionWordKind::kUnknown) {
    // No release writes this word: reading it as some version would be a guess.
    Fail(files);
    host.ShowMessage(VersionWordNote(reading, versionChoice));
    return false;
  } else if (reading.kind != VersionWordKind::kKnown) {
    host.ShowMessage(VersionWordNote(reading, versionChoice));
  }
  shared.SqlVersion = versionChoice;

  files.SecondaryFiles.reserve(request.secondaryPaths.size());
  for (const std::string& path : request.secondaryPaths) {
    DataFile file;
    if (!file.Open(path)) {
      Fail(files);
      host.ShowMessage(MessageText(messages, kMessageOpenError) + path);
      return false;
    }
    files.SecondaryFiles.push_back(std::move(file));
  }

  // Page counts and bases; a set beyond the 32-bit page space is refused.
  std::vector<int32_t> counts;
  int64_t total = 0;
  for (int f = 0; f < files.FileCount(); ++f) {
    const DataFile& file = *files.File(f);
    int64_t count = PageCountForSize(file.SizeBytes());
    if (total + count > std::numeric_limits<int32_t>::max()) {
      std::string path = f == 0 ? std::string() : file.path();
      Fail(files);
      host.ShowMessage(MessageText(messages, kMessageOpenError) + path);
      return false;
    }
    if (f > 0) files.PageBases.push_back(int32_t(total));
    counts.push_back(int32_t(count));
    total += count;
  }
  files.TotalPages = int32_t(total);

  // The size each file's header page declares: a file cut short holds fewer.
  files.declaredPages.assign(size_t(files.FileCount()), -1);
  for (int f = 0; f < files.FileCount(); ++f) {
    PageBuffer header{};
    if (files.File(f)->ReadAt(0, header.data(), header.size()) != header.size()) continue;
    RestoreTornBits(header);
    files.declaredPages[size_t(f)] = DeclaredPageCount(header).value_or(-1);
  }

  // Exactly one entry per page, empty until its page is read in full: an
  // entry left from the set mounted before would claim a page this set
  // cannot give (a damaged file read with an early file's structure).
  files.directory.assign(size_t(total), PageDirectoryEntry{});

  const bool checksums = HasPageChecksums(shared.SqlVersion);
  // From 2012 on the PFS allocation tells the catalog's pages and a table's:
  // the marks are read whatever the free-page option says.
  const bool readPfs = request.readPfsAllocation || PagesByAllocation(shared.SqlVersion);
  DirectoryPass pass{readPfs, checksums, messages, host, ProgressThrottle(), 0, 0,
                     std::make_unique<uint8_t[]>(size_t(kBlockPages * kPageSize)), PageBuffer{}};
  host.BeginStep("mount", total);
  for (int f = 0; f < files.FileCount(); ++f) {
    const DataFile& file = *files.File(f);
    int32_t base = f == 0 ? 0 : files.PageBases[size_t(f - 1)];
    host.SetProgress(0);
    pass.stepBase = base;
    pass.filePages = counts[size_t(f)];
    file.AdviseSequential();
    const int64_t blocks = (int64_t(counts[size_t(f)]) + kBlockPages - 1) / kBlockPages;
    const int jobs = int(std::clamp<int64_t>(std::min<int64_t>(request.jobs, blocks / kLeastBlocksPerPart), 1, 64));
    if (jobs > 1) {
      FillDirectoryInParts(file, counts[size_t(f)], base, files, pass, jobs);
    } else {
      FillDirectory(file, counts[size_t(f)], base, files, pass);
    }
  }
  return true;
}

}  // namespace kelvaro
