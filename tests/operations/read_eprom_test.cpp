// READ EPROM against the in-process MA1000: the image, the data file and the link error screen.
#include <gtest/gtest.h>

#include "operations/eprom_operations.h"
#include "operations/operations_fixture.h"
#include "support/agreed_read_cases.h"

namespace tavir {
namespace {

using namespace ops_test;

// Runs the good path once per way of settling the part type. The 7370 read sends I2 and I5
// settings between DS and LB, the 7340 read goes from DS straight to LB, and both must end with
// the image loaded and the part's bytes in eprom.dat.
TEST_F(Operations, ReadingTheEpromFillsTheImage) {
  struct Case {
    RadioType type;
    const char* trail;
  };
  for (const Case c : {Case{Radio7370, "DS I2 8000 I5 7FFF LB R"}, Case{Radio7340, "DS LB R"}}) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    p.InsertPart(PartOf(c.type, 3));
    hh.state.socket.Verified(true);
    // Keys are queued before the call because ReadEprom does not return until the read is over.
    // This one Return answers the insertion picture, and a good read asks for no other key.
    hh.keys.Enter();
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_TRUE(hh.state.link.linkOk) << ModelName(c.type);
    EXPECT_TRUE(hh.state.socket.imageLoaded());
    EXPECT_EQ(Head(hh.state.eprom.image), test::ImageIn(p.Part()));
    // The data file is compared with the part itself and the image with ImageIn of the part. The
    // two differ for a whole device, where the file keeps everything and the image is the upper
    // half.
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), p.Part());
    EXPECT_EQ(p.CommandTrail(), c.trail);
    // The receive asks for the 8-bit checksum: its first request is NAK, never 'C'.
    EXPECT_EQ(p.readRequests.substr(0, 1), "\x15");
    EXPECT_EQ(p.readRequests.find('C'), std::string::npos);
    EXPECT_EQ(p.opens, 1);
    EXPECT_EQ(p.closes, 1);
    // The screen the read ends on: its texts and a full progress bar.
    EXPECT_EQ(hh.Text(30, 12, 17), " Reading EPROM ! ");
    EXPECT_TRUE(hh.IsReverse(30, 12));
    EXPECT_EQ(hh.Text(30, 20, 19), "   Downloading  !  ");
    EXPECT_EQ(hh.Text(10, 15, 2), "0%");
    EXPECT_EQ(hh.Text(68, 15, 4), "100%");
    // One column more than the bar is read, 61 for 60 cells, so a bar that ran over its end would
    // fail here as well as one that stopped short.
    EXPECT_EQ(hh.Text(10, 16, 61), std::string(60, '\xDB') + " ");
  }
}

// An "x" and a space are queued ahead of Return. The read has to get past both and still open the
// port only once.
TEST_F(Operations, TheInsertionPictureWaitsForReturn) {
  h.keys.Type("x ");
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_FALSE(seen.screens.empty());
  const std::string& first = seen.screens.front();
  EXPECT_NE(first.find("Make sure EPROM is correctly inserted into the Microcontrol MA1000"),
            std::string::npos);
  EXPECT_NE(first.find("║ NB: The top two pin positions▌├───────────────┤  ║"), std::string::npos)
      << first;
  EXPECT_NE(first.find("║       microcontrol            └───────────────┘  ║"), std::string::npos);
  EXPECT_NE(first.find(" Hit Return when ready.. "), std::string::npos);
  EXPECT_EQ(peer.opens, 1);
  EXPECT_TRUE(h.state.link.linkOk);
}

