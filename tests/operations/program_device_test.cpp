// The device part of PROGRAM EPROM against the in-process MA1000: windows, blank test,
// transfer, ESC and keys during the waits.
#include <gtest/gtest.h>

#include "operations/eprom_operations.h"
#include "operations/operations_fixture.h"

namespace tavir {
namespace {

using namespace ops_test;

// Programming

class Programming : public Operations {
 protected:
  // Leaves three different images in play: seed 44 in the state, 45 in the lower 32 KiB of
  // eprom.dat and 46 above it. What was sent or left on disk can so be traced to its source. A
  // size over 32768 gives a file of 65536 bytes, whatever the exact number.
  void Prepare(RadioType type, size_t dataFileSize) {
    Use(type);
    // Use has just inserted a part holding an image, so this has to come after it for the blank
    // test to find a blank part.
    peer.InsertPart(std::vector<uint8_t>(PartBytes(type), 0xFF));  // a blank part
    image = Image(type, 44);
    SetImage(image);
    dataFile = Image(type, 45);
    if (dataFileSize > 32768) {
      auto upper = Image(type, 46);
      dataFile.insert(dataFile.end(), upper.begin(), upper.end());
    }
    test::WriteFile(C("eprom.dat"), dataFile);
  }
  // What the state and eprom.dat held before the operation. The failure tests compare against
  // these to show that neither was touched.
  std::vector<uint8_t> image, dataFile;
};

// The model and the blank test together choose the window. Only a blank 64 KiB part gets I2 0000
// I5 FFFF after DB and takes 65536 bytes; a used one keeps the window 8000 set before DB and takes
// the 32768 bytes of the image.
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
      {"64k blank, whole device", Radio7340B, true, 65536,
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB", 65536, true},
      {"64k used", Radio7370S, false, 65536, "DS I2 8000 I5 7FFF DB W I9 N PB", 32768, false},
      {"32k blank", Radio7340, true, 32768, "DS DB W I9 N PB", 32768, false},
      {"32k used", Radio7340S, false, 32768, "DS DB W I9 N PB", 32768, false},
  };
  // Each case has its own harness and programmer, so keys, command trail and drive C start fresh.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    const auto img = Image(c.type, 44);
    std::copy(img.begin(), img.end(), hh.state.eprom.image.begin());
    auto data = Image(c.type, 45);
    if (c.dataFileSize > 32768) data.insert(data.end(), img.begin(), img.end());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", data);
    p.InsertPart(c.blank ? std::vector<uint8_t>(PartBytes(c.type), 0xFF)
                         : UsedPartFor(c.type, img));
    // One case asks for CRC and the other three do not, so both ways of starting the transfer are
    // run.
    p.requestCrc = c.type == Radio7340B;
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.flow.operationFailed);
    EXPECT_TRUE(hh.state.socket.epromTypeSet());
    EXPECT_EQ(p.CommandTrail(), c.trail);
    ASSERT_TRUE(p.receiveCompleted);
    EXPECT_EQ(p.receivedWithCrc, p.requestCrc) << "the programmer chose the mode";
    ASSERT_EQ(p.received.size(), c.sent);
    // The whole device goes out as the data file's own lower half followed by the image of the
    // state. In the other cases the image alone is sent and nothing of the data file.
    if (c.lowerHalfOfDataFile) {
      EXPECT_EQ(Head(p.received), Head(data));
      EXPECT_EQ(std::vector<uint8_t>(p.received.begin() + 32768, p.received.end()), img);
    } else {
      EXPECT_EQ(p.received, img);
    }
    // False only for the blank 64 KiB part, which is sent from the data file itself. A 32 KiB part
    // goes through tempy even when blank, which is why Radio7340 is excepted.
    EXPECT_EQ(fs::exists(hh.DriveRoot('C') / "tempy"), !(c.blank && c.type != Radio7340))
        << "tempy is what a window programming sends";
    EXPECT_EQ(hh.Text(12, 10, 32), "       Programming EPROM...     ");
  }
}

