// The real programmer in a real terminal when things go wrong around it: a programmer pulled
// off the line in the middle of a transfer, a programmer that falls silent, line noise, a
// full disk, a corrupt EPROM in the socket and corrupt channel files. Each time the program
// says what happened in its own words, comes back to its main menu still usable, and no
// file or EPROM content is lost or wrong.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sim_rig.h"
#include "support/bounded.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const char kLinkError[] = "Reset MA1000, check cables and try again.";
const char kMainMenu[] = "SELECT FUNCTION";
const char kInsertion[] = "Hit Return when ready..";
const char kReadDone[] = "EPROM Information.";

// Full blocks on the progress bar of a transfer (row 16 of the window).
int ProgressCells(const std::string& screen) {
  size_t at = 0;
  for (int row = 0; row < 16 && at != std::string::npos; ++row) at = screen.find('\n', at) + 1;
  if (at == std::string::npos || at == 0) return 0;
  const std::string line = screen.substr(at, screen.find('\n', at) - at);
  int cells = 0;
  for (size_t p = line.find("█"); p != std::string::npos; p = line.find("█", p + 1)) ++cells;
  return cells;
}

// Waits until one of the texts is on the screen; its index, or -1 after the limit.
int WaitForAny(TmuxSession& t, const std::vector<std::string>& texts, milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const std::string screen = t.Screen();
    for (size_t i = 0; i < texts.size(); ++i)
      if (screen.find(texts[i]) != std::string::npos) return static_cast<int>(i);
    std::this_thread::sleep_for(milliseconds(50));
  }
  return -1;
}

bool WaitForCells(TmuxSession& t, int cells, milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ProgressCells(t.Screen()) >= cells) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return false;
}

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(Dir());
  }
  std::string Dir() const { return work_.str(); }
  std::string Program() const { return BuildDir() + "/programmer"; }
  std::string DataFile() const { return Dir() + "/eprom.dat"; }

  // Banner, SELECT TCVR TYPE (by the keys that reach the model) and the main menu.
  static void StartAt(TmuxSession& t, const std::string& modelKeys) {
    ASSERT_TRUE(t.ToMainMenu(modelKeys)) << t.Screen();
  }
  // A main-menu item by its letter (the last item with that letter), then further keys.
  static void Choose(TmuxSession& t, const std::string& letter, const std::string& keys = "") {
    t.Literal(letter);
    t.Keys(keys.empty() ? "Enter" : keys + " Enter");
  }
  // READ EPROM through to the information screen and back to the menu.
  static void ReadThrough(TmuxSession& t) {
    Choose(t, "r");
    ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(kReadDone, seconds(20))) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  }
  // The link error screen, and a key back to the main menu.
  static void LinkErrorThenMenu(TmuxSession& t, milliseconds limit) {
    ASSERT_TRUE(t.WaitFor(kLinkError, limit)) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  }
  static void Leave(TmuxSession& t) {
    t.Keys("Escape");
    EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
  }

  TempDir work_;
};

