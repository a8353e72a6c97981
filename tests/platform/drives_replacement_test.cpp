// The drive operations the channel files add: reading a range of a file and replacing a
// file only once its new contents are written whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/drives.h"
#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Counts whatever lies in the directory, so a temporary file left behind shows up as one entry too
// many.
size_t EntriesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(DriveReadRange, PiecesOfAFile) {
  test::Harness h;
  const fs::path a = h.AddDrive('A');
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  WriteFile(a / "data.bin", bytes);
  struct Case {
    uint64_t offset;
    size_t count;
    size_t got;
  };
  // A range is cut at the end of the file: 10 bytes from offset 95 of 100 give 5. Starting at or
  // beyond the end is no error and gives none.
  const Case cases[] = {{0, 10, 10}, {95, 10, 5}, {100, 10, 0}, {500, 10, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    // Starts with old contents, so the empty results show that the vector is replaced and not
    // appended to.
    std::vector<uint8_t> got{9, 9};
    EXPECT_EQ(h.drives->ReadRange("A:DATA.BIN", c.offset, c.count, got), 0);
    ASSERT_EQ(got.size(), c.got) << c.offset;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.offset + i);
  }
  std::vector<uint8_t> got;
  // A missing file gives 2, a missing directory 3 and a drive without a directory 152.
  EXPECT_EQ(h.drives->ReadRange("A:NONE.BIN", 0, 10, got), 2);
  EXPECT_EQ(h.drives->ReadRange("A:\\NODIR\\DATA.BIN", 0, 10, got), 3);
  EXPECT_EQ(h.drives->ReadRange("H:DATA.BIN", 0, 10, got), 152);
}

TEST(DriveReplacement, StagedFileReplacesOnlyOnCommit) {
  test::Harness h;
  const fs::path a = h.AddDrive('A');
  WriteFile(a / "Pair.40", {1, 2, 3});
  Drives::Replacement staged;
  ASSERT_EQ(h.drives->StageReplacement("A:PAIR.40", {7, 7, 7, 7}, staged), 0);
  EXPECT_EQ(ReadFile(a / "Pair.40"), (std::vector<uint8_t>{1, 2, 3}));
  // The old file and the staged one lie side by side until the commit.
  EXPECT_EQ(EntriesIn(a), 2u);
  ASSERT_EQ(h.drives->CommitReplacement(staged), 0);
  EXPECT_EQ(ReadFile(a / "Pair.40"), (std::vector<uint8_t>{7, 7, 7, 7}));
  EXPECT_EQ(EntriesIn(a), 1u);  // the existing name, in its own case, was replaced

  // The same object is staged again after a commit and after a discard. Empty contents are valid
  // and make a file of zero bytes.
  ASSERT_EQ(h.drives->StageReplacement("A:NEW.40", {}, staged), 0);
  h.drives->DiscardReplacement(staged);
  EXPECT_EQ(EntriesIn(a), 1u);
  ASSERT_EQ(h.drives->StageReplacement("A:NEW.40", {}, staged), 0);
  ASSERT_EQ(h.drives->CommitReplacement(staged), 0);
  EXPECT_TRUE(fs::exists(a / "NEW.40"));
  EXPECT_EQ(fs::file_size(a / "NEW.40"), 0u);
}

TEST(DriveReplacement, RefusedTargets) {
  test::Harness h;
  const fs::path a = h.AddDrive('A');
  WriteFile(a / "LOCKED.40", {1});
  // POSIX lets a rename replace a read-only file if the directory is writable, so the refusal has
  // to come while staging.
  fs::permissions(a / "LOCKED.40", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(a / "DIR.40");
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"A:LOCKED.40", 5}, {"A:DIR.40", 5}, {"A:\\NODIR\\X.40", 3}, {"H:X.40", 152}};
  for (const auto& c : cases) {
    Drives::Replacement staged;
    EXPECT_EQ(h.drives->StageReplacement(c.name, {1, 2}, staged), c.code) << c.name;
    // A refused target leaves no temporary name, and the entry count below confirms that no file
    // stayed behind.
    EXPECT_TRUE(staged.temporary.empty());
  }
  EXPECT_EQ(ReadFile(a / "LOCKED.40"), std::vector<uint8_t>{1});
  EXPECT_EQ(EntriesIn(a), 2u);
}

TEST(DriveErrors, FullDiskAndFileSizeAreWriteErrors) {
  EXPECT_EQ(IoCodeFromErrno(ENOSPC, false), 101);
  EXPECT_EQ(IoCodeFromErrno(EDQUOT, false), 101);
  EXPECT_EQ(IoCodeFromErrno(EFBIG, false), 101);
}

}  // namespace
}  // namespace tavir
