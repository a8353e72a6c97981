// READ EPROM, programming and COPY EPROM against the in-process MA1000.
#include "link/eprom_operations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "link/data_file.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ErrorText;
using test::FakeMa1000;
using test::NoAcknowledge;
using test::NoPrompt;
using test::PeerReply;

// The end is clamped to the size of v, so a vector shorter than n comes back whole. The default is
// the 32 KiB of one image, which lets a larger buffer or device be compared with it.
std::vector<uint8_t> Head(const std::vector<uint8_t>& v, size_t n = 32768) {
  return {v.begin(), v.begin() + static_cast<long>(std::min(n, v.size()))};
}

// Tests pass different seeds for contents they must tell apart, such as an earlier image and the
// one now in the programmer.
std::vector<uint8_t> Image(RadioType type, uint32_t seed) {
  mkimage::FactorySpec plan;
  plan.type = type;
  plan.seed = seed;
  return Head(mkimage::BuildFactoryImage(plan));
}

// What the operator saw whenever a key was asked for.
struct Sightings {
  // Set once the complete error screen has been seen at a key read; it is never cleared, so a test
  // needs a fresh Sightings for each run.
  bool linkError = false;
  std::string errorRow;  // row 20 under "MA1000 Error message :-"
  bool errorRowReverse = false;
  std::string openRow;  // row 13: what the kit reported when the port would not open
  std::vector<std::string> screens;
};

// Records every screen, and what the link error screen showed, each time a key is read.
void Watch(test::Harness& h, Sightings& seen) {
  // The callback holds h and seen by reference, so both must live as long as keys are read.
  // Sampling at key reads catches screens that later output overwrites before the operation
  // returns.
  h.keys.OnRead([&h, &seen](int) {
    seen.screens.push_back(h.Dump());
    // Both texts and the reverse attribute must match, so another notice that waits for a key does
    // not count as a link error. errorRow is filled only if the heading is on row 19; an empty
    // errorRow therefore means that no programmer message was announced.
    if (h.Text(12, 10, 45) == " Reset MA1000, check cables and try again.   " &&
        h.IsReverse(12, 10) &&
        h.Text(12, 11, 45) == "           Hit a key to continue...          ") {
      seen.linkError = true;
      seen.openRow = h.Text(12, 13, 20);
      if (h.Text(2, 19, 23) == "MA1000 Error message :-") {
        seen.errorRow = h.Text(2, 20, 76);
        seen.errorRowReverse = h.IsReverse(2, 20);
      }
    }
  });
}

// Holds one harness, one scripted programmer and the record of the screens. The constructor
// prepares a Radio7370; a test that needs another type calls Use again before it starts the
// operation.
class Operations : public ::testing::Test {
 protected:
  Operations() { Use(Radio7370); }
  void Use(RadioType type) {
    h.PrepareState(type);
    peer.Install(h.serial);
    peer.eprom = Image(type, 7);
    Watch(h, seen);
  }
  // Searches the screens recorded at key reads only. A text that came and went between two key
  // reads is not found.
  bool Saw(const std::string& text) const {
    for (const auto& s : seen.screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path C(const std::string& name) const { return h.DriveRoot('C') / name; }
  // Overwrites the start of the state's image and leaves any bytes behind it alone. The state's
  // image must be at least as long as the argument, since std::copy does not check.
  void SetImage(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), h.state.image.begin());
  }

  // Declared before peer, whose initializer takes h.clock. Members are destroyed in reverse order,
  // so the clock also outlives the peer.
  test::Harness h;
  FakeMa1000 peer{h.clock};
  Sightings seen;
};

// READ EPROM

