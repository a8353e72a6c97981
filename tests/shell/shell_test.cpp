/*
 * Runs the start-up, the model menu, the serial set-up, the banner and the main loop on a test
 * harness, then checks the screen, the program state and the files left on its drives. A test
 * queues its keys first and then makes the call, which uses them up in order, so the queue has to
 * match the screens passed through. What shows only while a menu waits is checked in a hook set
 * with OnRead, which runs at a key read and can look at the screen of that moment. Free disk space
 * is a function each test can replace, and the serial port is the harness's own.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "state/main_menu_items.h"
#include "support/bounded.h"
#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

// The fixture is built anew for each test, so drives, screen and state start fresh. Within one
// test they carry over from call to call, which is why the table loops below build a harness per
// case.
class StartupTest : public ::testing::Test {
 protected:
  test::Harness h;
  std::string Lines() {
    std::string all;
    for (int r = 1; r <= 5; ++r) all += h.Row(r) + "\n";
    return all;
  }
};

TEST_F(StartupTest, DriveParameters) {
  struct Case {
    std::string parameter;
    bool valid;
  };
  // The form is one letter and a colon with nothing after it: "d" lacks the colon, ":d" has the
  // order wrong and "d:\" has a tail. Either case of the letter passes. J is accepted and k is
  // not, which pins the upper end of the range.
  const Case cases[] = {{"a:", true},    {"J:", true}, {"c:", true}, {"k:", false}, {"d", false},
                        {"d:\\", false}, {"D:", true}, {"", false},  {":d", false}, {"dd", false}};
  for (const auto& c : cases) EXPECT_EQ(IsDriveParameter(c.parameter), c.valid) << c.parameter;
}

TEST_F(StartupTest, InvalidDriveIsReportedAndSkipsTheSpaceTest) {
  // Five bytes would bring the disk space message if the space were tested. The blank second row,
  // where its advice to delete files would stand, shows that the test was skipped.
  h.drives->freeBytes = [](int) { return int64_t{5}; };
  Startup(h.state, h.sv(), {"d"});
  EXPECT_EQ(h.Row(1).substr(0, 47),
            "Drive specified in command line is not valid !" + std::string(" "));
  EXPECT_EQ(h.Row(2), std::string(77, ' '));
  EXPECT_TRUE(h.state.startup.driveInvalid);
  // The parameter is kept as typed even though it was refused, so the invalid flag has to be
  // looked at before the drive is used.
  EXPECT_EQ(h.state.startup.channelDrive, "d");
}

TEST_F(StartupTest, FreeSpaceThresholdIs70Bytes) {
  struct Case {
    std::vector<std::string> params;
    int64_t free;
    std::string first;  // expected first line, empty for none
  };
  // 69 and 70 sit on either side of the limit: 70 bytes are enough. A negative answer counts as
  // too little space as well.
  const Case cases[] = {
      {{}, 69, "Insufficient Disk Space on default drive to run programmer !"},
      {{}, 70, ""},
      {{}, -1, "Insufficient Disk Space on default drive to run programmer !"},
      {{"c:"}, 69, "Insufficient Disk Space on drive c: to run programmer !"},
      {{"c:", "x.dat"}, 100000, ""},
  };
  for (const auto& c : cases) {
    test::Harness local;
    // Starts at a value no case expects, so the check below also fails if the free space is never
    // asked for.
    int asked = -1;
    local.drives->freeBytes = [&](int drive) {
      asked = drive;
      return c.free;
    };
    Startup(local.state, local.sv(), c.params);
    // The drive number is 0 for the default drive, otherwise the letter's place in the alphabet:
    // c: gives 3.
    EXPECT_EQ(asked, c.params.empty() ? 0 : 3);
    if (c.first.empty()) {
      EXPECT_EQ(local.Row(1), std::string(77, ' '));
    } else {
      EXPECT_EQ(local.Row(1).substr(0, c.first.size()), c.first);
      EXPECT_EQ(local.Row(2).substr(0, 44), "Delete Some Channel Files or Use a New Disk.");
    }
  }
}

TEST_F(StartupTest, AnotherDriveGetsChansAsItsCurrentDirectoryTheDefaultStays) {
  const fs::path d = h.AddDrive('D');
  h.drives->freeBytes = [](int) { return int64_t{1000}; };
  Startup(h.state, h.sv(), {"d:"});
  EXPECT_TRUE(fs::is_directory(d / "CHANS"));
  EXPECT_EQ(h.drives->CurrentDir('D'), "\\CHANS");
  EXPECT_EQ(h.drives->DefaultDrive(), 'C');
  EXPECT_EQ(h.drives->CurrentDir('C'), "\\");
  // A channel file named with the drive prefix lands in CHANS.
  EXPECT_EQ(h.drives->WriteAll("d:NAME.70", {1, 2}), 0);
  // The name has a drive but no leading backslash, so it is resolved against D's current
  // directory. It would land in the root if the start-up had only created CHANS without changing
  // to it.
  EXPECT_TRUE(fs::exists(d / "CHANS" / "NAME.70"));
  // A second start finds CHANS already there and goes on.
  test::Harness again;
  Startup(h.state, h.sv(), {"D:"});
  EXPECT_EQ(h.drives->CurrentDir('D'), "\\CHANS");
}

TEST_F(StartupTest, TheDefaultDriveIsLeftAlone) {
  h.drives->freeBytes = [](int) { return int64_t{1000}; };
  // C is already the default drive here, so naming it has to act like naming none: no CHANS is
  // made and the current directory stays the root.
  Startup(h.state, h.sv(), {"C:"});
  EXPECT_FALSE(fs::exists(h.DriveRoot('C') / "CHANS"));
  EXPECT_EQ(h.drives->CurrentDir('C'), "\\");
  EXPECT_EQ(h.Row(1), std::string(77, ' '));
}

TEST_F(StartupTest, DataFileNameFollowsTheSecondParameter) {
  struct Case {
    std::vector<std::string> params;
    std::string name;
  };
  // A long name is cut to its first 14 characters, the extension counting like the rest, so
  // "averyveryverylongname.dat" loses its ".dat" altogether.
  const Case cases[] = {{{}, "eprom.dat"},
                        {{"c:"}, "eprom.dat"},
                        {{"c:", "radio1.dat"}, "radio1.dat"},
                        {{"c:", "averyveryverylongname.dat"}, "averyveryveryl"}};
  for (const auto& c : cases) {
    test::Harness local;
    local.drives->freeBytes = [](int) { return int64_t{1000}; };
    Startup(local.state, local.sv(), c.params);
    local.keys.Enter();  // choose the 7340B
    SelectTcvrType(local.state, local.sv());
    EXPECT_EQ(local.state.startup.epromDataFileName, c.name);
  }
}

class SerialSettingsTest : public ::testing::Test {
 protected:
  test::Harness h;
  fs::path File() { return h.DriveRoot('C') / "serial.437"; }
};

TEST_F(SerialSettingsTest, LoadingTheSettingsFile) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool present;
    uint16_t baud, port;
  };
  // The file is two little-endian words, baud rate then port: C0 12 is 0x12C0 = 4800, and 00 4B is
  // 0x4B00 = 19200. A file too short for both words gives the defaults for both, and a fifth byte
  // is ignored.
  const Case cases[] = {
      {{0xC0, 0x12, 0x02, 0x00}, true, 4800, 2},
      {{0x80, 0x25}, true, 9600, 1},  // one word only: defaults
      {{}, false, 9600, 1},
      {{0x00, 0x4B, 0x01, 0x00, 0xFF}, true, 19200, 1},
  };
  for (const auto& c : cases) {
    fs::remove(File());
    if (c.present) test::WriteFile(File(), c.bytes);
    // Neither value is a default, so a load that left the settings untouched would fail the cases
    // that expect 9600 and COM1.
    h.state.startup.serial = SerialSettings{2400, 2};
    LoadSerialSettings(h.state, h.sv());
    EXPECT_EQ(h.state.startup.serial.baudRate, c.baud);
    EXPECT_EQ(h.state.startup.serial.comPort, c.port);
  }
}

TEST_F(SerialSettingsTest, FifoOrEndlessDeviceGivesTheDefaults) {
  struct Case {
    const char* what;
    bool fifo;
  };
  for (const Case c : {Case{"a FIFO without a writer", true}, Case{"a link to /dev/zero", false}}) {
    SCOPED_TRACE(c.what);
    // Removes the link itself and not its target. The name has to be free, since neither a FIFO
    // nor a link can be created over an existing entry.
    fs::remove(File());
    if (c.fifo)
      ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", File());
    h.state.startup.serial = SerialSettings{2400, 2};
    {
      // A plain open of a FIFO for reading blocks until a writer comes, and /dev/zero has no end
      // to read up to. The inner block keeps the bound, with its 256 MiB (256 << 20), to the load
      // alone.
      const test::Bounded bounded(10, size_t{256} << 20);
      LoadSerialSettings(h.state, h.sv());
    }
    EXPECT_EQ(h.state.startup.serial.baudRate, 9600);
    EXPECT_EQ(h.state.startup.serial.comPort, 1);
  }
  // Only the two words are read from a longer file.
  fs::remove(File());
  // One mebibyte of 0x11 behind the two real words. Words taken from anywhere in the filler would
  // be 0x1111 = 4369, which matches neither expected value.
  std::vector<uint8_t> longFile(1 << 20, 0x11);
  longFile[0] = 0xC0, longFile[1] = 0x12, longFile[2] = 0x02, longFile[3] = 0x00;
  test::WriteFile(File(), longFile);
  LoadSerialSettings(h.state, h.sv());
  EXPECT_EQ(h.state.startup.serial.baudRate, 4800);
  EXPECT_EQ(h.state.startup.serial.comPort, 2);
}

TEST_F(SerialSettingsTest, Titles) {
  EXPECT_EQ(SerialSetupTitle({4800, 2}), "CURRENT SELECTION IS COM2 AT 4800 BAUD, ESC to Exit");
  EXPECT_EQ(SerialSetupTitle({19200, 1}), "CURRENT SELECTION IS COM1 AT 19200 BAUD, ESC to Exit");
  // A port that is neither 1 nor 2, here 7, is titled COM2.
  EXPECT_EQ(SerialSetupTitle({9600, 7}), "CURRENT SELECTION IS COM2 AT 9600 BAUD, ESC to Exit");
  // A rate outside the four is shown as read from the file.
  EXPECT_EQ(SerialSetupTitle({1200, 1}), "CURRENT SELECTION IS COM1 AT 1200 BAUD, ESC to Exit");
}

TEST_F(SerialSettingsTest, ChangeSetupSavesAndReturnsToTheModelMenu) {
  h.PrepareState(Radio7340);
  int modelMenus = 0;
  bool inModelMenu = false;
  h.keys.OnRead([&](int) {
    const bool now = h.Text(1, 1, 17) == "SELECT TCVR TYPE ";
    // The hook runs at each key read, and the menu stays up for many of them. Counting only the
    // change from not shown to shown makes one visit count once, however many arrow keys it takes.
    if (now && !inModelMenu) {
      ++modelMenus;
      if (modelMenus == 2) {
        EXPECT_TRUE(h.IsReverse(2, 4));  // highlight back on item 1
      }
    }
    inModelMenu = now;
  });
  // Item 6 (Change SETUP): right five times; then COM2, 19200 baud, ESC; then 7370.
  h.keys.Extended(77).Extended(77).Extended(77).Extended(77).Extended(77).Enter();
  h.keys.Extended(77).Enter();                                         // COM2
  // The highlight stays on the item just chosen, so the count goes on from COM2: item 2 plus four
  // steps is item 6, 19200 baud.
  h.keys.Extended(77).Extended(77).Extended(77).Extended(77).Enter();  // 19200
  h.keys.Esc();
  h.keys.Extended(77).Extended(77).Enter();  // 7370
  SelectTcvrType(h.state, h.sv());
  EXPECT_EQ(h.state.work.radioType, Radio7370);
  EXPECT_EQ(modelMenus, 2);
  // 19200 is 0x4B00, low byte first, followed by port 2: the same layout the load expects.
  EXPECT_EQ(test::ReadFile(File()), (std::vector<uint8_t>{0x00, 0x4B, 0x02, 0x00}));
  EXPECT_EQ(h.state.work.limits.maxChannels, 501);
}

TEST_F(SerialSettingsTest, SetupTitleFollowsTheChoices) {
  h.state.startup.serial = SerialSettings{4800, 2};
  std::vector<std::string> titles;
  // The title is 51 characters with a four-digit rate, so the 52nd read here is the blank after
  // it. The last title collected is the one on screen when ESC is read, after COM1 was chosen.
  h.keys.OnRead([&](int) { titles.push_back(h.Text(1, 1, 52)); });
  h.keys.Enter();  // COM1
  h.keys.Esc();
  SerialSetup(h.state, h.sv());
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles.front(), "CURRENT SELECTION IS COM2 AT 4800 BAUD, ESC to Exit ");
  EXPECT_EQ(titles.back(), "CURRENT SELECTION IS COM1 AT 4800 BAUD, ESC to Exit ");
}

TEST(TcvrType, EscapeShowsTheMenuAgainAndEveryItemMapsToItsModel) {
  struct Case {
    int rights;
    RadioType type;
  };
  const Case cases[] = {
      {0, Radio7340B}, {1, Radio7340}, {2, Radio7370}, {3, Radio7340S}, {4, Radio7370S}};
  for (const auto& c : cases) {
    test::Harness h;
    // The model menu cannot be left without a choice. After each ESC it starts over on its first
    // item, so the steps to the right still count from the 7340B.
    h.keys.Esc().Esc();
    for (int i = 0; i < c.rights; ++i) h.keys.Extended(77);
    h.keys.Enter();
    SelectTcvrType(h.state, h.sv());
    EXPECT_EQ(h.state.work.radioType, c.type);
    EXPECT_EQ(h.state.work.limits.modelId, ModelIdOf(c.type));
  }
}

TEST(Banner, TextsAndTheWaitForReturn) {
  test::Harness h;
  h.keys.OnRead([&](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(21, 8, 43), "      Press  <RETURN> to Continue          ");
    EXPECT_EQ(h.Text(21, 10, 43), "     TAVIR OPTION 437HX PROGRAMMER         ");
    EXPECT_EQ(h.Text(21, 11, 43), " for 7340/7370 Series SSB TRANSCEIVERS.    ");
    EXPECT_EQ(h.Text(21, 12, 33), " PC Version 3.22     MA1000 Ver. ");
    EXPECT_TRUE(h.IsReverse(21, 10));
    EXPECT_FALSE(h.IsReverse(21, 8));
    // The date of the program's own file: dd/mm/yyyy with width-2 fields.
    const std::string date = h.Text(54, 12, 10);
    // The date starts at column 54, directly after the 33 characters read from column 21. Its
    // digits depend on the file, so only the separators are checked; their fixed places need
    // two-digit day and month fields.
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
  });
  // Letters, a blank and a two-code key come before the RETURN. None of them may end the wait, and
  // the empty queue afterwards shows that they were all read.
  h.keys.Type("x ").Codes({0, 59}).Enter();
  ShowBanner(h.state, h.sv());
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(h.Text(1, 2, 8), " Wait.  ");
}

TEST(Banner, VersionText) {
  EXPECT_EQ(VersionText(), "3.22   ");
}

class ProgramTest : public ::testing::Test {
 protected:
  test::Harness h;
  void SetUp() override {
    // Far above the 70 bytes the start-up asks for, so no disk space message gets in the way.
    h.drives->freeBytes = [](int) { return int64_t{100000}; };
  }
};

TEST_F(ProgramTest, BannerModelMenuEscapeEndsWithZero) {
  h.keys.Enter();               // banner
  h.keys.Extended(77).Enter();  // 7340
  bool sawMenu = false;
  h.keys.OnRead([&](int reads) {
    // Reads count from 0 and an arrow key takes two: the banner's Enter is read 0, the arrow 1 and
    // 2, the Enter on the model 3. Read 4 is therefore the first one in the main menu.
    if (reads == 4) {
      sawMenu = h.Text(1, 1, 16) == "SELECT FUNCTION " && h.Text(64, 3, 12) == " RADIO 7340 ";
    }
  });
  h.keys.Esc();
  EXPECT_EQ(Main(h.state, h.sv(), {}), 0);
  EXPECT_TRUE(sawMenu);
  EXPECT_EQ(h.console.WindowWidth(), 80);  // the whole screen again
  EXPECT_EQ(h.console.RowText(1), std::string(80, ' '));
  EXPECT_TRUE(h.console.CursorVisible());
}

TEST_F(ProgramTest, ExitProgramItemEndsLikeEscape) {
  h.keys.Enter().Enter();    // banner, 7340B
  h.keys.Type("e").Enter();  // EXIT PROGRAM
  EXPECT_EQ(Main(h.state, h.sv(), {}), 0);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST_F(ProgramTest, NewFileRadioBeepsResetsAndAsksTheModelWithoutBanner) {
  h.keys.Enter();                            // banner
  h.keys.Extended(77).Extended(77).Enter();  // 7370
  h.keys.Type("n").Enter();                  // NEW FILE/RADIO
  bool bannerAgain = false;
  bool firstItemHighlighted = false;
  h.keys.OnRead([&](int) {
    // The banner is rightly on the screen at the first read, so the first reads are left out. Any
    // later sight of it means it was shown again.
    if (h.ScreenHas("TAVIR OPTION 437HX PROGRAMMER") && h.keys.ReadCount() > 1) bannerAgain = true;
    // With one key left, the program is about to read the final ESC, in the main menu reached
    // after the second choice of model.
    if (h.keys.Remaining() == 1)
      firstItemHighlighted = h.IsReverse(2, 4) && h.Text(64, 3, 13) == " RADIO 7340S ";
  });
  h.keys.Extended(77).Extended(77).Extended(77).Enter();  // 7340S
  h.keys.Esc();
  ChannelNode* ref = h.state.work.workingList.head();
  // A channel and changed settings that the reset must clear.
  InsertAfter(ref, Radio7370);
  h.state.work.configuration.optionSN = true;
  EXPECT_EQ(Main(h.state, h.sv(), {}), 0);
  EXPECT_FALSE(bannerAgain);
  EXPECT_EQ(h.state.work.radioType, Radio7340S);
  EXPECT_TRUE(h.state.work.workingList.empty());
  EXPECT_FALSE(h.state.work.configuration.optionSN);
  ASSERT_FALSE(h.sound.tones.empty());
  EXPECT_EQ(h.sound.tones.back(), (std::pair<int, int>{1736, 200}));
  EXPECT_TRUE(firstItemHighlighted);
}

TEST_F(ProgramTest, WithoutAnEpromTheFunctionsThatNeedOneComeBack) {
  // No programmer answers (the port does not open): each function that needs the EPROM asks
  // for it to be inserted, shows the link error and comes back to the menu without opening
  // its own screens.
  h.keys.Enter().Enter();  // banner, 7340B
  int linkErrors = 0;
  bool ownScreen = false;
  h.keys.OnRead([&](int) {
    if (h.ScreenHas("Reset MA1000, check cables and try again.")) ++linkErrors;
    // Both texts are needed, because SELECT FILE is also the caption of a main menu item.
    if (h.ScreenHas("SELECT FILE") && h.ScreenHas("Free")) ownScreen = true;
  });
  // Each round uses up exactly its own keys: the choice, the answer to the insert request and the
  // key that clears the link error. A function that went on to its own screen would take keys
  // meant for the next round.
  for (char item : {'s', 'p', 'c', 'p'}) {
    h.keys.Type(std::string(1, item)).Enter();
    h.keys.Enter();   // the EPROM is in the socket
    h.keys.Key(' ');  // the link error
  }
  h.keys.Esc();
  EXPECT_EQ(Main(h.state, h.sv(), {}), 0);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(linkErrors, 4);
  EXPECT_FALSE(ownScreen);
  EXPECT_FALSE(h.state.link.linkOk);
  // One open per round: a failed link is tried afresh by the next function and not remembered as
  // failed.
  EXPECT_EQ(h.serial.opens, 4);
}

TEST_F(ProgramTest, EndOfInputWhileAMenuWaitsEndsCleanly) {
  h.keys.Enter().Enter();
  // Both Enters are used up by the banner and the model menu, so the main menu finds the input
  // closed. The exception has to pass out of Main, as a menu that went on waiting would never
  // return.
  h.keys.CloseAtEnd();
  EXPECT_THROW(Main(h.state, h.sv(), {}), InputClosed);
}

TEST_F(ProgramTest, OverrunGuard) {
  h.state.flow.overrunGuard = 'x';
  bool shown = false;
  h.keys.OnRead([&](int reads) {
    if (reads == 0) shown = h.ScreenHas(" Memory over-run error !");
  });
  // Enter clears the message and ESC leaves the menu. The main loop is called directly, so no keys
  // are needed for banner or model.
  h.keys.Enter().Esc();
  MainLoop(h.state, h.sv());
  EXPECT_TRUE(shown);
  EXPECT_EQ(h.sound.tones.size(), 1u);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

// A menu built from entries: each entry's number is its place, and an answer finds the entry
// of its item; ESC none.
TEST(MenuEntries, TheMainMenuIsItsEntriesInTheirPlaces) {
  for (RadioType type : {Radio7340, Radio7370S}) {
    const std::vector<MainMenuEntry> entries = MainMenuEntries(type);
    const MenuData m = MainMenuData(type);
    ASSERT_EQ(entries.size(), 10u);
    ASSERT_EQ(m.itemCount, 10);
    EXPECT_EQ(m.title, "SELECT FUNCTION ");
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].item, static_cast<int16_t>(i + 1));
      EXPECT_EQ(m.items[i], entries[i].caption);
      EXPECT_EQ(m.helpLines[i], entries[i].help);
      EXPECT_NE(entries[i].handler, nullptr);
      // The result points into the vector passed in, so it is good only while that vector lives
      // unchanged.
      EXPECT_EQ(ChosenEntry(entries, MenuAnswer{entries[i].item, false}), &entries[i]);
      // The ESC flag wins over a valid item number in the same answer.
      EXPECT_EQ(ChosenEntry(entries, MenuAnswer{entries[i].item, true}), nullptr);
    }
    // The items that other screens name stand where the menu shows them.
    EXPECT_EQ(m.items[ItemReadEprom - 1], " [ READ EPROM    ]");
    // Item numbers count from 1 and the captions from 0, hence the subtraction here and around it.
    EXPECT_EQ(m.items[ItemProgramEprom - 1], " [ PROGRAM EPROM ]");
    EXPECT_EQ(m.items[ItemChannelEntry - 1], " [ CHANNEL ENTRY ]");
    EXPECT_EQ(m.items[ItemExitProgram - 1], " [ EXIT PROGRAM  ]");
    EXPECT_EQ(ChosenEntry(entries, MenuAnswer{11, false}), nullptr);
  }
}

TEST(MenuEntries, EachSerialSetupItemSetsWhatItsCaptionSays) {
  const std::vector<SerialSetupEntry> entries = SerialSetupEntries();
  ASSERT_EQ(entries.size(), 6u);
  const SerialSettings want[] = {{9600, 1}, {9600, 2}, {2400, 2}, {4800, 2}, {9600, 2}, {19200, 2}};
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].caption);
    EXPECT_EQ(entries[i].item, static_cast<int16_t>(i + 1));
    // Set anew for each entry so that no choice builds on the one before. A handler changes one
    // field and leaves the other: 2400 baud turns {9600, 2} into {2400, 2}.
    SerialSettings serial{9600, 2};
    entries[i].handler(serial);
    EXPECT_EQ(serial.baudRate, want[i].baudRate);
    EXPECT_EQ(serial.comPort, want[i].comPort);
    const std::string caption = entries[i].caption;
    if (i < 2)
      EXPECT_NE(caption.find("COM" + std::to_string(serial.comPort)), std::string::npos);
    else
      EXPECT_NE(caption.find(std::to_string(serial.baudRate) + " baud"), std::string::npos);
  }
}

}  // namespace
}  // namespace tavir

namespace tavir {
namespace {

// The start-up takes the working directory; a second programmer there is told who has it
// and where to go, and nothing of the directory changes for it.
TEST(WorkingDirectory, ASecondProgrammerIsToldWhoWorksThereAndToGoElsewhere) {
  test::TempDir dir;
  // Has to stay alive until the end of the test, since the directory must still be taken when the
  // second lock tries for it.
  DirectoryLock first;
  std::string refusal;
  ASSERT_TRUE(TakeWorkingDirectory(first, dir.str(), refusal));
  EXPECT_EQ(refusal, "");
  const std::filesystem::path file = dir.path() / kWorkingDirectoryLock;
  ASSERT_TRUE(std::filesystem::exists(file));
  // Noted before the second attempt, so that the comparison further down shows the refused attempt
  // did not write to the lock file.
  const auto written = std::filesystem::last_write_time(file);
  DirectoryLock second;
  EXPECT_FALSE(TakeWorkingDirectory(second, dir.str(), refusal));
  // Both locks are held by this one process, so the number in the message is the test's own. The
  // lock therefore has to conflict within a process too, not just between two.
  EXPECT_EQ(refusal, "programmer: the directory " + dir.str() +
                         "\nis in use by another programmer (process " + std::to_string(getpid()) +
                         ").\nEach MA1000 needs a directory of its own: start this programmer "
                         "in another one.\n");
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  // The single entry is the lock file itself: the refused attempt left nothing else behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  // Another directory is another programmer's.
  test::TempDir other;
  DirectoryLock third;
  // Succeeds while the first lock is still held, so the lock belongs to the directory and not to
  // the machine or the process.
  EXPECT_TRUE(TakeWorkingDirectory(third, other.str(), refusal));
}

}  // namespace
}  // namespace tavir