TEST_F(Robustness, AProgrammerUnpluggedDuringAReadGivesTheLinkErrorAndTheNextReadWorks) {
  // Paced at 9600 baud the 64 KiB part takes over a minute to come across.
  SimRig sim(Dir(), "7370", {"--channels", "5"}, {"--baud", "9600"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  const auto part = sim.Eprom();
  // The data file of an EPROM read before.
  std::vector<uint8_t> earlier(65536);
  for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<uint8_t>(i * 7 + 3);
  WriteFile(DataFile(), earlier);
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  Choose(t, "r");
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(WaitForCells(t, 2, seconds(15))) << t.Screen();
  sim.Unplug();
  ASSERT_NO_FATAL_FAILURE(LinkErrorThenMenu(t, seconds(20)));
  EXPECT_NE(t.Screen().find("Channels:0"), std::string::npos) << t.Screen();
  // The plug really went in the middle, and what came across took nothing from the data
  // file of the earlier read.
  EXPECT_EQ(sim.Log().find("completed"), std::string::npos) << sim.Log();
  EXPECT_EQ(ReadBytes(DataFile()), earlier);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/readdata.$$$"));

  // What came across before the plug went is not taken for the EPROM: the next function
  // that needs the EPROM reads it again, and with no programmer there that fails too.
  Choose(t, "p");  // PRINT CHANNELS
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_NO_FATAL_FAILURE(LinkErrorThenMenu(t, seconds(10)));

  ASSERT_TRUE(sim.Restart());
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  EXPECT_NE(t.Screen().find("Channels:5"), std::string::npos) << t.Screen();
  EXPECT_EQ(ReadBytes(DataFile()), part);
  EXPECT_EQ(sim.Eprom(), part);
  Leave(t);
}

TEST_F(Robustness, AProgrammerUnpluggedWhileProgrammingLeavesThePartAsItWas) {
  SimRig sim(Dir(), "7370", {"--channels", "5"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  const auto part = sim.Eprom();
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  // A slow line from here on, so the 32 KiB of the run take seconds to go across.
  ASSERT_TRUE(sim.Restart({"--baud", "1200"}));
  Choose(t, "r", "Right");  // PROGRAM EPROM, beside READ EPROM
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Sending 32k data to MA1000...", seconds(15))) << t.Screen();
  ASSERT_TRUE(WaitForCells(t, 3, seconds(15))) << t.Screen();
  sim.Unplug();
  ASSERT_NO_FATAL_FAILURE(LinkErrorThenMenu(t, seconds(20)));
  EXPECT_EQ(t.Screen().find("Programming Completed Successfully !"), std::string::npos);
  // Nothing was programmed from what had come across.
  EXPECT_EQ(sim.Eprom(), part);
  const std::string log = sim.Log();
  EXPECT_NE(log.find("> W\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("  received"), std::string::npos) << log;
  EXPECT_EQ(log.find("> PB\n"), std::string::npos) << log;

  // With the programmer back the part is programmed at once: nothing had reached it, so it is
  // not read again.
  ASSERT_TRUE(sim.Restart());
  Choose(t, "r", "Right");
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");  // the programming
  ASSERT_TRUE(t.WaitFor("Programming Completed Successfully !", seconds(30))) << t.Screen();
  {
    const std::string log = sim.Log();
    EXPECT_EQ(log.find("> R\n"), log.rfind("> R\n")) << "the part was read once\n" << log;
  }
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  const auto programmed = sim.Eprom();
  ASSERT_EQ(programmed.size(), part.size());
  EXPECT_NE(programmed, part);
  // One run behind the chain: it verifies.
  Choose(t, "v");
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EPROM Verified Correctly !", seconds(20))) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  EXPECT_EQ(ReadBytes(DataFile()), programmed);
  Leave(t);
}

TEST_F(Robustness, AProgrammerThatFallsSilentGivesTheLinkErrorAndTheOldImageIsNotTaken) {
  SimRig sim(Dir(), "7370", {"--channels", "5"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  const auto first = sim.Eprom();
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  ASSERT_NE(t.Screen().find("Channels:5"), std::string::npos) << t.Screen();

  // Another part in the socket, and a programmer that falls silent after the 26 bytes that
  // take a 7370 read up to the acknowledgement of LB: the ready prompt after it never comes.
  ASSERT_EQ(RunTool("mkimage",
                    {"--model", "7370", "--out", sim.EpromPath(), "--channels", "8", "--seed", "2"},
                    Dir()),
            0);
  const auto second = sim.Eprom();
  ASSERT_NE(second, first);
  ASSERT_TRUE(sim.Restart({"--stall-after", "26"}));
  Choose(t, "r");
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_NO_FATAL_FAILURE(LinkErrorThenMenu(t, seconds(20)));
  EXPECT_NE(sim.Log().rfind("> LB\n"), std::string::npos) << sim.Log();
  EXPECT_EQ(ReadBytes(DataFile()), first) << "the data file was not asked for";

  // The image of the earlier read is not the part in the socket any more: a function that
  // needs the EPROM reads it again instead of using it.
  Choose(t, "p");  // PRINT CHANNELS
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_NO_FATAL_FAILURE(LinkErrorThenMenu(t, seconds(10)));
  EXPECT_FALSE(std::filesystem::exists(sim.PrinterPath()));

  ASSERT_TRUE(sim.Restart());
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  EXPECT_NE(t.Screen().find("Channels:8"), std::string::npos) << t.Screen();
  EXPECT_EQ(ReadBytes(DataFile()), second);
  EXPECT_EQ(sim.Eprom(), second);
  Leave(t);
}

TEST_F(Robustness, AFullDiskDuringAReadShowsItsNoticeAndKeepsTheDataFile) {
  SimRig sim(Dir(), "7370", {"--channels", "5"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  const auto part = sim.Eprom();
  std::vector<uint8_t> earlier(32768);
  for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<uint8_t>(i * 5 + 1);
  WriteFile(DataFile(), earlier);
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  // The disk fills a third of the way through the transfer.
  const int pid = t.Pid("programmer");
  ASSERT_GT(pid, 0);
  rlimit limit{};
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
  const rlimit full{10000, limit.rlim_max};
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
  Choose(t, "r");
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(
      t.WaitFor(" Write error - disk maybe full, hit a key to continue.. eprom.dat", seconds(20)))
      << t.Screen();
  EXPECT_EQ(t.Screen().find(kLinkError), std::string::npos) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  EXPECT_EQ(ReadBytes(DataFile()), earlier);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/readdata.$$$"));

  // Room again: the next read brings the part.
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  EXPECT_NE(t.Screen().find("Channels:5"), std::string::npos) << t.Screen();
  EXPECT_EQ(ReadBytes(DataFile()), part);
  Leave(t);
}

TEST_F(Robustness, FifosAndDevicesAreNeitherListedNorReadWhole) {
  SimRig sim(Dir(), "7370", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  namespace fs = std::filesystem;
  // A FIFO nobody writes to and a link to an endless device, among the channel files and in
  // the place of serial.437 (its defaults, COM1 at 9600 baud, are what the simulator uses).
  ASSERT_EQ(::mkfifo((Dir() + "/X.70").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Dir() + "/ZERO.70");
  WriteFile(Dir() + "/GOOD.70", {});
  // The program may not take more memory than a normal run needs.
  const std::string program =
      kAddressSpaceLimited ? "sh -c 'ulimit -v 1048576; exec " + Program() + "'" : Program();
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "serial.437 a FIFO" : "serial.437 a link to /dev/zero");
    fs::remove(Dir() + "/serial.437");
    if (fifo)
      ASSERT_EQ(::mkfifo((Dir() + "/serial.437").c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", Dir() + "/serial.437");
    TmuxSession t(program, Dir(), sim.ProgrammerEnv());
    ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
    ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
    Choose(t, "s");  // SELECT FILE
    ASSERT_TRUE(t.WaitFor("files only (Y/N) ? (Y)")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("Hit a key to continue..")) << t.Screen();
    t.Keys("Space");
    ASSERT_TRUE(t.WaitFor("1 Files")) << t.Screen();
    const std::string list = t.Screen();
    EXPECT_NE(list.find("[ GOOD"), std::string::npos) << list;
    EXPECT_EQ(list.find("[ X "), std::string::npos) << list;
    EXPECT_EQ(list.find("[ ZERO"), std::string::npos) << list;
    t.Keys("Escape");
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
    Leave(t);
  }
}

// In CHANNEL ENTRY, on a new row: a simplex channel.
void TypeChannel(TmuxSession& t, const std::string& number, const std::string& kHz) {
  t.Literal(number);
  t.Keys("Right");
  t.Literal(kHz);
}

// SAVE FILE TO under the name of the last save.
void SaveAgain(TmuxSession& t) {
  ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
  t.Keys("Right Enter");  // UPDATE FILE
}

TEST_F(Robustness, AFullDiskWhileSavingLeavesTheEarlierFilePairIntact) {
  // A part without channels: what is saved is only what is typed in here.
  SimRig sim(Dir(), "7370", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  // Two channels saved as a new file pair.
  Choose(t, "c");  // CHANNEL ENTRY
  ASSERT_TRUE(t.WaitFor("Filename : PROMFILE")) << t.Screen();
  TypeChannel(t, "11", "4125");
  t.Keys("Enter");  // a new row, counted at once
  ASSERT_TRUE(t.WaitFor("Channels:2")) << t.Screen();
  TypeChannel(t, "12", "6215");
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
  t.Keys("Enter");  // NEW FILE
  ASSERT_TRUE(t.WaitFor("ENTER FILE NAME")) << t.Screen();
  t.Literal("site");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  const std::string channelFile = Dir() + "/site.70", companionFile = Dir() + "/site.GL3";
  const auto channels = ReadBytes(channelFile);
  const auto companion = ReadBytes(companionFile);
  ASSERT_EQ(channels.size(), 2u * 27);
  ASSERT_EQ(companion.size(), 22u);

  // A third channel, and the disk fills: no file of the program may grow past 64 bytes.
  Choose(t, "c");
  ASSERT_TRUE(t.WaitFor("Filename : site")) << t.Screen();
  ASSERT_TRUE(t.WaitFor("Channels:2")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:3")) << t.Screen();
  TypeChannel(t, "13", "8291");
  const int pid = t.Pid("programmer");
  ASSERT_GT(pid, 0);
  rlimit limit{};
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
  const rlimit full{64, limit.rlim_max};
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
  t.Keys("Escape");
  ASSERT_NO_FATAL_FAILURE(SaveAgain(t));
  ASSERT_TRUE(t.WaitFor(" Write error - disk maybe full, hit a key to continue.. site.70"))
      << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  EXPECT_EQ(ReadBytes(channelFile), channels);
  EXPECT_EQ(ReadBytes(companionFile), companion);
  for (const auto& entry : std::filesystem::directory_iterator(Dir()))
    EXPECT_EQ(entry.path().filename().string().find(".~save"), std::string::npos) << entry.path();

  // Room again: the channel typed in was not lost with the failed save.
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
  Choose(t, "c");
  ASSERT_TRUE(t.WaitFor("Channels:3")) << t.Screen();
  t.Keys("Escape");
  ASSERT_NO_FATAL_FAILURE(SaveAgain(t));
  ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
  EXPECT_EQ(ReadBytes(channelFile).size(), 3u * 27);
  EXPECT_EQ(ReadBytes(companionFile), companion);
  Leave(t);
}

// A corrupt part in the socket: each corruption of a good 7370 image, the verification step
// that finds it.
struct Corruption {
  const char* what;
  int step;
  void (*apply)(std::vector<uint8_t>& image);  // the 32 KiB image within the part
};

// Where mkimage's default layout puts the chain: the signature area and its sum word end
// right before it.
constexpr size_t kChainStart = 0x1000;

// Two bytes at offsets of the same parity trade places: the word sum stays as it was.
void Swap(std::vector<uint8_t>& image, size_t a, size_t b) {
  ASSERT_EQ(a % 2, b % 2);
  ASSERT_NE(image[a], image[b]) << "a swap that changes nothing";
  std::swap(image[a], image[b]);
}

// An even offset in the program area whose byte is no block type.
size_t ProgramByteNotABlockType(const std::vector<uint8_t>& image) {
  for (size_t p = 0x400; p < 0x800; p += 2)
    if (image[p] > 7 && image[p] != 50) return p;
  return 0;
}

const Corruption kCorruptions[] = {
    {"a parameter byte out of its range", 1, [](std::vector<uint8_t>& image) { image[45] = 3; }},
    {"bits flipped in the program area", 2,
     [](std::vector<uint8_t>& image) {
       image[0x300] ^= 0x10;
       image[0x555] ^= 0x81;
     }},
    {"a byte of the signature area moved, the sum kept", 3,
     [](std::vector<uint8_t>& image) {
       const size_t n = image[43];
       Swap(image, kChainStart - 2 - n + 4, ProgramByteNotABlockType(image));
     }},
    {"the first block of the chain of no known type, the sum kept", 4,
     [](std::vector<uint8_t>& image) {
       Swap(image, kChainStart, ProgramByteNotABlockType(image));
     }},
};

TEST_F(Robustness, ACorruptPartIsNeitherVerifiedNorProgrammed) {
  SimRig sim(Dir(), "7370", {"--channels", "5"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  const auto good = sim.Eprom();
  ASSERT_EQ(good.size(), 0x10000u);
  {
    // The fixture is laid out as the corruptions expect: the signature's sum word is right
    // before the chain.
    const std::vector<uint8_t> image(good.begin() + 0x8000, good.end());
    const size_t n = image[43];
    unsigned sum = 0;
    for (size_t i = kChainStart - 2 - n; i < kChainStart - 2; ++i) sum += image[i];
    ASSERT_EQ(sum & 0xFFFF, (image[kChainStart - 2] << 8 | image[kChainStart - 1]) & 0xFFFFu);
    ASSERT_NE(ProgramByteNotABlockType(image), 0u);
  }
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> part = good;
    std::vector<uint8_t> image(part.begin() + 0x8000, part.end());
    c.apply(image);
    std::copy(image.begin(), image.end(), part.begin() + 0x8000);
    WriteFile(sim.EpromPath(), part);
    ASSERT_TRUE(sim.Restart());
    const std::string report = " Verify Error : " + std::to_string(c.step);

    Choose(t, "v");  // VERIFY EPROM
    ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(report)) << t.Screen();
    const std::string screen = t.Screen();
    EXPECT_NE(screen.find("This is not an 7370 EPROM."), std::string::npos) << screen;
    EXPECT_NE(screen.find("another 7370 CMOS EPROM."), std::string::npos) << screen;
    EXPECT_EQ(ReadBytes(DataFile()), part) << "the part as the programmer sent it";
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();

    // PROGRAM EPROM checks the image again and goes no further.
    Choose(t, "r", "Right");
    ASSERT_TRUE(t.WaitFor(report)) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
    EXPECT_EQ(sim.Eprom(), part);
    const std::string log = sim.Log();
    EXPECT_EQ(log.find("> W\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("> PB\n"), std::string::npos) << log;
  }
  Leave(t);
}

// Channel files that are no good, chosen with SELECT FILE.
struct BadChannelFile {
  const char* what;
  std::vector<uint8_t> bytes;
  bool withCompanion;
  std::vector<std::string> notices;  // in the order shown, each left with RETURN
  int channelsLoaded;                // records taken in, shown by the channel warning
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Its blank and the file's name spill over onto the next row of the window.
const char kReadPastEnd[] =
    " Read past end of file - possible incompatible file, hit a key to continue..";
const char kNoCompanion[] = "IO error reading configuration file ! Hit return to continue..";
const char kChannelWarning[] =
    " WARNING invalid channel frequencies or channel numbers have been loaded ";

TEST_F(Robustness, CorruptChannelFilesAreReportedAndLeftAsTheyWere) {
  // Short of one record; a text of another program whose one whole record holds a transmit
  // frequency no 7370 has; records of erased bytes, whose channel number is the blank one.
  const std::vector<BadChannelFile> files = {
      {"short", std::vector<uint8_t>(20, 0x00), true, {kReadPastEnd}, 0},
      {"foreign",
       Bytes("This is not a channel file, it is text.\n"),
       false,
       {kReadPastEnd, kNoCompanion, kChannelWarning},
       1},
      {"garbage", std::vector<uint8_t>(2 * 27, 0xFF), true, {kChannelWarning}, 2},
  };
  SimRig sim(Dir(), "7370", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  const std::vector<uint8_t> companion = {0x05, 0x40, 0x07, 0x66, 0x04, 0xEE, 0x07, 0x66,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  for (const BadChannelFile& f : files) {
    SCOPED_TRACE(f.what);
    const std::string name = std::string(f.what) + ".70";
    const std::string path = Dir() + "/" + name, companionPath = Dir() + "/" + f.what + ".GL3";
    WriteFile(path, f.bytes);
    if (f.withCompanion) WriteFile(companionPath, companion);

    Choose(t, "s");  // SELECT FILE
    ASSERT_TRUE(t.WaitFor("files only (Y/N) ? (Y)")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("Hit a key to continue..")) << t.Screen();  // what loading does
    t.Keys("Space");
    // The directory's names in upper case, as DOS shows them.
    std::string shown = name;
    std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
    ASSERT_TRUE(t.WaitFor("[ " + shown.substr(0, shown.find('.')))) << t.Screen();
    t.Keys("Enter");
    for (const std::string& notice : f.notices) {
      ASSERT_TRUE(t.WaitFor(notice)) << t.Screen();
      if (notice == kReadPastEnd) {
        EXPECT_NE(t.Screen().find(notice + "║\n║ " + shown.substr(0, 3) + " "), std::string::npos)
            << "the file's name behind the text, as far as the 80 characters go:\n"
            << t.Screen();
      }
      t.Keys("Enter");
    }
    if (f.channelsLoaded > 0) {
      // CHANNEL ENTRY opens on what was loaded, to be put right: here it is deleted.
      ASSERT_TRUE(t.WaitFor("CHANNEL ENTRY")) << t.Screen();
      ASSERT_TRUE(t.WaitFor("Channels:" + std::to_string(f.channelsLoaded))) << t.Screen();
      for (int i = 0; i < f.channelsLoaded; ++i) t.Keys("DC");
      ASSERT_TRUE(t.WaitFor("Channels:0")) << t.Screen();
      t.Keys("Escape");
      ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
      t.Keys("Escape");  // nothing saved
    }
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
    EXPECT_NE(t.Screen().find("Channels:0"), std::string::npos) << t.Screen();
    EXPECT_EQ(ReadBytes(path), f.bytes);
    if (f.withCompanion) {
      EXPECT_EQ(ReadBytes(companionPath), companion);
    }
    EXPECT_EQ(std::filesystem::exists(companionPath), f.withCompanion);
    std::filesystem::remove(path);
    std::filesystem::remove(companionPath);
  }
  // Still usable: the EPROM reads as before.
  ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
  EXPECT_EQ(ReadBytes(DataFile()), sim.Eprom());
  Leave(t);
}

// Line noise on what the programmer sends: a share of its bytes lost or with a bit flipped,
// the same faults for the same seed.
struct Noise {
  const char* name;
  const char* fault;  // --corrupt or --drop
  const char* rate;
  const char* seed;
  bool readCompletes;  // else the rate is too high and the read must fail cleanly
};

void PrintTo(const Noise& n, std::ostream* os) {
  *os << n.fault << " " << n.rate << " --seed " << n.seed;
}

// From the simulator's log line after a transfer: bytes put on the line, and the faults.
struct LineCount {
  long bytes = -1, corrupted = -1, lost = -1;
};
LineCount LastLineCount(const std::string& log) {
  LineCount c;
  const size_t at = log.rfind("  line: ");
  if (at != std::string::npos)
    std::sscanf(log.c_str() + at, "  line: %ld bytes, %ld corrupted, %ld lost", &c.bytes,
                &c.corrupted, &c.lost);
  return c;
}

class NoisyLine : public Robustness, public ::testing::WithParamInterface<Noise> {};

TEST_P(NoisyLine, AReadEitherBringsTheWholePartOrFailsCleanly) {
  const Noise& n = GetParam();
  SimRig sim(Dir(), "7370", {"--channels", "5"}, {n.fault, n.rate, "--seed", n.seed});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  const auto part = sim.Eprom();
  // The data file of an EPROM read before.
  std::vector<uint8_t> earlier(65536);
  for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<uint8_t>(i * 5 + 1);
  WriteFile(DataFile(), earlier);
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(StartAt(t, "Right Right Enter"));  // 7370
  Choose(t, "r");
  ASSERT_TRUE(t.WaitFor(kInsertion)) << t.Screen();
  t.Keys("Enter");
  const int outcome = WaitForAny(t, {kReadDone, kLinkError}, seconds(40));
  ASSERT_NE(outcome, -1) << t.Screen();
  const std::string log = sim.Log();
  const LineCount line = LastLineCount(log);
  // 512 blocks of 128 bytes with header and checksum, and the end of the transfer told twice.
  const long once = 512 * 132 + 2;
  if (n.readCompletes) {
    ASSERT_EQ(outcome, 0) << t.Screen() << log;
    EXPECT_EQ(ReadBytes(DataFile()), part);
    EXPECT_GT(line.corrupted + line.lost, 0) << log;
    EXPECT_GT(line.bytes, once) << "blocks were sent again\n" << log;
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();
  } else {
    ASSERT_EQ(outcome, 1) << t.Screen() << log;
    EXPECT_NE(log.find("  sent 65536 bytes, aborted"), std::string::npos) << log;
    EXPECT_LT(line.bytes, once) << log;
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor(kMainMenu)) << t.Screen();
    // What came through before the transfer broke off is not taken for the part: the data
    // file of the earlier read is there as it was, and the transfer's file is gone.
    ASSERT_TRUE(std::filesystem::is_regular_file(DataFile()));
    EXPECT_EQ(ReadBytes(DataFile()), earlier);
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/readdata.$$$"));
    EXPECT_NE(t.Screen().find("Channels:0"), std::string::npos) << t.Screen();
    ASSERT_TRUE(sim.Restart());
    ASSERT_NO_FATAL_FAILURE(ReadThrough(t));
    EXPECT_EQ(ReadBytes(DataFile()), part);
  }
  EXPECT_EQ(sim.Eprom(), part);
  Leave(t);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoisyLine,
    ::testing::Values(Noise{"Corrupted", "--corrupt", "1e-4", "1", true},
                      Noise{"Lost", "--drop", "1e-4", "1", true},
                      // One block in ten tries: the transfer gives up.
                      Noise{"TooMuchToGetThrough", "--corrupt", "0.1", "2", false}),
    [](const ::testing::TestParamInfo<Noise>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavir::test
