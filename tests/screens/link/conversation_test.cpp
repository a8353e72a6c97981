// The MA1000 conversation against the in-process peer on the virtual clock.
#include <gtest/gtest.h>

#include "screens/link/programmer_link.h"
#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::ErrorText;
using test::FakeMa1000;
using test::NoAcknowledge;
using test::NoPrompt;
using test::PeerReply;
using test::Prompt;

class Conversation : public ::testing::Test {
 protected:
  Conversation() {
    peer.Install(h.serial);
    h.PrepareState(Radio7370);
  }
  // A link opened on the peer with linkOk true, as after a wake-up.
  ProgrammerLink& Opened() {
    link.OpenLink();
    return link;
  }
  uint64_t Ms() const { return h.clock.NowMs(); }

  test::Harness h;
  FakeMa1000 peer{h.clock};
  ProgrammerLink link{h.state, h.sv()};
};

TEST_F(Conversation, OpenSetsTheLineOfTheSerialSettings) {
  h.state.startup.serial.baudRate = 19200;
  peer.options.parity = 2;
  peer.options.dataBits = 7;
  peer.options.switches[3] = true;
  link.OpenLink();
  ASSERT_TRUE(link.IsOpen());
  EXPECT_EQ(peer.options.baudRate, 19200);
  EXPECT_EQ(peer.options.parity, 0);
  EXPECT_EQ(peer.options.dataBits, 8);
  EXPECT_EQ(peer.options.stopBits, 1);
  for (bool sw : peer.options.switches) EXPECT_FALSE(sw);
  link.CloseLink();
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Conversation, APortThatCannotOpenIsWrittenAndTheWakeUpFails) {
  peer.openError = 13;
  link.OpenLink();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(h.ScreenHas("Error in OpenA2 = 13")) << h.Dump();
  bool linkOk = true;
  link.WakeProgrammer(linkOk);
  EXPECT_FALSE(linkOk);
}

TEST_F(Conversation, WakeUp) {
  struct Case {
    const char* what;
    bool answer;
    int delayMs;
    std::string noise;
    bool expected;
    size_t escapes;      // ESC bytes sent (0: not checked)
    uint64_t minimumMs;  // virtual time the attempts took at least
  };
  const Case cases[] = {
      {"prompt at once", true, 2, "", true, 1, 0},
      {"prompt after half a second", true, 500, "", true, 0, 500},
      {"prompt later than the attempts", true, 1500, "", false, 100, 1000},
      {"silent line", false, 0, "", false, 100, 1000},
      {"garbage without a prompt", false, 0, "\x15XQ.=\xFF\x06'", false, 100, 1000},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.answerWake = c.answer;
    p.wakeDelayMs = c.delayMs;
    if (!c.noise.empty()) {
      p.noiseEveryMs = 1;
      p.noiseAlphabet = c.noise;
    }
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool linkOk = true;
    l.WakeProgrammer(linkOk);
    EXPECT_EQ(linkOk, c.expected) << c.what;
    if (c.escapes != 0) {
      EXPECT_EQ(p.CountWritten(0x1B), c.escapes) << c.what;
    }
    EXPECT_GE(hh.clock.NowMs(), c.minimumMs) << c.what;
    EXPECT_LE(hh.clock.NowMs(), 1100u) << c.what;
  }
}

TEST_F(Conversation, TheWakeUpRunsAlsoAfterAFailedStep) {
  Opened();
  bool linkOk = false;
  link.WakeProgrammer(linkOk);
  EXPECT_EQ(peer.CountWritten(0x1B), 1u);
  EXPECT_FALSE(linkOk) << "a wake-up clears the flag, it never sets it";
}

TEST_F(Conversation, ACommandIsEchoedCharacterByCharacterAndAcknowledged) {
  Opened();
  for (char ack : {'.', '='}) {
    peer.On("I1", PeerReply{true, ack, "+", 20});
    peer.written.clear();
    bool linkOk = true;
    link.SendCommand("I1", linkOk);
    EXPECT_TRUE(linkOk) << ack;
    EXPECT_EQ(peer.written, "I1\r\n") << ack;
  }
  EXPECT_EQ(peer.CommandTrail(), "I1 I1");
}