// Block 256 ends at 256 x 128 = 32768 bytes. Of 65536 that is half of the 60 column bar, 30 cells;
// of 32768 it is all 60. One cell less is accepted for rounding.
TEST_F(Programming, TheSendingScreenShowsTheSizeAndItsBar) {
  struct Case {
    bool blank;
    const char* text;
    int minCells, maxCells;  // when the last of the 256 blocks arrives
  };
  // The whole device's first 32 KiB fill half of the 64 KiB bar; "tempy" under its own bar
  // all of it.
  const Case cases[] = {{true, "  Sending 64k data to MA1000...   ", 29, 30},
                        {false, "  Sending 32k data to MA1000...   ", 59, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    auto device = Image(Radio7370, 45);
    const auto upper = Image(Radio7370, 46);
    device.insert(device.end(), upper.begin(), upper.end());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", device);
    // The empty image is accepted only because a 64 KiB part is built without looking at it. For a
    // 32 KiB model UsedPartFor would find no byte 00 and throw.
    if (!c.blank) p.InsertPart(UsedPartFor(Radio7370, {}));
    std::string text;
    int cells = -1;
    // The text and the bar are copied while the transfer runs, because the programming message
    // later takes the same place on the screen.
    p.onBlockReceived = [&](int block) {
      if (block != 256) return;
      text = hh.Text(12, 10, 34);
      const std::string bar = hh.Text(10, 16, 60);
      cells = static_cast<int>(std::count(bar.begin(), bar.end(), '\xDB'));
    };
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.flow.operationFailed);
    EXPECT_EQ(text, c.text);
    EXPECT_GE(cells, c.minCells);
    EXPECT_LE(cells, c.maxCells);
  }
}

// With the type already set, DS and the window that follows it (I2 8000 I5 7FFF) are left out and
// the conversation starts at the blank test.
TEST_F(Programming, AKnownTypeIsNotAskedAgain) {
  Prepare(Radio7370, 65536);
  h.state.socket.TypeSelected(true);
  h.keys.Enter();
  ProgramDevice(h.state, h.sv());
  EXPECT_FALSE(h.state.flow.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DB I2 0000 I5 FFFF W I9 N PB");
}

// Each setup spoils one answer, and the expected trail ends at that very command, so anything sent
// after a failure shows up. A setting travels as two lines, such as I5 and then FFFF, so its
// refusal is hooked to the value.
TEST_F(Programming, FailuresEndBeforeAnythingIsProgrammedFromAnIncompleteBuffer) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    const char* trail;
    bool errorScreen;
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
    auto device = Image(Radio7370, 45);
    const auto upper = Image(Radio7370, 46);
    device.insert(device.end(), upper.begin(), upper.end());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat",
                    device);  // a whole device: blank parts take it
    c.setup(p);
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    // The second key depends on where the case ends: ESC leaves the type menu that follows a
    // failed DS, a blank dismisses the link error screen. The check that no key remains proves
    // that just this screen came up.
    if (!c.errorScreen) hh.keys.Esc();
    if (c.errorScreen) hh.keys.Key(' ');
    hh.state.socket.TypeSelected(false);
    ProgramDevice(hh.state, hh.sv());
    EXPECT_TRUE(hh.state.flow.operationFailed);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(seen.linkError, c.errorScreen);
    EXPECT_FALSE(hh.state.socket.epromTypeSet());
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    EXPECT_EQ(seen.errorRow.substr(0, c.errorText.size()), c.errorText);
    // An empty expected text would match any row in the prefix comparison above, so these cases
    // check separately that no error text was shown.
    if (c.errorText.empty()) {
      EXPECT_EQ(seen.errorRow, "");
    }
  }
}