TEST_F(Operations, ReadingTheEpromFillsTheImage) {
  struct Case {
    RadioType type;
    const char* trail;
  };
  // The Radio7370 read sets I2 and I5 between DS and LB, while the Radio7340 read goes straight
  // from DS to LB. Each type gets its own harness, so trails and port counts start from zero.
  for (const Case c : {Case{Radio7370, "DS I2 8000 I5 7FFF LB R"}, Case{Radio7340, "DS LB R"}}) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    p.eprom = Image(c.type, 3);
    hh.state.epromVerified = true;
    hh.keys.Enter();
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_TRUE(hh.state.linkOk) << ModelName(c.type);
    EXPECT_TRUE(hh.state.imageLoaded);
    EXPECT_EQ(Head(hh.state.image), p.eprom);
    // The read leaves its bytes in two places, the state's image and the data file, and both must
    // equal what the programmer holds.
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), p.eprom);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(p.opens, 1);
    EXPECT_EQ(p.closes, 1);
    // The screen the read ends on: its texts and a full progress bar.
    EXPECT_EQ(hh.Text(30, 12, 17), " Reading EPROM ! ");
    EXPECT_TRUE(hh.IsReverse(30, 12));
    EXPECT_EQ(hh.Text(30, 20, 19), "   Downloading  !  ");
    EXPECT_EQ(hh.Text(10, 15, 2), "0%");
    EXPECT_EQ(hh.Text(68, 15, 4), "100%");
    EXPECT_EQ(hh.Text(10, 16, 61), std::string(60, '\xDB') + " ");
  }
}

TEST_F(Operations, TheInsertionPictureWaitsForReturn) {
  // Neither key is Return, so the picture must swallow both and go on only at the Enter that
  // follows.
  h.keys.Type("x ");
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_FALSE(seen.screens.empty());
  // The first recorded screen is the one shown at the first key read, which is the insertion
  // picture before the port has been used.
  const std::string& first = seen.screens.front();
  EXPECT_NE(first.find("Make sure EPROM is correctly inserted into the Microcontrol MA1000"),
            std::string::npos);
  EXPECT_NE(first.find("║ NB: The top two pin positions▌├───────────────┤  ║"), std::string::npos)
      << first;
  EXPECT_NE(first.find("║       microcontrol            └───────────────┘  ║"), std::string::npos);
  EXPECT_NE(first.find(" Hit Return when ready.. "), std::string::npos);
  EXPECT_EQ(peer.opens, 1);
  EXPECT_TRUE(h.state.linkOk);
}

TEST_F(Operations, AReadOfAKnownImageIsFree) {
  h.state.imageLoaded = true;
  // Starts false so that the check below proves the call sets it, even though no port is opened.
  // With false as the last argument and an image already loaded, the image, the screen and the
  // serial line stay untouched.
  h.state.linkOk = false;
  SetImage(std::vector<uint8_t>(32768, 0x5A));
  const std::string before = h.Dump();
  ReadEprom(h.state, h.sv(), false);
  EXPECT_TRUE(h.state.linkOk);
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(h.Dump(), before);
  EXPECT_EQ(h.state.image[100], 0x5A);
}