TEST_F(Conversation, EachCharacterWaitsElevenPollsForItsOwnEcho) {
  // Polls of 10 ms: an echo within 110 ms of its character counts, a later one or one that
  // is not the character sent does not, and the character goes again.
  struct Case {
    const char* what;
    int echoDelayMs;
    int garbled;
    const char* written;
  };
  const Case cases[] = {
      {"echo at once", 1, 0, "LB\r\n"},
      {"echo in the eleventh poll", 105, 0, "LB\r\n"},
      // The second L's echo then comes in the eleventh poll for B, which is sent again.
      {"echo after the eleventh poll", 115, 0, "LLBB\r\n"},
      {"a garbled echo is no echo", 1, 1, "LLB\r\n"},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.echoDelayMs = c.echoDelayMs;
    p.garbledEchoes = c.garbled;
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool linkOk = true;
    l.SendCommand("LB", linkOk);
    EXPECT_TRUE(linkOk) << c.what;
    EXPECT_EQ(p.written, c.written) << c.what;
  }
}

TEST_F(Conversation, APeerThatEchoesNothingGetsEveryCharacterElevenTimes) {
  peer.echo = false;
  peer.reply = NoAcknowledge();
  Opened();
  bool linkOk = true;
  link.SendCommand("LB", linkOk);
  EXPECT_FALSE(linkOk);
  EXPECT_EQ(peer.written, std::string(11, 'L') + std::string(11, 'B') + "\r\n");
  // 2 x 11 x 11 echo polls of 10 ms, 100 ms before CR LF, then 10001 polls of 100 ms.
  EXPECT_GE(Ms(), 1000000u);
  EXPECT_LE(Ms(), 1004000u);
}

TEST_F(Conversation, APortThatRefusesToSendFailsAtOnce) {
  // A line that went away under the program (an adapter pulled out): nothing can echo or
  // acknowledge, so the step fails without the long waits of a silent programmer.
  Opened();
  peer.writeError = 5;
  bool linkOk = true;
  link.SendCommand("LB", linkOk);
  EXPECT_FALSE(linkOk);
  bool woke = true;
  link.WakeProgrammer(woke);
  EXPECT_FALSE(woke);
  EXPECT_LT(Ms(), 1000u);
}

TEST_F(Conversation, AMissingEchoIsNoErrorWhenTheAcknowledgementComes) {
  peer.echo = false;
  Opened();
  bool linkOk = true;
  link.SendCommand("DB", linkOk);
  EXPECT_TRUE(linkOk);
  EXPECT_EQ(peer.CountWritten('D'), 11u);
}

TEST_F(Conversation, AnAcknowledgementCountsOnlyWhenItArrives) {
  // Each poll of 100 ms takes one byte; noise before the '.' or '=' keeps the polls going,
  // the acknowledgement ends them, and the '+' behind it is left for the reply wait.
  struct Case {
    std::string noise;
    const char* command;  // "I1" is acknowledged with '=', "DB" with '.'
  };
  const Case cases[] = {{"", "DB"}, {"xZ\x15", "DB"}, {"\x06Q", "I1"}, {"?", "I1"}};
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    // The device sends nothing after the '=' of I1 (its parameter line comes next): the
    // prompt the test looks for behind the acknowledgement is scripted.
    p.On("I1", test::Prompt());
    uint64_t lineEndMs = 0;
    p.onCommand = [&](const std::string&) {
      lineEndMs = hh.clock.NowMs();
      p.Emit(c.noise);
    };
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool linkOk = true;
    l.SendCommand(c.command, linkOk);
    EXPECT_TRUE(linkOk) << c.noise;
    const uint64_t polls = (c.noise.size() + 1) * 100;
    EXPECT_GE(hh.clock.NowMs() - lineEndMs, polls) << c.noise;
    EXPECT_LT(hh.clock.NowMs() - lineEndMs, polls + 50) << c.noise;
    uint8_t next = 0;
    ASSERT_TRUE(l.port()->WaitReadable(1000) && l.port()->ReadByte(next)) << c.noise;
    EXPECT_EQ(next, '+') << c.noise;
  }
}