TEST_F(Programming, ABlankWholePartIsNotProgrammedFromOnlyItsWindow) {
  // A data file of one image knows only the upper window: sent to a blank 64 KiB part under
  // the whole-device window it would land in the lower half. A whole device is sent.
  struct Case {
    RadioType type;
    size_t dataFileSize;
    const char* trail;
  };
  // The limit is pinned from both sides: 127 bytes beyond the first 32 KiB are still refused, 128
  // are accepted.
  const Case cases[] = {
      {Radio7340B, 32768, "DS I2 8000 I5 7FFF DB"},
      {Radio7370, 32768, "DS I2 8000 I5 7FFF DB"},
      {Radio7370S, 32768 + 127, "DS I2 8000 I5 7FFF DB"},
      {Radio7370, 32768 + 128, "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ModelName(c.type)) + " " + std::to_string(c.dataFileSize));
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    auto data = Image(c.type, 45);
    data.resize(c.dataFileSize, 0x5A);
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", data);
    Sightings seen;
    Watch(hh, seen);
    std::string notice;
    // The first read takes the Enter, so at count 1 the screen waiting for the second key is up,
    // which is the notice if the part was refused. The handler also keeps linkError up to date
    // itself.
    hh.keys.OnRead([&](int reads) {
      if (reads == 1) notice = hh.Text(12, 10, 55) + "|" + hh.Text(12, 11, 55);
      seen.linkError = seen.linkError || hh.ScreenHas("Reset MA1000, check cables");
    });
    hh.keys.Enter();
    // A trail without PB means the part was refused, and only then is there a notice that needs a
    // second key.
    const bool refused = std::string(c.trail).find("PB") == std::string::npos;
    if (refused) hh.keys.Key(' ');
    ProgramDevice(hh.state, hh.sv());
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(hh.state.flow.operationFailed, refused);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    EXPECT_FALSE(seen.linkError);
    EXPECT_EQ(hh.state.socket.partReached(), !refused);
    if (refused) {
      EXPECT_TRUE(p.received.empty());
      EXPECT_EQ(notice,
                " A blank 64k EPROM needs the whole device read first ! | Nothing was "
                "programmed. Hit a key to continue...      ");
      EXPECT_TRUE(hh.IsReverse(12, 10));
      EXPECT_EQ(hh.state.socket.epromTypeSet(), true) << "the link itself did not fail";
    } else {
      EXPECT_EQ(p.received.size(), 65536u);  // the data file as rewritten: the whole device
    }
  }
}

// A blank test without a clean answer counts as not blank. Had the part been taken as blank, this
// 32 KiB data file would have been refused; instead the image goes into the upper window.
TEST_F(Programming, ABlankTestThatFailsStillProgramsItsWindow) {
  // Whatever the blank test and its command did, the conversation goes on from it.
  const std::pair<const char*, PeerReply> cases[] = {
      {"error text", ErrorText("EPROM NOT BLANK AT 8000")},
      {"no acknowledgement", NoAcknowledge()},
      {"no prompt", NoPrompt()},
  };
  for (const auto& [what, answer] : cases) {
    SCOPED_TRACE(what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    const auto img = Image(Radio7370, 44);
    std::copy(img.begin(), img.end(), hh.state.eprom.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", Image(Radio7370, 45));
    p.On("DB", answer);
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.flow.operationFailed);
    EXPECT_EQ(p.CommandTrail(), "DS I2 8000 I5 7FFF DB W I9 N PB");
    EXPECT_EQ(p.received, img);
    EXPECT_FALSE(seen.linkError);
  }
}

TEST_F(Programming, AnErrorTextInsteadOfTheTransferEndsItAtOnce) {
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.what);
    RefusedTransfer t(c, "W");
    // The data file has to be a whole device, or the blank part would be refused before W and the
    // error text never be asked for.
    test::WriteFile(t.hh.DriveRoot('C') / "eprom.dat", WholeDevice(Image(Radio7370, 45)));
    ProgramDevice(t.hh.state, t.hh.sv());
    EXPECT_TRUE(t.hh.state.flow.operationFailed);
    EXPECT_EQ(t.peer.CommandTrail(), "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W");
    t.ExpectTheTextShownAtOnce();
  }
}