// Every row breaks the read at a different point, from opening the port to the transfer, yet all
// must end in the same state: flags cleared, image bytes kept, port closed as often as opened, and
// the error screen shown.
TEST_F(Operations, AFailedReadEndsOnTheLinkErrorScreen) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    // The space answers the link error screen. The type menu row needs an ESC before it to leave
    // the menu.
    std::string keys;  // after RETURN at the insertion picture
    // Start of the expected message row. Empty means that the row must be entirely empty, which is
    // checked separately because comparing a prefix of length zero would pass for any text.
    std::string errorText;
  };
  const Case cases[] = {
      {"silent line", [](FakeMa1000& p) { p.silent = true; }, " ", ""},
      {"garbage",
       [](FakeMa1000& p) {
         p.noiseEveryMs = 1;
         p.noiseAlphabet = "\x01\x15.=~'Z\x7F\r\n";
       },
       " ", ""},
      {"error text for LB", [](FakeMa1000& p) { p.On("LB", ErrorText("NO EPROM")); }, " ",
       "\r\n'NO EPROM'\r\n+"},
      {"no acknowledgement of R", [](FakeMa1000& p) { p.On("R", NoAcknowledge()); }, " ", ""},
      {"no prompt after LB", [](FakeMa1000& p) { p.On("LB", NoPrompt()); }, " ", ""},
      {"garbage instead of the data",
       [](FakeMa1000& p) {
         p.noiseEveryMs = 2;
         // Noise begins only with R, so the commands before it are answered normally and the
         // failure falls into the transfer.
         p.noiseAfter = "R";
       },
       " ", ""},
      {"transfer cancelled", [](FakeMa1000& p) { p.cancelSendAfter = 40; }, " ", ""},
      {"ESC in the type menu", [](FakeMa1000& p) { p.On("DS", ErrorText("NO SIGNATURE")); },
       "\x1B ", ""},
      {"port cannot open", [](FakeMa1000& p) { p.openError = 16; }, " ", ""},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.eprom = Image(Radio7370, 5);
    c.setup(p);
    // An earlier EPROM: its image and its data file.
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", earlier);
    // Both flags start true, so the checks below show that the failed read cleared them. The old
    // bytes stay in the image but no longer count as loaded.
    hh.state.imageLoaded = true;
    hh.state.epromVerified = true;
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Type(c.keys);
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.linkOk) << c.what;
    EXPECT_FALSE(hh.state.imageLoaded) << c.what;
    EXPECT_FALSE(hh.state.epromVerified) << c.what;
    EXPECT_TRUE(seen.linkError) << c.what;
    // No key left over proves that the program asked for each scripted key, and so that no
    // expected screen was skipped.
    EXPECT_EQ(hh.keys.Remaining(), 0u) << c.what;
    EXPECT_EQ(Head(hh.state.image), earlier) << c.what << ": the image is left as it was";
    EXPECT_EQ(p.opens, p.closes) << c.what;
    EXPECT_EQ(seen.errorRow.substr(0, c.errorText.size()), c.errorText) << c.what;
    if (c.errorText.empty()) {
      EXPECT_EQ(seen.errorRow, "") << c.what;
    }
    // The kit's own report of a port that did not open stays readable on the error screen.
    EXPECT_EQ(seen.openRow, std::string(c.what) == "port cannot open" ? "Error in OpenA2 = 16"
                                                                      : std::string(20, ' '))
        << c.what;
  }
}

TEST_F(Operations, ANoisyLineNeverEndsInAnImage) {
  // Random bytes on the line: whatever the wake-up, the replies and the transfer make of
  // them, the read ends failed, in bounded virtual time.
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.noiseEveryMs = 5;
    p.Seed(seed);
    // Odd seeds run the Radio7370 and even seeds the Radio7340, so the noise meets both command
    // sequences.
    hh.PrepareState(seed % 2 ? Radio7370 : Radio7340);
    hh.keys.Enter();
    // How many of these prompts appear depends on the noise, so four ESC codes cover the possible
    // ones and the test does not check how many remain.
    hh.keys.Codes({27, 27, 27, 27});  // the type menu, the link error screen, a file notice
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.linkOk);
    EXPECT_FALSE(hh.state.imageLoaded);
    EXPECT_EQ(p.opens, p.closes);
  }
}

TEST_F(Operations, ADataFileThatCannotBeCreatedFailsTheRead) {
  // The receive cannot make its file; an older data file elsewhere is not taken instead.
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  // The directory does not exist, so the receive cannot create the file. The valid eprom.dat
  // written above is the bait: loading it would make the read look successful.
  h.state.epromDataFileName = "\\NODIR\\EPROM.DAT";
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.linkOk);
  EXPECT_TRUE(seen.linkError);
  // The trail runs up to R, so the programmer had accepted every command and the failure comes
  // from the file alone.
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R");
  EXPECT_EQ(Head(h.state.image), earlier);
}

TEST_F(Operations, AShortTransferIsNoImage) {
  // The programmer ends the transfer early, after 100 blocks. The line itself works, so the fault
  // shows only when the short file is loaded: a file notice appears instead of the link error
  // screen, and the old image must survive.
  peer.sendBlocks = 100;
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.linkOk);
  EXPECT_FALSE(h.state.imageLoaded);
  EXPECT_TRUE(Saw(" Read past end of file - possible incompatible file"));
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(Head(h.state.image), earlier);
}

TEST_F(Operations, ACorruptedBlockIsSentAgain) {
  // Comparing the whole image afterwards shows that the repeated block replaced the damaged one
  // and was not stored twice or left out.
  peer.corruptBlock = 7;
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  EXPECT_TRUE(h.state.linkOk);
  EXPECT_EQ(Head(h.state.image), peer.eprom);
}

