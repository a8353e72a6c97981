// The image archive of the real programmer against the real simulator: READ, PROGRAM and
// READ again leave the part as it was and the image burnt; an archive directory that cannot
// be written leaves the session as it was, writes nothing to stderr while the screens are up
// and is told once after they close; with the archive off nothing is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "channels/radio.h"
#include "eprom/archive_names.h"
#include "eprom/block_descriptor.h"
#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

std::vector<uint8_t> UpperImage(const std::vector<uint8_t>& part) {
  return {part.end() - kImageSize, part.end()};
}

// Seconds between the local time of a name and now.
double AgeOf(const ArchiveName& n) {
  std::tm t{};
  t.tm_year = n.time.year - 1900;
  t.tm_mon = n.time.month - 1;
  t.tm_mday = n.time.day;
  t.tm_hour = n.time.hour;
  t.tm_min = n.time.minute;
  t.tm_sec = n.time.second;
  t.tm_isdst = -1;
  return std::difftime(std::time(nullptr), std::mktime(&t));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ArchiveThroughSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(work_.str());
  }
  // READ EPROM up to the information screen, and back to the main menu.
  std::string Read(TmuxSession& t) {
    const std::string info = ReadEpromToInformation(t);
    if (info.find("EPROM Information.") == std::string::npos) return info;
    t.Keys("Enter");
    if (!t.WaitFor("SELECT FUNCTION")) return "no main menu:\n" + t.Screen();
    return info;
  }
  TempDir work_;
};