TEST_F(Conversation, AnAnswerInPlaceOfTheAcknowledgementEndsTheWaitAtOnce) {
  // The programmer's error text or its '+' prompt where the '.' should be (the '.' lost on
  // the line): it has answered the command, no acknowledgement will come, and the command
  // is not confirmed. A line that sends nothing still gets the whole wait.
  struct Case {
    const char* what;
    PeerReply answer;
    std::string reply;  // what the wait leaves in reply
    uint64_t minimumMs, maximumMs;
  };
  const Case cases[] = {
      {"error text", test::LostAcknowledge("\r\n'NO EPROM'\r\n+"), "\r\n'NO EPROM'\r\n+", 0, 2000},
      {"error text, its prompt late", test::LostAcknowledge("'NO EPROM'"), "'NO EPROM'", 0, 2500},
      {"the prompt alone", test::LostAcknowledge("+"), "+", 0, 300},
      {"noise, then the prompt", test::LostAcknowledge("Zq+"), "Zq+", 0, 500},
      {"silent", NoAcknowledge(), "old", 1000000, 1001000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.On("LB", c.answer);
    uint64_t lineEndMs = 0;
    p.onCommand = [&](const std::string&) { lineEndMs = hh.clock.NowMs(); };
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool linkOk = true;
    std::string reply = "old";
    l.SendCommand("LB", linkOk, reply);
    EXPECT_FALSE(linkOk);
    EXPECT_EQ(reply, c.reply);
    EXPECT_GE(hh.clock.NowMs() - lineEndMs, c.minimumMs);
    EXPECT_LE(hh.clock.NowMs() - lineEndMs, c.maximumMs);
  }
}

TEST(FakeProgrammer, AcknowledgesWithADotOrAnEqualsSignOnly) {
  VirtualClock clock;
  FakeMa1000 p{clock};
  EXPECT_THROW(p.On("DS", PeerReply{true, 'x', "+", 20}), std::invalid_argument);
  EXPECT_THROW(p.Once("DS", PeerReply{true, '+', "+", 20}), std::invalid_argument);
  EXPECT_NO_THROW(p.On("DS", PeerReply{true, '=', "+", 20}));
}

TEST_F(Conversation, NothingIsSentWhileTheLinkHasFailed) {
  Opened();
  bool linkOk = false;
  std::string reply = "kept";
  link.SendCommand("PB", linkOk);
  link.WaitReply(linkOk, reply, 500);
  EXPECT_FALSE(linkOk);
  EXPECT_EQ(reply, "kept");
  EXPECT_TRUE(peer.written.empty());
  EXPECT_EQ(Ms(), 0u);
}

TEST_F(Conversation, Replies) {
  const std::string longText(100, 'E');
  struct Case {
    const char* what;
    PeerReply answer;
    uint32_t timeoutCs;
    bool expected;
    std::string reply;
    uint64_t minimumMs, maximumMs;  // time of the wait
  };
  const Case cases[] = {
      {"prompt", Prompt(20), 500, true, "", 0, 100},
      {"error text kept whole", ErrorText("EPROM NOT BLANK"), 500, false,
       "\r\n'EPROM NOT BLANK'\r\n+", 0, 100},
      {"prompt after the time-out", Prompt(5200), 500, false, "", 5000, 5100},
      {"prompt just inside the time-out", Prompt(4900), 500, true, "", 4800, 5000},
      {"no prompt", NoPrompt(), 800, false, "", 8000, 8100},
      {"text after an apostrophe, no closing", PeerReply{true, '.', "'BAD+", 20}, 600, false,
       "'BAD+", 0, 100},
      {"long reply cut at 78", PeerReply{true, '.', "'" + longText + "'+", 20}, 500, false,
       "'" + longText.substr(0, 77), 0, 200},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.reply = c.answer;
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool linkOk = true;
    l.SendCommand("DS", linkOk);
    ASSERT_TRUE(linkOk) << c.what;
    const uint64_t start = hh.clock.NowMs();
    std::string reply = "old";
    l.WaitReply(linkOk, reply, c.timeoutCs);
    const uint64_t took = hh.clock.NowMs() - start;
    EXPECT_EQ(linkOk, c.expected) << c.what;
    EXPECT_EQ(reply, c.reply) << c.what;
    EXPECT_GE(took, c.minimumMs) << c.what;
    EXPECT_LE(took, c.maximumMs) << c.what;
  }
}

TEST_F(Conversation, AReplyWaitThatSpansTheWrapOfTheClockStillEnds) {
  peer.timeLimitMs = UINT64_MAX;
  // Just before the 32-bit count of hundredths wraps.
  const uint64_t wrapMs = (uint64_t{1} << 32) * 10;
  while (h.clock.NowMs() + 2000000000 < wrapMs - 1000) h.clock.Advance(2000000000);
  h.clock.Advance(static_cast<int>(wrapMs - 1000 - h.clock.NowMs()));
  Opened();
  peer.reply = Prompt(3000);
  bool linkOk = true;
  link.SendCommand("LB", linkOk);
  std::string reply;
  link.WaitReply(linkOk, reply, 1000);
  EXPECT_TRUE(linkOk) << "the prompt came after the wrap, inside the time-out";
  EXPECT_GT(h.clock.NowMs(), wrapMs);

  peer.reply = NoPrompt();
  link.SendCommand("LB", linkOk);
  const uint64_t start = h.clock.NowMs();
  link.WaitReply(linkOk, reply, 500);
  EXPECT_FALSE(linkOk);
  EXPECT_LE(h.clock.NowMs() - start, 5100u);
}

TEST(Progress, CellsFollowTheBlockNumber) {
  struct Case {
    int block, total, cells;
    bool due;
  };
  const Case cases[] = {
      {0, 256, 0, false},   {1, 256, 0, true},     {1, 512, 0, true},    {4, 256, 1, false},
      {5, 256, 1, true},    {251, 256, 59, false}, {252, 256, 59, true}, {503, 512, 59, false},
      {504, 512, 59, true}, {600, 256, 60, false}, {256, 256, 59, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressCellDue(c.block, c.total, c.cells), c.due)
        << c.block << "/" << c.total << " with " << c.cells;
}

TEST(Progress, ABarFillsAtItsLastCell) {
  for (int total : {256, 512}) {
    int cells = 0;
    int fullAt = 0;
    for (int block = 1; block <= total; ++block)
      if (ProgressCellDue(block, total, cells) && ++cells == kProgressCells) fullAt = block;
    EXPECT_EQ(cells, kProgressCells);
    EXPECT_EQ(fullAt, total == 256 ? 252 : 504);
  }
}

// SELECT EPROM TYPE

class TypeSelection : public Conversation {
 protected:
  bool Select(bool forCopy, bool linkOk = true) {
    link.OpenLink();
    selectOk = linkOk;
    escaped = link.SelectEpromType(selectOk, forCopy);
    return selectOk;
  }
  bool selectOk = false;
  bool escaped = false;
};

TEST_F(TypeSelection, ASignatureTheProgrammerReadsNeedsNoMenu) {
  struct Case {
    RadioType type;
    bool forCopy;
    const char* trail;
  };
  const Case cases[] = {
      {Radio7370, false, "DS I2 8000 I5 7FFF"},
      {Radio7340B, false, "DS I2 8000 I5 7FFF"},
      {Radio7370S, true, "DS"},
      {Radio7340, false, "DS"},
      {Radio7340S, true, "DS"},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool ok = true;
    EXPECT_FALSE(l.SelectEpromType(ok, c.forCopy));
    EXPECT_TRUE(ok) << ModelName(c.type);
    EXPECT_TRUE(hh.state.socket.epromTypeSet());
    EXPECT_EQ(p.CommandTrail(), c.trail) << ModelName(c.type);
    EXPECT_FALSE(hh.ScreenHas("SELECT EPROM TYPE")) << hh.Dump();
  }
}

TEST_F(TypeSelection, EscInTheMenuEndsWithoutAWindow) {
  h.state.socket.TypeSelected(true);
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Esc();
  EXPECT_FALSE(Select(false));
  EXPECT_TRUE(escaped);
  EXPECT_FALSE(h.state.socket.epromTypeSet());
  EXPECT_EQ(peer.CommandTrail(), "DS");
}

TEST_F(TypeSelection, WithTheLinkDownNothingIsSentAndNoMenuShown) {
  h.state.socket.TypeSelected(true);
  EXPECT_FALSE(Select(false, false));
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(h.state.socket.epromTypeSet());
  EXPECT_TRUE(peer.written.empty());
  EXPECT_EQ(h.keys.ReadCount(), 0);
}

TEST_F(TypeSelection, EveryRowSendsItsCommands) {
  struct Case {
    RadioType type;
    std::vector<int> keys;  // after "DS" failed; the menu opens on item 3
    const char* trail;      // after "DS"
  };
  const Case cases[] = {
      {Radio7370, {'g', 13}, "I1 27512 IA QP I2 8000 I5 7FFF"},
      {Radio7370, {13}, "I1 27512 IA NS I2 8000 I5 7FFF"},
      {Radio7370, {'f', 13}, "I1 MBM27C512 I2 8000 I5 7FFF"},
      {Radio7370, {'a', 13}, "I1 AM27C512 I2 8000 I5 7FFF"},
      {Radio7370, {'n', 13}, "I1 UPD27C512 I2 8000 I5 7FFF"},
      {Radio7340, {'g', 13}, "I1 27256 IA QP"},
      {Radio7340, {13}, "I1 NMC27C256"},
      {Radio7340, {'h', 13}, "I1 HN27C256"},
      {Radio7340, {'n', 13}, "I1 UPD27C256"},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.On("DS", ErrorText("NO SIGNATURE"));
    hh.PrepareState(c.type);
    for (int k : c.keys) hh.keys.Key(k);
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    bool ok = true;
    l.SelectEpromType(ok, false);
    EXPECT_TRUE(ok) << c.trail;
    EXPECT_TRUE(hh.state.socket.epromTypeSet());
    EXPECT_EQ(p.CommandTrail(1), c.trail);
  }
}

TEST_F(TypeSelection, AFailedDeviceTypeShowsTheMenuAgainOnTheSameItem) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  peer.Once("27512", ErrorText("UNKNOWN DEVICE"));
  const int genericCol = ItemColumn(2), genericRow = ItemRow(2, 6);
  bool secondOpenedOnGeneric = false;
  h.keys.OnRead([&](int readSoFar) {
    if (readSoFar == 2) secondOpenedOnGeneric = h.IsReverse(genericCol + 3, genericRow);
  });
  h.keys.Type("g\r\r");
  EXPECT_TRUE(Select(false));
  EXPECT_TRUE(secondOpenedOnGeneric) << h.Dump();
  // The first "27512" failed, so its "IA" was not sent; the second went through.
  EXPECT_EQ(peer.CommandTrail(1), "I1 27512 I1 27512 IA QP I2 8000 I5 7FFF");
}

TEST_F(TypeSelection, TheMenuFirstOpensOnItsThirdItem) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  bool onThird = false;
  h.keys.OnRead([&](int readSoFar) {
    if (readSoFar == 0)
      onThird = h.IsReverse(ItemColumn(3) + 3, ItemRow(3, 6)) &&
                h.Text(ItemColumn(3), ItemRow(3, 6), 18) == " [ NAT NMC27C512 ]";
  });
  h.keys.Esc();
  Select(false);
  EXPECT_TRUE(onThird) << h.Dump();
}