TEST_F(Operations, AWholeDeviceFromTheProgrammerIsLoadedFromItsUpperHalf) {
  // The two halves come from different seeds, so the comparison below can tell which half was
  // loaded. The data file still keeps all 65536 bytes.
  auto device = Image(Radio7370, 1);
  const auto upper = Image(Radio7370, 2);
  device.insert(device.end(), upper.begin(), upper.end());
  peer.eprom = device;
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_TRUE(h.state.linkOk);
  EXPECT_EQ(Head(h.state.image), upper);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")).size(), 65536u);
  // Scaled for 32 KiB, the bar stops at its sixty cells.
  EXPECT_EQ(h.Text(10, 16, 61), std::string(60, '\xDB') + " ");
}

// Programming

class Programming : public Operations {
 protected:
  // Image, data file and upper half come from seeds 44, 45 and 46, so the bytes the programmer
  // receives reveal their source. A size above 32768 appends a second 32 KiB to the data file.
  void Prepare(RadioType type, size_t dataFileSize) {
    Use(type);
    image = Image(type, 44);
    SetImage(image);
    dataFile = Image(type, 45);
    if (dataFileSize > 32768) {
      auto upper = Image(type, 46);
      dataFile.insert(dataFile.end(), upper.begin(), upper.end());
    }
    test::WriteFile(C("eprom.dat"), dataFile);
  }
  std::vector<uint8_t> image, dataFile;
};