TEST_F(Operations, TheInsertionPictureFillsTheWindowInItsVideo) {
  // Copies the whole console at each key read, because the picture is checked for its video as
  // well as its text. The first copy is the screen as it stood when the program first waited for a
  // key.
  std::vector<Console> shown;
  h.keys.OnRead([&](int) { shown.push_back(h.console); });
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_FALSE(shown.empty());
  // Fifty blanks between two border characters make a box 52 columns wide, so from column 14 it
  // reaches column 65.
  const std::string inner(50, ' ');
  const std::string socket = "║                               ┤               ├  ║";
  std::vector<Placed> picture = {
      {4, 2, "Make sure EPROM is correctly inserted into the Microcontrol MA1000", false},
      {4, 3, "as shown below.", false},
      {14, 4, "╔══════════════════════════════════════════════════╗", true},
      {14, 5, "║                              MA1000 PROGRAMMER   ║", true},
      {14, 6, "║          █                                       ║", true},
      {14, 7, "║          GO                  █        █          ║", true},
      {14, 8, "║                              ▌┌───────────────┐  ║", true},
      {14, 9, "║ NB: The top two pin positions▌├───────────────┤  ║", true},
      {14, 10, "║     are not used.            ▀┼─────┬───┬─────┼  ║", true},
      {14, 11, "║                               ┤     └───┘     ├  ║", true},
      {14, 12, "║                               ┤   52-83XXX    ├  ║", true},
      {14, 20, "║       microcontrol            └───────────────┘  ║", true},
      {14, 21, "║" + inner + "║", true},
      {14, 22, "╚══════════════════════════════════════════════════╝", true},
      {26, 23, " Hit Return when ready.. ", true},
  };
  // Rows 13 to 19 are seven equal rows of the drawn socket. They fill the gap between the part
  // number in row 12 and the socket's lower edge in row 20.
  for (int row = 13; row <= 19; ++row) picture.push_back({14, row, socket, true});
  ExpectWindow(shown.front(), picture, "insertion picture");
}

// With the socket marked as read and false as the last argument, ReadEprom has to succeed without
// the port, a key or a change on the screen. No key is queued, and the image must keep its filler
// bytes.
TEST_F(Operations, AReadOfAKnownImageIsFree) {
  h.state.socket.Read(true);
  // Cleared first, so that the true found afterwards can only have been set by the call.
  h.state.link.linkOk = false;
  SetImage(std::vector<uint8_t>(32768, 0x5A));
  const std::string before = h.Dump();
  ReadEprom(h.state, h.sv(), false);
  EXPECT_TRUE(h.state.link.linkOk);
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(h.Dump(), before);
  EXPECT_EQ(h.state.eprom.image[100], 0x5A);
}