TEST_F(ArchiveThroughSimulator, ReadProgramAndReadAgainKeepThePartAndTheBurntImage) {
  SimRig sim(work_.str(), "7370", {"--channels", "3", "--runs", "1"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  const std::vector<uint8_t> before = sim.Eprom();
  ASSERT_EQ(before.size(), 65536u);
  std::vector<uint8_t> channels;
  for (const auto& r :
       {SimplexChannel(Radio7370, 10, 8291), SimplexChannel(Radio7370, 11, 12290)}) {
    const auto b = r.ToBytes();
    channels.insert(channels.end(), b.begin(), b.end());
  }
  WriteFile(work_.path() / "STATION.70", channels);
  const auto companion = EncodeCompanion(ConfigurationRecords{});
  WriteFile(work_.path() / "STATION.GL3", {companion.begin(), companion.end()});

  TmuxSession t(BuildDir() + "/programmer 2>stderr.txt", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();
  std::string info = Read(t);
  ASSERT_NE(info.find("No. of Channels  :   3"), std::string::npos) << info;

  t.Literal("s");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("files only (Y/N) ? (Y)")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit a key to continue..")) << t.Screen();
  t.Keys("Space");
  ASSERT_TRUE(t.WaitFor("STATION")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();
  t.Literal("r");
  t.Keys("Right Enter");  // PROGRAM EPROM
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Programming Completed Successfully !", std::chrono::seconds(30)))
      << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:0")) << t.Screen();
  const std::vector<uint8_t> after = sim.Eprom();
  ASSERT_NE(UpperImage(after), UpperImage(before));

  info = Read(t);  // the part as burnt: the same image as the newest file
  EXPECT_NE(info.find("No. of Channels  :   5"), std::string::npos) << info;
  t.Keys("Escape");
  ASSERT_EQ(t.WaitExit(), 0) << t.Screen();

  // The listing, newest first: the burnt image, then the part as it was.
  const fs::path dir = work_.path() / "archive";
  const std::vector<std::string> names = Entries(dir);
  const std::vector<ArchiveEntry> listing = ArchiveNewestFirst(names);
  ASSERT_EQ(listing.size(), 2u) << ::testing::PrintToString(names);
  EXPECT_EQ(names.size(), 2u) << "nothing else, no temporary file: "
                              << ::testing::PrintToString(names);
  EXPECT_EQ(listing[0].name.kind, ArchiveKind::Burn);
  EXPECT_EQ(listing[1].name.kind, ArchiveKind::Read);
  for (const auto& e : listing) {
    EXPECT_EQ(e.name.model, Radio7370) << e.fileName;
    EXPECT_GE(AgeOf(e.name), -2.0) << e.fileName;  // taken during this run, by the local time
    EXPECT_LE(AgeOf(e.name), 300.0) << e.fileName;
  }
  EXPECT_EQ(ReadBytes((dir / listing[1].fileName).string()), UpperImage(before));
  EXPECT_EQ(ReadBytes((dir / listing[0].fileName).string()), UpperImage(after));
  EXPECT_EQ(ReadText(work_.str() + "/stderr.txt"), "");
}

TEST_F(ArchiveThroughSimulator, AnArchiveThatCannotBeWrittenIsToldOnceAfterTheScreensClose) {
  SimRig sim(work_.str(), "7340", {"--channels", "3"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  WriteFile(work_.path() / "plain", {0x42});
  const std::string where = work_.str() + "/plain/archive";
  auto env = sim.ProgrammerEnv();
  env.push_back("PROGRAMMER_ARCHIVE=" + where);
  TmuxSession t(BuildDir() + "/programmer", work_.str(), env);
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();
  const std::string info = Read(t);
  EXPECT_NE(info.find("No. of Channels  :   3"), std::string::npos) << info;
  EXPECT_EQ(info.find("archive"), std::string::npos) << info;
  const std::string again = Read(t);
  EXPECT_NE(again.find("No. of Channels  :   3"), std::string::npos) << again;
  t.Keys("Escape");
  ASSERT_EQ(t.WaitExit(), 0) << t.Screen();
  EXPECT_FALSE(t.AlternateScreenOn());
  const std::string line = "programmer: the image archive " + where +
                           " could not be written: Not a directory (2 images not kept)";
  // The pane may show the program's last output a moment after the exit status is in.
  EXPECT_TRUE(t.WaitFor("programmer: the image archive")) << t.Screen();
  const std::string screen = t.Screen();
  EXPECT_EQ(Count(screen, "programmer: "), 1u) << screen;
  // The pane wraps the line at its 80th column, and a blank that falls at the end of a row
  // is not captured: compared without line ends and blanks.
  auto squeezed = [](std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
    return text;
  };
  EXPECT_NE(squeezed(screen).find(squeezed(line)), std::string::npos) << screen;
  EXPECT_EQ(ReadBytes(work_.str() + "/plain"), std::vector<uint8_t>{0x42});
}

// A directory this user cannot make a file in: a read-only one of the test's own, or, for a
// user the permissions do not stop (root), sysfs, where no one can. Empty when there is none.
std::string UnwritableDirectory(const fs::path& work) {
  const fs::path locked = work / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  for (const fs::path& dir : {locked, fs::path("/sys")}) {
    const std::string probe = (dir / ".probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EACCES) return dir.string();
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
    }
  }
  return {};
}

// While the screens are up nothing may reach stderr (here a file): on the terminal it would
// smear the screen. The one line about the archive comes once they are closed.
TEST_F(ArchiveThroughSimulator, AnArchiveThatCannotBeWrittenWritesNothingToStderrBeforeTheEnd) {
  const std::string where = UnwritableDirectory(work_.path());
  if (where.empty()) GTEST_SKIP() << "no directory here that this user cannot write";
  SimRig sim(work_.str(), "7340", {"--channels", "3"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  auto env = sim.ProgrammerEnv();
  env.push_back("PROGRAMMER_ARCHIVE=" + where);
  const std::string stderrFile = work_.str() + "/stderr.txt";
  TmuxSession t(BuildDir() + "/programmer 2>stderr.txt", work_.str(), env);
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();
  for (int read = 0; read < 2; ++read) {
    const std::string info = Read(t);
    EXPECT_NE(info.find("No. of Channels  :   3"), std::string::npos) << info;
    EXPECT_EQ(ReadText(stderrFile), "") << "after READ EPROM " << read + 1;
  }
  t.Keys("Escape");
  ASSERT_EQ(t.WaitExit(), 0) << t.Screen();
  EXPECT_EQ(ReadText(stderrFile), "programmer: the image archive " + where +
                                      " could not be written: Permission denied (2 images not "
                                      "kept)\n");
  fs::permissions(work_.path() / "locked", fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(work_.path() / "locked"));
}

TEST_F(ArchiveThroughSimulator, WithTheArchiveOffNothingIsKept) {
  SimRig sim(work_.str(), "7340", {"--channels", "3"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  auto env = sim.ProgrammerEnv();
  env.push_back("PROGRAMMER_ARCHIVE=off");
  TmuxSession t(BuildDir() + "/programmer 2>stderr.txt", work_.str(), env);
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();
  const std::string info = Read(t);
  EXPECT_NE(info.find("No. of Channels  :   3"), std::string::npos) << info;
  t.Keys("Escape");
  ASSERT_EQ(t.WaitExit(), 0) << t.Screen();
  EXPECT_FALSE(fs::exists(work_.path() / "archive"));
  EXPECT_FALSE(fs::exists(work_.path() / "off"));
  EXPECT_EQ(ReadText(work_.str() + "/stderr.txt"), "");
}

}  // namespace
}  // namespace tavir::test