// A blank 64k part has its window opened to 0000 and FFFF and is sent the data file; a used one
// keeps the window of its type and gets only the image. The 32k types set no window either way.
// For the whole device, 32768 bytes of the data file's lower half plus the 32768 byte image make
// the 65536 sent.
TEST_F(Programming, BlankAndUsedEpromsGetTheirWindows) {
  struct Case {
    const char* what;
    RadioType type;
    bool blank;
    size_t dataFileSize;
    const char* trail;
    size_t sent;  // bytes the programmer received
    bool lowerHalfOfDataFile;
  };
  const Case cases[] = {
      {"64k blank", Radio7370, true, 32768, "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB",
       32768, false},
      {"64k blank, whole device", Radio7340B, true, 65536,
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB", 65536, true},
      {"64k used", Radio7370S, false, 65536, "DS I2 8000 I5 7FFF DB W I9 N PB", 32768, false},
      {"32k blank", Radio7340, true, 32768, "DS DB W I9 N PB", 32768, false},
      {"32k used", Radio7340S, false, 32768, "DS DB W I9 N PB", 32768, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    const auto img = Image(c.type, 44);
    std::copy(img.begin(), img.end(), hh.state.image.begin());
    auto data = Image(c.type, 45);
    if (c.dataFileSize > 32768) data.insert(data.end(), img.begin(), img.end());
    // The first 32 KiB of this file differ from the image. In the first row the programmer must
    // nevertheless receive the image, so programming has to put it into the file before sending.
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", data);
    if (!c.blank) p.On("DB", ErrorText("NOT BLANK"));
    // One type asks for CRC and the others do not, so the table sends in both modes.
    p.requestCrc = c.type == Radio7340B;
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.operationFailed);
    EXPECT_TRUE(hh.state.epromTypeSet);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    ASSERT_TRUE(p.receiveCompleted);
    // ASSERT and not EXPECT, because the upper half is taken below from offset 32768, which would
    // lie past the end of a shorter vector.
    ASSERT_EQ(p.received.size(), c.sent);
    if (c.lowerHalfOfDataFile) {
      EXPECT_EQ(Head(p.received), Head(data));
      EXPECT_EQ(std::vector<uint8_t>(p.received.begin() + 32768, p.received.end()), img);
    } else {
      EXPECT_EQ(p.received, img);
    }
    // True for the used parts and for the blank Radio7340, which is sent through tempy as well.
    // Only the two blank 64k rows must leave no such file.
    EXPECT_EQ(fs::exists(hh.DriveRoot('C') / "tempy"), !(c.blank && c.type != Radio7340))
        << "tempy is what a window programming sends";
    EXPECT_EQ(hh.Text(12, 10, 32), "       Programming EPROM...     ");
  }
}

TEST_F(Programming, TheSendingScreenShowsTheSizeAndItsBar) {
  struct Case {
    bool blank;
    const char* text;
    // A block is 32768 / 256 = 128 bytes. With 255 blocks drawn, the 64 KiB bar shows 60 * 255 /
    // 512 = 29 cells and the 32 KiB bar 60 * 255 / 256 = 59; with the last block drawn too, they
    // show 30 and 60. Both values pass, so the test does not depend on whether the bar moves
    // before or after the callback.
    int minCells, maxCells;  // when the last of the 256 blocks arrives
  };
  // 32 KiB of data under the 64 KiB bar fill half of it; "tempy" under its own bar all of it.
  const Case cases[] = {{true, "  Sending 64k data to MA1000...   ", 29, 30},
                        {false, "  Sending 32k data to MA1000...   ", 59, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", Image(Radio7370, 45));
    if (!c.blank) p.On("DB", ErrorText("NOT BLANK"));
    std::string text;
    // Stays -1 if block 256 never arrives, which fails the lower limit.
    int cells = -1;
    // The text and bar are sampled during the transfer, because later steps draw over this screen.
    p.onBlockReceived = [&](int block) {
      if (block != 256) return;
      text = hh.Text(12, 10, 34);
      const std::string bar = hh.Text(10, 16, 60);
      cells = static_cast<int>(std::count(bar.begin(), bar.end(), '\xDB'));
    };
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.operationFailed);
    EXPECT_EQ(text, c.text);
    EXPECT_GE(cells, c.minCells);
    EXPECT_LE(cells, c.maxCells);
  }
}

TEST_F(Programming, AKnownTypeIsNotAskedAgain) {
  Prepare(Radio7370, 32768);
  // With the type known, DS and its window settings I2 8000 and I5 7FFF drop out and the trail
  // begins at the blank test.
  h.state.epromTypeSet = true;
  h.keys.Enter();
  ProgramDevice(h.state, h.sv());
  EXPECT_FALSE(h.state.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DB I2 0000 I5 FFFF W I9 N PB");
}

TEST_F(Programming, FailuresEndBeforeAnythingIsProgrammedFromAnIncompleteBuffer) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    // The trail ends with the command at which the row breaks off. PB appears only in the row
    // where programming itself fails, so no earlier failure may reach it.
    const char* trail;
    bool errorScreen;
    // Start of the programmer's message on the error screen. It is empty when no message is
    // announced, which includes the refused window of the type although the programmer did answer
    // with a text.
    std::string errorText;
  };
  const Case cases[] = {
      {"send aborted", [](FakeMa1000& p) { p.cancelReceiveAfter = 10; },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W", true, ""},
      {"window refused", [](FakeMa1000& p) { p.On("FFFF", ErrorText("RANGE")); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF", true, "\r\n'RANGE'"},
      {"W not acknowledged", [](FakeMa1000& p) { p.On("W", NoAcknowledge()); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W", true, ""},
      {"I9 refused", [](FakeMa1000& p) { p.On("N", ErrorText("BAD SETTING")); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N", true, "\r\n'BAD SETTING'"},
      {"programming error", [](FakeMa1000& p) { p.On("PB", ErrorText("PROG FAIL 8012")); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB", true, "\r\n'PROG FAIL 8012'"},
      {"silent line", [](FakeMa1000& p) { p.silent = true; }, "", true, ""},
      {"window of the type refused", [](FakeMa1000& p) { p.On("7FFF", ErrorText("ADDRESS")); },
       "DS I2 8000 I5 7FFF", true, ""},
      {"ESC in the type menu", [](FakeMa1000& p) { p.On("DS", ErrorText("NO SIGNATURE")); }, "DS",
       false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", Image(Radio7370, 45));
    c.setup(p);
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    // Each row has exactly one key after Enter: ESC leaves the type menu, a space answers the link
    // error screen. The check for leftover keys then catches a missing screen.
    if (!c.errorScreen) hh.keys.Esc();
    if (c.errorScreen) hh.keys.Key(' ');
    hh.state.epromTypeSet = false;
    ProgramDevice(hh.state, hh.sv());
    EXPECT_TRUE(hh.state.operationFailed);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(seen.linkError, c.errorScreen);
    // Also holds for rows in which the type was set up before the failure, so the next operation
    // cannot rely on a type from a failed one.
    EXPECT_FALSE(hh.state.epromTypeSet);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    EXPECT_EQ(seen.errorRow.substr(0, c.errorText.size()), c.errorText);
    if (c.errorText.empty()) {
      EXPECT_EQ(seen.errorRow, "");
    }
  }
}

TEST_F(Programming, ABlankTestAnsweredWithAnErrorStillProgramsItsWindow) {
  Prepare(Radio7370, 32768);
  // An error text in reply to DB means a used part here, not a broken link. The window is
  // therefore not widened, and the programmer receives the image instead of the data file.
  peer.On("DB", ErrorText("EPROM NOT BLANK AT 8000"));
  h.keys.Enter();
  ProgramDevice(h.state, h.sv());
  EXPECT_FALSE(h.state.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF DB W I9 N PB");
  EXPECT_EQ(peer.received, image);
  EXPECT_FALSE(seen.linkError);
}

TEST_F(Programming, ADataFileThatCannotBeWrittenIsNeverSent) {
  Prepare(Radio7370, 65536);
  // A directory with this name keeps the program from creating its file there. The port must still
  // be unopened and the old data file intact when the operation gives up.
  fs::create_directory(C("final.$$$"));
  h.keys.Key(' ');
  ProgramDevice(h.state, h.sv());
  EXPECT_TRUE(h.state.operationFailed);
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), dataFile);
}

TEST_F(Programming, AWindowImageThatCannotBeWrittenIsNeverSent) {
  Prepare(Radio7370, 32768);
  peer.On("DB", ErrorText("NOT BLANK"));
  // The directory blocks the file that a used part is sent from. By then the type and the blank
  // test are done, so the trail stops at DB and W is never sent. This is a file failure, so the
  // operator sees a notice naming tempy and not the link error screen.
  fs::create_directory(C("tempy"));
  h.keys.Enter();
  h.keys.Key(' ');  // the file notice
  ProgramDevice(h.state, h.sv());
  EXPECT_TRUE(h.state.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF DB");
  EXPECT_FALSE(seen.linkError);
  EXPECT_TRUE(Saw("tempy"));
}

// COPY EPROM

class Copying : public Operations {
 protected:
  // A copy that gets past LB sends Y96,F5 and waits for its reply, so the fixture scripts one with
  // the prompt. Tests may replace it, as the message test does to add text after the prompt.
  Copying() { peer.On("Y96,F5", PeerReply{true, '.', "+", 20}); }
};

TEST_F(Copying, EscAtTheFirstPromptLeavesThePortAlone) {
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(h.Text(12, 11, 45), "    Hit a key to continue ESCape to exit...  ");
  EXPECT_TRUE(Saw("       Insert the master EPROM to COPY       "));
}

TEST_F(Copying, TheProgrammerIsSetForCopiesWithoutAWindow) {
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  // A read of the same type sends I2 8000 and I5 7FFF after DS; the copy must not, so LB follows
  // directly.
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.Text(3, 18, 55), "                 To EXIT hit ESCape...                 ");
  EXPECT_TRUE(h.IsReverse(3, 18));
  EXPECT_EQ(h.Text(3, 16, 39), "  NOTE: To change EPROM type hit \"C\" ! ");
  EXPECT_EQ(h.Text(3, 9, 52), "  will emit a short \"peep\". If a long \"chirp\" sound ");
  EXPECT_EQ(peer.opens, 1);
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Copying, TheTypeChangesOnEitherCase) {
  h.keys.Type("C");  // the key that starts the copy is no request for a type change
  h.keys.Type("cx");
  // A program that looked only at the number 67 would take F9 for a type change. The trail shows
  // one DS from the start and one each for 'c' and 'C', so 'x' and F9 added none.
  h.keys.Extended(67);  // F9, whose scan code is the code of 'C'
  h.keys.Type("C");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5 DS DS");
  EXPECT_FALSE(seen.linkError);
}

TEST_F(Copying, AProgrammerMessageIsShownWithoutItsApostrophes) {
  struct Case {
    const char* what;
    std::string sent;
    std::string shown;
    uint64_t minimumMs;  // the monitor waited this long for the closing apostrophe
  };
  const Case cases[] = {
      {"whole message", "'VERIFY ERROR 0012'", "VERIFY ERROR 0012", 0},
      {"no closing apostrophe", "'HALF A MESS", "HALF A MESS", 5000},
      {"control bytes", "'A\x1B[2J\x07Z'", "A\x1B[2J\x07Z", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    // The message follows the prompt of the copy setting.
    p.On("Y96,F5", PeerReply{true, '.', "+" + c.sent, 20});
    uint64_t startMs = 0;
    std::string row20;
    bool reverse = false;
    // The first key read marks the start of the copy and the second samples row 20. The message
    // must therefore be on the screen before the monitor reads its second key.
    hh.keys.OnRead([&](int n) {
      if (n == 1) startMs = hh.clock.NowMs();
      if (n == 2) {
        // One column more than the text is read, so an apostrophe left at the end would show in
        // place of the expected space.
        row20 = hh.Text(2, 20, static_cast<int>(c.shown.size()) + 1);
        reverse = hh.IsReverse(2, 20);
      }
    });
    hh.keys.Type("xz");
    hh.keys.Esc();
    CopyEprom(hh.state, hh.sv());
    EXPECT_EQ(row20, c.shown + " ");
    EXPECT_TRUE(reverse);
    EXPECT_TRUE(hh.sound.tones.empty()) << "a BEL from the line is drawn, not sounded";
    EXPECT_GE(hh.clock.NowMs() - startMs, c.minimumMs);
    // The upper limit shows that a complete message does not wait for the five seconds that an
    // unclosed one needs.
    EXPECT_LE(hh.clock.NowMs() - startMs, c.minimumMs + 1000);
  }
}

TEST_F(Copying, ATypeChangeLeftWithEscEndsOnTheLinkErrorScreen) {
  // The first DS gets the default reply and later ones the error, so the copy starts normally and
  // only the type change runs into the type menu.
  peer.Once("DS", PeerReply{});
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Type("x");
  h.keys.Type("c");
  h.keys.Esc();      // leaves the type menu
  h.keys.Type("c");  // the link is down: nothing is sent, no menu
  h.keys.Esc();      // leaves the copy loop
  h.keys.Key(' ');   // the link error screen
  CopyEprom(h.state, h.sv());
  // 'c' was typed twice but only one DS follows the copy setting, so the second request sent
  // nothing over the failed link.
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5 DS");
  EXPECT_TRUE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST_F(Copying, EscInTheFirstTypeMenuShowsNoErrorScreen) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  // Leaving the first type menu ends the copy before LB. The port was already open, so it must
  // still be closed once.
  EXPECT_EQ(peer.CommandTrail(), "DS");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Copying, AFailedLoadShowsTheProgrammersText) {
  peer.On("LB", ErrorText("NO MASTER"));
  // The 'x' starts the copy and the space answers the link error screen. The trail below stops at
  // LB, so the copy setting is never sent after a failed load.
  h.keys.Type("x ");
  CopyEprom(h.state, h.sv());
  EXPECT_TRUE(seen.linkError);
  EXPECT_EQ(seen.errorRow.substr(0, 13), std::string("\r\n'NO MASTER'"));
  EXPECT_TRUE(seen.errorRowReverse);
  EXPECT_EQ(peer.CommandTrail(), "DS LB");
}

// The operator at the copy monitor: a key to begin, then nothing for a minute, then ESC.
// Counts every look the program takes at the keyboard, so that a monitor that polls shows.
class IdleOperator : public Keyboard {
 public:
  explicit IdleOperator(VirtualClock& clock) : clock_(clock) {}
  std::function<void()> onFirstLook;  // the monitor has begun
  std::function<void()> onLook;
  int looks = 0;
  uint64_t begunMs = 0;

  // The first call returns the starting key at once. The second must come only when ESC is due,
  // and done_ then keeps ESC from being offered again.
  int ReadCode() override {
    if (!begun_) {
      begun_ = true;
      return 'x';
    }
    EXPECT_TRUE(Due()) << "a key was read before any was typed";
    done_ = true;
    return 27;
  }
  bool KeyPressed() override {
    Look();
    return Due();
  }
  void Flush() override {}
  // Waits on the line for the shorter of the caller's limit and the time left until ESC. With
  // 59500 ms gone and a limit of 1000, it waits at most 500, so the virtual clock does not run
  // past the key.
  Woken WaitKeyOrLine(SerialPort& line, int milliseconds) override {
    Look();
    if (Due()) return Woken::Key;
    const int untilKey = static_cast<int>(begunMs + kIdleMs - clock_.NowMs());
    if (line.WaitReadable(std::min(milliseconds, untilKey))) return Woken::Line;
    return Due() ? Woken::Key : Woken::Time;
  }
  static constexpr uint64_t kIdleMs = 60000;

 private:
  void Look() {
    ++looks;
    // The idle minute counts from the first look and not from construction, so the time spent on
    // starting the copy is left out. begunMs is set before onFirstLook, whose message is timed
    // from the same moment.
    if (looks == 1) {
      begunMs = clock_.NowMs();
      if (onFirstLook) onFirstLook();
    }
    if (onLook) onLook();
  }
  // Until the first look begunMs is still 0, and a clock already past 60000 would make ESC due too
  // early; the test on looks prevents that.
  bool Due() const { return looks > 0 && !done_ && clock_.NowMs() >= begunMs + kIdleMs; }
  VirtualClock& clock_;
  bool begun_ = false;
  bool done_ = false;
};

TEST_F(Copying, AnIdleMonitorSleepsUntilAKeyOrTheLineAndShowsAMessageAsItArrives) {
  // The harness keyboard returns scripted keys without regard to time, so this test builds its own
  // Ui and Services around the idle operator and takes the rest from the harness.
  IdleOperator op(h.clock);
  Ui ui(h.console, op, h.sound);
  Services sv{ui, h.clock, *h.drives, h.serial, h.printer};
  uint64_t shownMs = 0;
  op.onFirstLook = [&] { peer.Emit("'BLANK CHECK FAIL'", 30000); };
  // The screen is checked only when the program looks at the keyboard. shownMs is therefore the
  // first look after the message was drawn, and a monitor that slept through the arrival would
  // give a late value.
  op.onLook = [&] {
    if (shownMs == 0 && h.Text(2, 20, 16) == "BLANK CHECK FAIL") shownMs = h.clock.NowMs();
  };
  CopyEprom(h.state, sv);
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  const uint64_t idleMs = h.clock.NowMs() - op.begunMs;
  EXPECT_GE(idleMs, IdleOperator::kIdleMs);
  EXPECT_LE(idleMs, IdleOperator::kIdleMs + 100) << "ESC is taken as soon as it is typed";
  // A few looks a second at most while nothing happens (a 10 ms poll would be 6000).
  EXPECT_LE(op.looks, static_cast<int>(3 * IdleOperator::kIdleMs / 1000)) << op.looks;
  // ASSERT, because with shownMs still 0 the unsigned subtraction below would wrap to a huge
  // number and hide the real cause.
  ASSERT_NE(shownMs, 0u) << h.Dump();
  EXPECT_LE(shownMs - op.begunMs, 30000u + 100u) << "the message waited for a time-out";
}

TEST(CopyMessage, MarksAndApostrophesAreRemoved) {
  struct Case {
    const char* collected;
    const char* text;
  };
  // The collected text starts with a mark that is dropped, and a closing apostrophe is dropped if
  // there is one. A message cut short keeps its last letter, and a mark alone or with just the
  // apostrophe gives an empty text.
  const Case cases[] = {{"~ERR'", "ERR"}, {"~ERR", "ERR"}, {"~'", ""}, {"~", ""}};
  for (const auto& c : cases) EXPECT_EQ(CopyMessageText(c.collected), c.text) << c.collected;
}

}  // namespace
}  // namespace tavir