TEST_F(Operations, AFailedReadEndsOnTheLinkErrorScreen) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    std::string keys;  // after RETURN at the insertion picture
    std::string errorText;
  };
  // The rows break the read at different stages: opening the port, the DS, LB and R exchanges, and
  // the transfer. The keys are usually one space for the error screen; the type menu row has ESC
  // first to leave the menu. An empty errorText means that the error row has to stay empty.
  const Case cases[] = {
      {"silent line", [](FakeMa1000& p) { p.silent = true; }, " ", ""},
      {"garbage",
       [](FakeMa1000& p) {
         p.noiseEveryMs = 1;
         // The alphabet holds the '.' of an acknowledgement, the NAK of the transfer and the quote
         // that opens an error text, so the noise can imitate pieces of a real answer.
         p.noiseAlphabet = "\x01\x15.=~'Z\x7F\r\n";
       },
       " ", ""},
      {"error text for LB", [](FakeMa1000& p) { p.On("LB", ErrorText("NO EPROM")); }, " ",
       "\r\n'NO EPROM'\r\n+"},
      {"no acknowledgement of R", [](FakeMa1000& p) { p.On("R", NoAcknowledge()); }, " ", ""},
      {"no prompt after LB", [](FakeMa1000& p) { p.On("LB", NoPrompt()); }, " ", ""},
      {"garbage instead of the data",
       [](FakeMa1000& p) {
         // Noise that starts only after R leaves the earlier commands a clean line, so this row
         // reaches the transfer before it fails.
         p.noiseEveryMs = 2;
         p.noiseAfter = "R";
       },
       " ", ""},
      {"transfer cancelled", [](FakeMa1000& p) { p.cancelSendAfter = 40; }, " ", ""},
      {"ESC in the type menu", [](FakeMa1000& p) { p.On("DS", ErrorText("NO SIGNATURE")); },
       "\x1B ", ""},
      {"port cannot open", [](FakeMa1000& p) { p.openError = 16; }, " ", ""},
      // A reply of one character is no message: the screen shows no header for it.
      {"one byte after LB",
       [](FakeMa1000& p) {
         p.On("LB", PeerReply{true, '.', "'", 20});
       },
       " ", ""},
      {"two bytes after LB",
       [](FakeMa1000& p) {
         // Two characters are enough for a message. The row then shows them followed by 74 blanks,
         // 76 characters in all, which tells this case from the one before, where the row stays
         // empty.
         p.On("LB", PeerReply{true, '.', "'E", 20});
       },
       " ", "'E" + std::string(74, ' ')},
  };
  for (const auto& c : cases) {
    // Each case gets a harness and a programmer of its own, so no key, file or socket flag carries
    // over from the case before.
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.InsertPart(PartOf(Radio7370, 5));
    c.setup(p);
    // An earlier EPROM: its image and its data file.
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.eprom.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", earlier);
    // Both flags start out true, so finding them false afterwards shows that the failed read
    // dropped them. The old image bytes stay in memory but no longer count as loaded.
    hh.state.socket.Read(true);
    hh.state.socket.Verified(true);
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Type(c.keys);
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.link.linkOk) << c.what;
    EXPECT_FALSE(hh.state.socket.imageLoaded()) << c.what;
    EXPECT_FALSE(hh.state.socket.epromVerified()) << c.what;
    EXPECT_TRUE(seen.linkError) << c.what;
    // An empty queue proves that the read stopped for each scripted key, the one for the error
    // screen included.
    EXPECT_EQ(hh.keys.Remaining(), 0u) << c.what;
    EXPECT_EQ(Head(hh.state.eprom.image), earlier) << c.what << ": the image is left as it was";
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), earlier)
        << c.what << ": the data file is left as it was";
    EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / kReceivedFile)) << c.what;
    EXPECT_EQ(p.opens, p.closes) << c.what;
    EXPECT_EQ(seen.errorRow.substr(0, c.errorText.size()), c.errorText) << c.what;
    // The comparison above looks only at the first errorText.size() characters, so an empty text
    // would match whatever the row held. The empty case needs this check of its own.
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
    // Odd seeds run a 7370 and even ones a 7340, so each of the two command sequences meets twelve
    // different streams of noise.
    hh.PrepareState(seed % 2 ? Radio7370 : Radio7340);
    hh.keys.Enter();
    // Which of these screens appear depends on the seed, so there are keys enough for all of them
    // and the test does not check how many are left over.
    hh.keys.Codes({27, 27, 27, 27});  // the type menu, the link error screen, a file notice
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.link.linkOk);
    EXPECT_FALSE(hh.state.socket.imageLoaded());
    EXPECT_EQ(p.opens, p.closes);
  }
}

TEST_F(Operations, ADataFileThatCannotBeCreatedFailsTheRead) {
  // The receive cannot make its file; an older data file elsewhere is not taken instead.
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  // The folder does not exist, so the receive has nowhere to write. The good eprom.dat on drive C
  // is there to show that the read does not fall back on it.
  h.state.startup.epromDataFileName = "\\NODIR\\EPROM.DAT";
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.link.linkOk);
  // The disk is at fault, not the cable: its notice, not the link error screen.
  EXPECT_TRUE(Saw(" Path not found, hit a key to continue.. \\NODIR\\EPROM.DAT"));
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  // The trail runs through R, so the programmer had been asked for its data before the read failed
  // on the file.
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R");
  EXPECT_EQ(Head(h.state.eprom.image), earlier);
}

TEST_F(Operations, AShortTransferIsNoImage) {
  // Far short of an image, and one block short of it.
  for (const int blocks : {100, 255}) {
    SCOPED_TRACE(blocks);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.InsertPart(PartOf(Radio7370, 7));
    p.sendBlocks = blocks;
    Sightings seen2;
    Watch(hh, seen2);
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.eprom.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", earlier);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.link.linkOk);
    EXPECT_FALSE(hh.state.socket.imageLoaded());
    // The notice may be on any of the recorded screens, so all of them are searched.
    bool pastEnd = false;
    for (const auto& screen : seen2.screens)
      pastEnd = pastEnd || screen.find(" Read past end of file - possible incompatible file") !=
                               std::string::npos;
    EXPECT_TRUE(pastEnd);
    // The line itself worked, so the operator gets the file notice and not the link error screen.
    EXPECT_FALSE(seen2.linkError);
    EXPECT_EQ(Head(hh.state.eprom.image), earlier);
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), earlier);
    EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / kReceivedFile));
  }
}