TEST_F(Programming, EscDuringAWaitBeforeTheBurnAbandonsIt) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    const char* pressAfter;  // ESC this long after this command line ("": at 500 ms,
    int afterMs;             // "W": as the programmer takes block 100)
    const char* trail;
    bool received;  // the data went over before the ESC
  };
  const Case cases[] = {
      {"echo", [](FakeMa1000& p) { p.echo = false; }, "", 0, "", false},
      {"acknowledgement", [](FakeMa1000& p) { p.On("DB", NoAcknowledge()); }, "DB", 2000, "DB",
       false},
      {"reply of the blank test", [](FakeMa1000& p) { p.On("DB", NoPrompt()); }, "DB", 2000, "DB",
       false},
      {"reply of the window", [](FakeMa1000& p) { p.On("FFFF", NoPrompt()); }, "FFFF", 2000,
       "DB I2 0000 I5 FFFF", false},
      {"reply before programming", [](FakeMa1000& p) { p.On("N", NoPrompt()); }, "N", 2000,
       "DB I2 0000 I5 FFFF W I9 N", true},
      {"transfer", [](FakeMa1000&) {}, "W", 0, "DB I2 0000 I5 FFFF W", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    hh.state.socket.TypeSelected(true);
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", WholeDevice(Image(Radio7370, 45)));
    c.setup(p);
    // Without an echo the trail stays empty and there is no command to hang the ESC on, so that
    // case presses it at a fixed time.
    uint64_t escAt = 500;
    if (std::string(c.pressAfter) == "W") {
      // Marks an ESC not pressed yet. If the hook never ran, the unsigned subtraction at the end
      // would wrap to the clock plus 1 and mean nothing, so the marker is ruled out first.
      escAt = UINT64_MAX;
      p.onBlockReceived = [&](int block) {
        if (block != 100) return;
        escAt = hh.clock.NowMs();
        hh.keys.PressWhileWaiting(27, escAt);
      };
    } else if (*c.pressAfter != 0) {
      escAt = UINT64_MAX;
      p.onCommand = [&](const std::string& line) {
        if (line != c.pressAfter) return;
        escAt = hh.clock.NowMs() + static_cast<uint64_t>(c.afterMs);
        hh.keys.PressWhileWaiting(27, escAt);
      };
    } else {
      hh.keys.PressWhileWaiting(27, escAt);
    }
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ProgramDevice(hh.state, hh.sv());
    EXPECT_TRUE(hh.state.flow.operationFailed);
    EXPECT_EQ(p.CommandTrail(), c.trail) << "nothing after the ESC, no PB";
    // True only where the ESC falls in the wait after N: the data is over by then, and still PB
    // must not follow.
    EXPECT_EQ(p.receiveCompleted, c.received);
    if (std::string(c.pressAfter) == "W") {
      EXPECT_EQ(p.received.size(), 100u * 128) << "the transfer ended at the ESC";
    }
    EXPECT_TRUE(seen.linkError);
    // The type was set before the start, so false here shows that leaving by ESC drops it.
    EXPECT_FALSE(hh.state.socket.epromTypeSet());
    EXPECT_EQ(hh.keys.PressedRemaining(), 0u);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    ASSERT_NE(escAt, UINT64_MAX);
    EXPECT_LT(hh.clock.NowMs() - escAt, 300u) << "left at once";
  }
}

