// The archive directory on the host: listing, reading, and new files put in place whole
// without ever replacing one.
#include "platform/archive_directory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

// Since 13 is odd, the pattern repeats only every 256 bytes, and two seeds give data that differs
// at every position. Seeds 3 and 4, for example, start with 3, 16, 29 and 4, 17, 30.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + seed);
  return v;
}

// Sorted because directory iteration has no fixed order. Names starting with a dot are included,
// so a leftover temporary shows up whatever it is called.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ArchiveDirectory, AMissingDirectoryIsMadeAndListed) {
  test::TempDir tmp;
  HostArchiveDirectory dir((tmp.path() / "a" / "b" / "archive").string());
  // The stale entry proves that List replaces the caller's vector instead of appending to it.
  std::vector<std::string> names{"stale"};
  ASSERT_EQ(dir.List(names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b" / "archive"));
  ASSERT_EQ(dir.Create("one.bin", Bytes(10, 1)), 0);
  ASSERT_EQ(dir.List(names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"one.bin"});
}

TEST(ArchiveDirectory, ADirectoryThatCannotBeIsNotADirectory) {
  test::TempDir tmp;
  test::WriteFile(tmp.path() / "plain", {1, 2, 3});
  // The second path runs through the plain file, so no directory can be made there either.
  for (const fs::path& p : {tmp.path() / "plain", tmp.path() / "plain" / "archive"}) {
    HostArchiveDirectory dir(p.string());
    std::vector<std::string> names;
    EXPECT_EQ(dir.List(names), ENOTDIR) << p;
    EXPECT_NE(dir.Create("x.bin", Bytes(4, 0)), 0) << p;
  }
  EXPECT_EQ(test::ReadFile(tmp.path() / "plain"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ArchiveDirectory, ANewFileIsWholeAndATakenNameIsNeverReplaced) {
  test::TempDir tmp;
  HostArchiveDirectory dir(tmp.str());
  const auto first = Bytes(32768, 3);
  ASSERT_EQ(dir.Create("20261224-193005-7370-read.bin", first), 0);
  EXPECT_EQ(test::ReadFile(tmp.path() / "20261224-193005-7370-read.bin"), first);
  // Readable as any new file of the user is, not private as a temporary file would be.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so the call above clears it and this one puts it back
  // before anything else is created.
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat((tmp.path() / "20261224-193005-7370-read.bin").c_str(), &st), 0);
  // With a mask of 022 this expects 0644; a file left with the mode mkstemp gives would show 0600.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(dir.Create("20261224-193005-7370-read.bin", Bytes(32768, 4)), EEXIST);
  EXPECT_EQ(test::ReadFile(tmp.path() / "20261224-193005-7370-read.bin"), first);
  // Nothing of the refused file is left behind.
  EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"20261224-193005-7370-read.bin"});

  std::vector<uint8_t> back;
  ASSERT_EQ(dir.Read("20261224-193005-7370-read.bin", 65536, back), 0);
  EXPECT_EQ(back, first);
  // The limit is one byte below the file's 32768. The refusal must also empty the buffer, which
  // still holds the previous read.
  EXPECT_EQ(dir.Read("20261224-193005-7370-read.bin", 32767, back), EFBIG);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(dir.Read("missing.bin", 65536, back), ENOENT);
}

// A write that stops half-way (here at a file-size limit, as on a full disk) leaves no file
// under the name and no temporary behind.
TEST(ArchiveDirectory, AWriteThatFailsHalfWayLeavesNothing) {
  test::TempDir tmp;
  HostArchiveDirectory dir(tmp.str());
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with EFBIG
  // instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit drops, so an unprivileged process may raise it again. At 4096 of 32768
  // bytes, part of the data can be written before the failure.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = dir.Create("20261224-193005-7370-burn.bin", Bytes(32768, 5));
  // The limit and the handler belong to the whole process, so both are restored before any
  // expectation can print or return early.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, EFBIG);
  EXPECT_TRUE(Entries(tmp.path()).empty()) << ::testing::PrintToString(Entries(tmp.path()));
}

TEST(ArchiveDirectory, TheSettingNamesTheDirectoryOrTurnsTheArchiveOff) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    const char* value;
    std::optional<std::string> path;
  };
  // Unset and empty both select the default under the current directory. "off" counts in either
  // case, while "./off" still reaches a directory of that name; relative values are joined to the
  // current directory without being normalised.
  const Case cases[] = {
      {nullptr, cwd + "/archive"}, {"", cwd + "/archive"},    {"off", std::nullopt},
      {"OFF", std::nullopt},       {"./off", cwd + "/./off"}, {"/srv/images", "/srv/images"},
      {"kept", cwd + "/kept"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostArchiveDirectory::PathFromSetting(c.value), c.path)
        << (c.value ? c.value : "(unset)");
  EXPECT_EQ(HostArchiveDirectory("/srv/images//").Path(), "/srv/images");

  ASSERT_EQ(setenv("PROGRAMMER_ARCHIVE", "off", 1), 0);
  EXPECT_EQ(HostArchiveDirectory::FromEnvironment(), nullptr);
  ASSERT_EQ(setenv("PROGRAMMER_ARCHIVE", "/srv/images", 1), 0);
  const auto dir = HostArchiveDirectory::FromEnvironment();
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->Path(), "/srv/images");
  unsetenv("PROGRAMMER_ARCHIVE");
}

}  // namespace
}  // namespace tavir