TEST_F(Operations, MoreThanAnImageButLessThanTheWholeDeviceIsNoImage) {
  // The image of a whole device is its upper half: 300 records hold only part of it.
  peer.InsertPart(WholeDevice(Image(Radio7370, 5)));
  // 300 records of 128 bytes are 38400 bytes, more than one image. The upper half starts at byte
  // 32768, so only 5632 of its bytes have come, and the lower half must not be taken in its place.
  peer.sendBlocks = 300;
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.link.linkOk);
  EXPECT_FALSE(h.state.socket.imageLoaded());
  EXPECT_TRUE(Saw(" Read past end of file - possible incompatible file"));
  EXPECT_EQ(Head(h.state.eprom.image), earlier);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), earlier) << "the data file stays as it was";
  EXPECT_FALSE(fs::exists(C(kReceivedFile)));
}

TEST_F(Operations, AReadOnlyDataFileIsNotReplacedByARead) {
  const auto earlier = Image(Radio7370, 99);
  test::WriteFile(C("eprom.dat"), earlier);
  fs::permissions(C("eprom.dat"), fs::perms::owner_read | fs::perms::group_read);
  h.keys.Enter();
  h.keys.Key(' ');
  // The programmer is in order here and only the data file refuses to be replaced. The read still
  // has to fail as a whole: an image in memory that differed from eprom.dat would leave the two
  // out of step.
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.link.linkOk);
  EXPECT_FALSE(h.state.socket.imageLoaded());
  EXPECT_TRUE(Saw(" File access denied, hit a key to continue.. "));
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), earlier);
  EXPECT_FALSE(fs::exists(C(kReceivedFile)));
}

TEST_F(Operations, ADiskThatFillsDuringTheReadIsReportedAndKeepsTheDataFile) {
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  // A file size limit stands for a disk that fills up part way through the transfer.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. While it is ignored, a write past the limit fails with an
  // error that the program can report.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, to less than a third of the 32768 bytes to come. The hard
  // limit stays, which is what allows the saved value to be put back.
  small.rlim_cur = 10000;
  h.keys.Enter();
  h.keys.Key(' ');
  // The limit holds for every file the process writes, so it is set only after the earlier
  // eprom.dat has been written.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ReadEprom(h.state, h.sv(), true);
  // Limit and signal are restored before the checks, so neither the test's own output nor the
  // second read below runs under them.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(h.state.link.linkOk);
  EXPECT_FALSE(h.state.socket.imageLoaded());
  EXPECT_TRUE(Saw(" Write error - disk maybe full, hit a key to continue.. eprom.dat"));
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(Head(h.state.eprom.image), earlier);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), earlier);
  EXPECT_FALSE(fs::exists(C(kReceivedFile)));
  // The programmer was told to stop; the next read with room on the disk works.
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  EXPECT_TRUE(h.state.link.linkOk);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), peer.Part());
}

// One bad block must not fail the read. Only the result is checked here; how many reads of the
// part it takes is the subject of the next test.
TEST_F(Operations, ACorruptedBlockIsSentAgain) {
  peer.corruptBlock = 7;
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  EXPECT_TRUE(h.state.link.linkOk);
  EXPECT_EQ(Head(h.state.eprom.image), test::ImageIn(peer.Part()));
}