// The ESC falls due 1000 ms after PB, while the answer is still awaited. The operation must run to
// its normal end and leave the key in the queue, unlike the waits before PB.
TEST_F(Programming, EscDuringTheBurnIsNotTaken) {
  Prepare(Radio7370, 65536);
  h.state.socket.TypeSelected(true);
  peer.On("PB", Prompt(60000));
  peer.onCommand = [&](const std::string& line) {
    if (line == "PB") h.keys.PressWhileWaiting(27, h.clock.NowMs() + 1000);
  };
  h.keys.Enter();
  ProgramDevice(h.state, h.sv());
  EXPECT_FALSE(h.state.flow.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DB I2 0000 I5 FFFF W I9 N PB");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.keys.PressedRemaining(), 1u);
}

TEST(KeysDuringAWait, OnlyAPlainEscIsTakenEveryOtherKeyStaysQueued) {
  // The keyboard's own rule, on the codes a terminal delivers: a plain ESC asks to leave and
  // is taken; every other key stays for the screen that follows, in its order, an extended
  // key whole.
  struct Case {
    std::deque<int> codes;
    bool escape;
    std::deque<int> kept;
  };
  // A 0 opens an extended key and shields the code after it. In 27, 0, 27, 27 the first and last
  // are plain and are taken, while the pair 0, 27 stays.
  const Case cases[] = {
      {{}, false, {}},
      {{27}, true, {}},
      {{'x', 27, 'y'}, true, {'x', 'y'}},
      {{13}, false, {13}},
      {{0, 27}, false, {0, 27}},
      {{0, 72, 'q'}, false, {0, 72, 'q'}},
      {{27, 0, 27, 27}, true, {0, 27}},
  };
  for (const auto& c : cases) {
    // TakePlainEscapes removes the codes in place, so it works on a copy of the constant case.
    std::deque<int> codes = c.codes;
    EXPECT_EQ(TakePlainEscapes(codes), c.escape);
    EXPECT_EQ(codes, c.kept);
  }
}

TEST_F(Programming, ADataFileThatCannotBeWrittenIsNeverSent) {
  Prepare(Radio7370, 65536);
  // A directory of that name makes the write fail even for a superuser, whom file permissions
  // would not stop. The failure comes before the port is opened, so no Enter is queued.
  fs::create_directory(C("final.$$$"));
  h.keys.Key(' ');
  ProgramDevice(h.state, h.sv());
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), dataFile);
}

TEST_F(Programming, AFullDiskLeavesTheDataFileAsItWasAndSendsNothing) {
  for (const size_t size : {size_t{32768}, size_t{65536}}) {
    SCOPED_TRACE(size);
    Prepare(Radio7370, size);
    // Saw searches all recorded screens, so the write error of the first size would otherwise
    // satisfy the check for the second.
    seen = Sightings{};
    // A file size limit stands for a disk that fills up while the data file is written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
    // the write fail with an error the program can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 10000 bytes is less than either data file, so the write stops midway. Only the soft limit is
    // lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 10000;
    h.keys.Key(' ');
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ProgramDevice(h.state, h.sv());
    // The limit holds for every file the process writes, so it is lifted before the expectations
    // run and may report something.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(h.state.flow.operationFailed);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_TRUE(Saw(" Write error - disk maybe full, hit a key to continue.. "));
    EXPECT_EQ(test::ReadFile(C("eprom.dat")), dataFile);
    EXPECT_EQ(h.serial.opens, 0);
    EXPECT_EQ(Head(h.state.eprom.image), image);
  }
}

TEST_F(Programming, AWindowImageThatCannotBeWrittenIsNeverSent) {
  Prepare(Radio7370, 32768);
  // A used part takes the place of the blank one from Prepare, because only then is the image
  // alone sent by way of tempy. The directory below blocks that file, so the operation stops after
  // DB and before W.
  peer.InsertPart(UsedPartFor(Radio7370, image));
  fs::create_directory(C("tempy"));
  h.keys.Enter();
  h.keys.Key(' ');  // the file notice
  ProgramDevice(h.state, h.sv());
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF DB");
  // The failure lies with the disk, so the operator sees the notice about the file and not the
  // advice to reset the MA1000.
  EXPECT_FALSE(seen.linkError);
  EXPECT_TRUE(Saw("tempy"));
}

}  // namespace
}  // namespace tavir
