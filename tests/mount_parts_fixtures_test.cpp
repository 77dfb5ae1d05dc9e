// The mount's directory pass on several threads: a file of many pages read
// in parts gives the directory, the unread pages, the PFS marks and the PFS
// messages of the pass on one thread, field for field.
//
// The file is a real one repeated many times, so copies of its PFS page
// (page 1) lie in every part and mark pages in the parts after theirs; one
// copy's PFS record is broken (a message), and some pages fail their
// checksums.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/host.h"
#include "storage/mount.h"
#include "support/core_records.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

namespace kelvaro {
namespace {

constexpr size_t kPage = 8192;

class MountPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kelvaro-mount-parts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  struct Mounted {
    bool ok = false;
    FileSet files;
    std::vector<std::string> messages;
  };
  void Mount(const std::string& path, int jobs, Mounted& out) {
    testing::CoreRecords r;
    MountRequest request{path, {}, true, SqlVersion::kUnknown};
    request.jobs = jobs;
    out.ok = MountFileSet(request, out.files, r.versionChoice, r.shared, r.messages, r.host);
    out.messages = r.host.messages;
    // The directory stays; the lock goes, for the next mount of the file.
    out.files.CloseFiles();
  }

  std::filesystem::path dir_;
};

TEST_F(MountPartsTest, PartsGiveTheOneThreadDirectory) {
  KELVARO_REQUIRE_FIXTURE(source, "northwind-2008-a/northwnd.mdf");
  const std::vector<char> original = testing::ReadAll(source);
  ASSERT_EQ(original.size() % kPage, 0u);
  // About 5,000 pages: parts of at least 1,024 pages each for 2 to 4 threads.
  std::vector<char> bytes;
  while (bytes.size() < 5000 * kPage) bytes.insert(bytes.end(), original.begin(), original.end());
  const size_t pages = bytes.size() / kPage;
  // Checksums broken on a few pages spread over the file.
  for (size_t page = 37; page < pages; page += 613) bytes[page * kPage + 4000] ^= 0x5A;
  // The PFS record of the copy of page 1 in the ninth copy: its slot 0 entry
  // points before the first record, so that copy is refused with a message.
  const size_t brokenPfs = 8 * (original.size() / kPage) + 1;
  testing::PutU16(bytes, brokenPfs * kPage + kPage - 2, 10);
  const std::string path = (dir_ / "big.mdf").string();
  testing::WriteAll(path, bytes);

  Mounted one;
  Mount(path, 1, one);
  ASSERT_TRUE(one.ok);
  ASSERT_EQ(one.files.TotalPages, int32_t(pages));
  EXPECT_GE(one.files.pfsFailures, 1);
  int64_t allocated = 0;
  for (const PageDirectoryEntry& e : one.files.directory) allocated += e.allocated;
  EXPECT_GT(allocated, 0);

  for (int jobs : {2, 3, 4, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Mounted parts;
    Mount(path, jobs, parts);
    ASSERT_TRUE(parts.ok);
    EXPECT_EQ(parts.files.TotalPages, one.files.TotalPages);
    EXPECT_EQ(parts.files.unreadPages, one.files.unreadPages);
    EXPECT_EQ(parts.files.unreadPageList, one.files.unreadPageList);
    EXPECT_EQ(parts.files.pfsFailures, one.files.pfsFailures);
    EXPECT_EQ(parts.messages, one.messages);
    ASSERT_EQ(parts.files.directory.size(), one.files.directory.size());
    size_t differing = 0;
    for (size_t i = 0; i < one.files.directory.size(); ++i) {
      const PageDirectoryEntry& a = one.files.directory[i];
      const PageDirectoryEntry& b = parts.files.directory[i];
      const bool same = a.headerVersion == b.headerVersion && a.pageType == b.pageType && a.check == b.check &&
                        a.objectId == b.objectId && a.pageid == b.pageid && a.fileId == b.fileId &&
                        a.slotcn == b.slotcn && a.indexId == b.indexId && a.allocated == b.allocated &&
                        a.typeFlags == b.typeFlags;
      if (!same && differing++ < 5) ADD_FAILURE() << "directory entry " << i << " differs";
    }
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
}  // namespace kelvaro