// Block checks can pass a wrong block: a transfer that had to try again is believed only
// when another read of the part agrees with it byte for byte.
TEST_F(Operations, AReadThatNeededARetryIsTakenOnlyWhenAnotherReadAgrees) {
  for (const test::AgreedReadCase& c : test::AgreedReadCases()) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.InsertPart(PartOf(Radio7370, 3));
    test::ScriptReads(p, c.reads);
    Sightings seen2;
    Watch(hh, seen2);
    // The operator's work and the last read, which a failed read leaves as they were.
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.eprom.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", WholeDevice(earlier));
    // InsertAfter moves "at" on to the new node, so the number 42 goes into a real record and not
    // into the list head.
    ChannelNode* at = hh.state.work.workingList.head();
    InsertAfter(at, Radio7370);
    at->record.channelNumber = 42;
    hh.state.work.currentFileName = "WORK.737";
    // The whole image buffer is kept, not just its Head, so a refused read that disturbed the
    // bytes beyond it would show too.
    const auto imageBefore = hh.state.eprom.image;
    hh.keys.Enter();
    // Only a refused read stops at the error screen. A key queued for a read that is taken would
    // be left over and fail the check of Remaining below.
    if (!c.taken) hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_EQ(p.reads, c.readsMade);
    // The part type is settled once, while LB and R are sent again for each read. Two reads give
    // "DS I2 8000 I5 7FFF LB R LB R".
    EXPECT_EQ(
        p.CommandTrail(), std::string("DS I2 8000 I5 7FFF") + [&] {
          std::string trail;
          for (int i = 0; i < c.readsMade; ++i) trail += " LB R";
          return trail;
        }());
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    ASSERT_EQ(hh.state.link.linkOk, c.taken);
    EXPECT_EQ(hh.state.socket.imageLoaded(), c.taken);
    EXPECT_EQ(seen2.linkError, !c.taken);
    // Never the image with the flipped bits.
    if (c.taken) {
      EXPECT_EQ(Head(hh.state.eprom.image), test::ImageIn(p.Part()));
      EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), p.Part());
    } else {
      EXPECT_EQ(seen2.errorRow, "") << "no text of the programmer's to show";
      EXPECT_EQ(hh.state.eprom.image, imageBefore);
      EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), WholeDevice(earlier));
      EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / kReceivedFile));
      // This one is an ASSERT because the lines after it follow the pointer.
      ASSERT_NE(hh.state.work.workingList.first(), nullptr);
      EXPECT_EQ(hh.state.work.workingList.first()->record.channelNumber, 42);
      EXPECT_EQ(hh.state.work.workingList.first()->next, nullptr);
      EXPECT_EQ(hh.state.work.currentFileName, "WORK.737");
    }
  }
}

TEST_F(Operations, AWholeDeviceFromTheProgrammerIsLoadedFromItsUpperHalf) {
  // The halves are made from different seeds, so the loaded image shows which of them was taken.
  auto device = Image(Radio7370, 1);
  const auto upper = Image(Radio7370, 2);
  device.insert(device.end(), upper.begin(), upper.end());
  peer.InsertPart(device);
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_TRUE(h.state.link.linkOk);
  EXPECT_EQ(Head(h.state.eprom.image), upper);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")).size(), 65536u);
  // Scaled for 32 KiB, the bar stops at its sixty cells.
  EXPECT_EQ(h.Text(10, 16, 61), std::string(60, '\xDB') + " ");
}

