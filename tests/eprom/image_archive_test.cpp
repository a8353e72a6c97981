// The image archive over a real directory: what is kept, under which name, what is not kept
// again, and what is said when the directory cannot be written.
#include "eprom/image_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

// Bytes count up from the seed and wrap at 256, so images with seeds 1, 2 and 3 differ at each
// offset. The buffer is longer than the image, and the tail past kImageSize stays 0xFF.
EpromImage Buffer(uint8_t seed) {
  EpromImage image(kImageBufferSize, 0xFF);
  for (int i = 0; i < kImageSize; ++i)
    image[static_cast<size_t>(i)] = static_cast<uint8_t>(i + seed);
  return image;
}

// An archive file must hold these bytes alone; a comparison with the whole buffer would fail on
// the tail.
std::vector<uint8_t> Head(const EpromImage& image) {
  return {image.begin(), image.begin() + kImageSize};
}

// Directory iteration has no fixed order, so the names are sorted before they meet a literal list.
// A directory that does not exist gives an empty list, like one without files.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A directory that lets a test step in before a file is created or fail its creation.
class SteppingDirectory : public ArchiveDirectory {
 public:
  explicit SteppingDirectory(std::string path) : host_(std::move(path)) {}
  const std::string& Path() const override { return host_.Path(); }
  int List(std::vector<std::string>& names) override { return host_.List(names); }
  int Read(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) override {
    return host_.Read(name, limit, bytes);
  }
  // The hook runs once the archive has settled on a name but before the host directory sees it. A
  // nonzero createError is returned without touching the disk; zero lets the real creation decide.
  int Create(const std::string& name, std::span<const uint8_t> bytes) override {
    ++creates;
    if (beforeCreate) beforeCreate(name);
    if (createError != 0) return createError;
    return host_.Create(name, bytes);
  }
  std::function<void(const std::string&)> beforeCreate;
  int createError = 0;
  int creates = 0;

 private:
  HostArchiveDirectory host_;
};

// The clock stands at a fixed time, so file names are predictable: 2026-12-24 19:30:05 becomes the
// prefix 20261224-193005.
class Archive : public ::testing::Test {
 protected:
  Archive() { clock.SetDate({2026, 12, 24, 19, 30, 5}); }
  fs::path Dir() const { return tmp.path() / "archive"; }
  test::TempDir tmp;
  VirtualClock clock;
};

TEST_F(Archive, AnImageIsKeptWholeUnderItsTimeModelAndKind) {
  HostArchiveDirectory dir(Dir().string());
  ImageArchive archive(dir, clock);
  const EpromImage image = Buffer(1);
  archive.Keep(image, Radio7370, ArchiveKind::Read);
  ASSERT_EQ(Entries(Dir()), std::vector<std::string>{"20261224-193005-7370-read.bin"});
  EXPECT_EQ(test::ReadFile(Dir() / "20261224-193005-7370-read.bin"), Head(image));
  EXPECT_EQ(archive.Problem(), "");
}

// The comparison goes by content: burning a after reading a adds no file although the kind
// differs. Image b comes within the same second and gets -2 although the earlier file is a read,
// so the number is not counted per kind.
TEST_F(Archive, OnlyAnImageThatDiffersFromTheNewestIsKept) {
  HostArchiveDirectory dir(Dir().string());
  ImageArchive archive(dir, clock);
  const EpromImage a = Buffer(1), b = Buffer(2);
  archive.Keep(a, Radio7340S, ArchiveKind::Read);
  archive.Keep(a, Radio7340S, ArchiveKind::Read);  // the same part read again
  archive.Keep(a, Radio7340S, ArchiveKind::Burn);  // and burnt unchanged
  ASSERT_EQ(Entries(Dir()), std::vector<std::string>{"20261224-193005-7340S-read.bin"});
  archive.Keep(b, Radio7340S, ArchiveKind::Burn);
  // A later time gives a new prefix, so the next file needs no number.
  clock.SetDate({2026, 12, 24, 19, 31, 0});
  archive.Keep(a, Radio7340S, ArchiveKind::Read);  // the newest holds b: a is kept again
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"20261224-193005-7340S-burn-2.bin",
                                                      "20261224-193005-7340S-read.bin",
                                                      "20261224-193100-7340S-read.bin"}));
  EXPECT_EQ(test::ReadFile(Dir() / "20261224-193005-7340S-burn-2.bin"), Head(b));
  EXPECT_EQ(test::ReadFile(Dir() / "20261224-193100-7340S-read.bin"), Head(a));
}

TEST_F(Archive, ANameTakenMeanwhileIsLeftAloneAndTheNextNumberTaken) {
  SteppingDirectory dir(Dir().string());
  ImageArchive archive(dir, clock);
  // Another program stores its file under the same name between listing and creation.
  dir.beforeCreate = [this, &dir](const std::string& name) {
    dir.beforeCreate = nullptr;
    test::WriteFile(Dir() / name, {0x55});
  };
  archive.Keep(Buffer(3), Radio7370S, ArchiveKind::Burn);
  // The numbered file comes first in the sorted list because '-' sorts below '.'.
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"20261224-193005-7370S-burn-2.bin",
                                                      "20261224-193005-7370S-burn.bin"}));
  // The other program's single byte must survive, so creation may not overwrite. A name clash
  // resolved by the next number is no failure and leaves Problem() empty.
  EXPECT_EQ(test::ReadFile(Dir() / "20261224-193005-7370S-burn.bin"), std::vector<uint8_t>{0x55});
  EXPECT_EQ(test::ReadFile(Dir() / "20261224-193005-7370S-burn-2.bin"), Head(Buffer(3)));
  EXPECT_EQ(archive.Problem(), "");
}

TEST_F(Archive, ADirectoryThatCannotBeWrittenIsOneLineWithItsReason) {
  test::WriteFile(tmp.path() / "plain", {1});
  // A createError of 0 leaves the failure to the real file system, which refuses a path that is,
  // or runs through, a plain file. The full disk is simulated with ENOSPC.
  struct Case {
    const char* what;
    fs::path path;
    int createError;
    const char* reason;
  };
  const Case cases[] = {
      {"a file where the directory should be", tmp.path() / "plain", 0, "Not a directory"},
      {"a directory under a file", tmp.path() / "plain" / "archive", 0, "Not a directory"},
      {"a full disk", Dir(), ENOSPC, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SteppingDirectory dir(c.path.string());
    dir.createError = c.createError;
    ImageArchive archive(dir, clock);
    archive.Keep(Buffer(1), Radio7370, ArchiveKind::Read);
    EXPECT_EQ(archive.Problem(), "the image archive " + c.path.string() +
                                     " could not be written: " + c.reason + " (1 image not kept)");
    // The second failure replaces the message instead of adding a line, and raises the count. Each
    // case has its own archive, so the count starts again at 1.
    archive.Keep(Buffer(2), Radio7370, ArchiveKind::Burn);
    EXPECT_EQ(archive.Problem(), "the image archive " + c.path.string() +
                                     " could not be written: " + c.reason + " (2 images not kept)");
    EXPECT_EQ(archive.Problem().find('\n'), std::string::npos);
  }
  EXPECT_EQ(test::ReadFile(tmp.path() / "plain"), std::vector<uint8_t>{1});
  EXPECT_TRUE(Entries(Dir()).empty());
}

}  // namespace
}  // namespace tavir