TEST_F(TypeSelection, ReadTypeThatFailsSaysSoAndShowsTheMenuAgain) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  bool told = false;
  h.keys.OnRead([&](int readSoFar) {
    if (readSoFar == 2)
      told = h.Text(12, 10, 39) == "   Not able to recognise EPROM type.   " &&
             h.IsReverse(12, 10) && h.Text(12, 11, 39) == "       press a key to continue...      ";
  });
  h.keys.Type("r\r");
  h.keys.Key(' ');
  h.keys.Esc();
  EXPECT_FALSE(Select(true));
  EXPECT_TRUE(told) << h.Dump();
  EXPECT_EQ(peer.CommandTrail(), "DS DS");
}

TEST_F(TypeSelection, AFailedWindowFailsTheSelection) {
  peer.On("7FFF", ErrorText("ADDRESS"));
  EXPECT_FALSE(Select(false));
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(h.state.socket.epromTypeSet());
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF");
}

TEST(EpromTypeMenus, LabelsAndTitle) {
  const MenuData big = EpromTypeMenu(Radio7340B);
  const MenuData small = EpromTypeMenu(Radio7340S);
  EXPECT_EQ(big.title, "SELECT EPROM TYPE ");
  ASSERT_EQ(big.itemCount, 6);
  ASSERT_EQ(small.itemCount, 5);
  EXPECT_EQ(big.items[2], " [ NAT NMC27C512 ]");
  EXPECT_EQ(small.items[3], " [ HI HN27C256   ]");
  EXPECT_EQ(small.helpLines[2][0], "National Semiconductor EPROM type NMC27C256Q 12.5volt");
  for (const auto& m : {big, small})
    for (const auto& caption : m.items) EXPECT_EQ(caption.size(), 18u) << caption;
}

// The captions are the screen's and the commands the link's: each row has one of each.
TEST(EpromTypeMenus, OneCaptionForEachRowOfCommands) {
  for (const RadioModel& model : AllModels())
    EXPECT_EQ(EpromTypeMenu(model.type).itemCount,
              static_cast<int>(EpromTypeRows(model.type).size()))
        << model.name;
}

}  // namespace
}  // namespace tavir