// The programmer's error text or its '+' prompt where the acknowledgement should be (the
// '.' lost on the line): the read ends at once with the text shown; a line that sends
// nothing at all still waits the acknowledgement's whole time.
TEST_F(Operations, AnAnswerInPlaceOfTheAcknowledgementEndsTheReadAtOnce) {
  struct Case {
    const char* what;
    const char* command;
    PeerReply answer;
    std::string shown;  // row 20 under "MA1000 Error message :-"
    bool atOnce;
  };
  const Case cases[] = {
      {"error text for LB", "LB", test::LostAcknowledge("\r\n'NO EPROM'\r\n+"),
       "\r\n'NO EPROM'\r\n+", true},
      {"error text for R", "R", test::LostAcknowledge("'BUFFER ERROR'+"), "'BUFFER ERROR'+", true},
      {"the prompt alone for LB", "LB", test::LostAcknowledge("+"), "", true},
      {"nothing for LB", "LB", NoAcknowledge(), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.InsertPart(PartOf(Radio7370, 5));
    p.On(c.command, c.answer);
    // Holds the virtual time at which the programmer received the command under test. The time
    // taken is counted from there, so the commands before it do not add to it.
    uint64_t atCommandMs = 0;
    p.onCommand = [&](const std::string& line) {
      if (line == c.command) atCommandMs = hh.clock.NowMs();
    };
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.eprom.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", earlier);
    Sightings seen2;
    Watch(hh, seen2);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    const uint64_t took = hh.clock.NowMs() - atCommandMs;
    EXPECT_FALSE(hh.state.link.linkOk);
    EXPECT_TRUE(seen2.linkError);
    EXPECT_EQ(seen2.errorRow.substr(0, c.shown.size()), c.shown);
    if (c.shown.empty()) {
      EXPECT_EQ(seen2.errorRow, "");
    }
    // The clock is virtual, so the long wait costs no real time. An answer of the wrong kind must
    // end the read in under 3 seconds, while a silent line must hold it for at least 1000 seconds;
    // the wide gap keeps the two from being confused.
    if (c.atOnce) {
      EXPECT_LT(took, 3000u);
    } else {
      EXPECT_GE(took, 1000000u);
    }
    EXPECT_EQ(p.CommandTrail(),
              std::string("DS I2 8000 I5 7FFF LB") + (std::string(c.command) == "R" ? " R" : ""))
        << "nothing goes on past an unconfirmed command";
    // The programmer never began to send, not even in the row where R was the command that went
    // unconfirmed.
    EXPECT_EQ(p.reads, 0);
    EXPECT_EQ(Head(hh.state.eprom.image), earlier);
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), earlier);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
  }
}

TEST_F(Operations, AnErrorTextInsteadOfTheReadEndsItAtOnce) {
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.what);
    // RefusedTransfer has its own harness and programmer, and the fixture's h and peer are not
    // used. The part has to go into t.peer before the read starts.
    RefusedTransfer t(c, "R");
    t.peer.InsertPart(PartOf(Radio7370, 5));
    ReadEprom(t.hh.state, t.hh.sv(), true);
    EXPECT_FALSE(t.hh.state.link.linkOk);
    EXPECT_FALSE(t.hh.state.socket.imageLoaded());
    t.ExpectTheTextShownAtOnce();
  }
}

TEST_F(Operations, EscDuringTheReadsWaitsAbandonsIt) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    const char* pressAfter;
    const char* trail;
  };
  const Case cases[] = {
      {"signature reply", [](FakeMa1000& p) { p.On("DS", NoPrompt()); }, "DS", "DS"},
      {"load reply", [](FakeMa1000& p) { p.On("LB", NoPrompt()); }, "LB", "DS I2 8000 I5 7FFF LB"},
      {"transfer that gets nowhere",
       [](FakeMa1000& p) {
         // After R the line carries nothing but "Z" every 50 ms. It is never silent, yet no block
         // can start, so the read is still waiting when ESC comes.
         p.noiseAfter = "R";
         p.noiseEveryMs = 50;
         p.noiseAlphabet = "Z";
       },
       "R", "DS I2 8000 I5 7FFF LB R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.InsertPart(PartOf(Radio7370, 5));
    c.setup(p);
    // The largest value stands for "command not seen yet". The ASSERT_NE at the end needs it:
    // without the command there would be no ESC time to measure from, and the unsigned subtraction
    // would wrap round to a small number and pass.
    uint64_t escAt = UINT64_MAX;
    p.onCommand = [&](const std::string& line) {
      if (line != c.pressAfter) return;
      // ESC comes 2 seconds after the command, when the wait is well under way. It is tied to the
      // clock and not queued with the other keys, where an earlier key wait could have used it up.
      escAt = hh.clock.NowMs() + 2000;
      hh.keys.PressWhileWaiting(27, escAt);
    };
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.link.linkOk);
    EXPECT_FALSE(hh.state.socket.imageLoaded());
    EXPECT_TRUE(seen.linkError);
    EXPECT_FALSE(Saw("SELECT EPROM TYPE")) << "no menu after an abandoned signature wait";
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    ASSERT_NE(escAt, UINT64_MAX);
    // The read, the error screen included, must be over within 300 ms of the key, so ESC has to be
    // noticed during the wait and not at its end.
    EXPECT_LT(hh.clock.NowMs() - escAt, 300u);
  }
}

}  // namespace
}  // namespace tavir
