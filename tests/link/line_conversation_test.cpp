// The line-level conversation with the MA1000 (link/line_conversation.h) against the
// in-process peer on the virtual clock: the wake-up, command lines with their echo and
// acknowledgement, and the wait for the prompt, each on a port opened as the link opens it.
#include "link/line_conversation.h"

#include <gtest/gtest.h>

#include <string>

#include "link/peer_line.h"
#include "platform/pty_pair.h"
#include "platform/serial_posix.h"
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
using testing::PtyPair;

// The line functions on the peer's port, without a screen around them.
class PeerLine {
 public:
  explicit PeerLine(test::Harness& h) : h_(h) {}
  void OpenLink() { opened_ = link_test::OpenPeerPort(h_); }
  // Each true when its step was done.
  bool WakeProgrammer() {
    LineSession line = Session();
    return WakeProgrammerOn(line) == LineResult::Done;
  }
  bool SendCommand(const std::string& text) {
    LineSession line = Session();
    return SendCommandOn(line, text) == LineResult::Done;
  }
  bool SendCommand(const std::string& text, std::string& reply) {
    LineSession line = Session();
    return SendCommandOn(line, text, reply) == LineResult::Done;
  }
  bool WaitReply(std::string& reply, uint32_t timeoutCs) {
    LineSession line = Session();
    return WaitReplyOn(line, reply, timeoutCs) == LineResult::Done;
  }
  SerialPort* port() { return opened_.port.get(); }

 private:
  LineSession Session() { return link_test::SessionOn(h_, opened_); }
  test::Harness& h_;
  OpenedPort opened_;
};

class Conversation : public ::testing::Test {
 protected:
  Conversation() {
    peer.Install(h.serial);
    h.PrepareState(Radio7370);
  }
  // A line opened on the peer, as after a wake-up.
  PeerLine& Opened() {
    link.OpenLink();
    return link;
  }
  uint64_t Ms() const { return h.clock.NowMs(); }

  test::Harness h;
  FakeMa1000 peer{h.clock};
  PeerLine link{h};
};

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
    PeerLine l(hh);
    l.OpenLink();
    bool done = l.WakeProgrammer();
    EXPECT_EQ(done, c.expected) << c.what;
    if (c.escapes != 0) {
      EXPECT_EQ(p.CountWritten(0x1B), c.escapes) << c.what;
    }
    EXPECT_GE(hh.clock.NowMs(), c.minimumMs) << c.what;
    EXPECT_LE(hh.clock.NowMs(), 1100u) << c.what;
  }
}

TEST_F(Conversation, ACommandIsEchoedCharacterByCharacterAndAcknowledged) {
  Opened();
  for (char ack : {'.', '='}) {
    peer.On("I1", PeerReply{true, ack, "+", 20});
    peer.written.clear();
    bool done = link.SendCommand("I1");
    EXPECT_TRUE(done) << ack;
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
    PeerLine l(hh);
    l.OpenLink();
    bool done = l.SendCommand("LB");
    EXPECT_TRUE(done) << c.what;
    EXPECT_EQ(p.written, c.written) << c.what;
  }
}

TEST_F(Conversation, APeerThatEchoesNothingGetsEveryCharacterElevenTimes) {
  peer.echo = false;
  peer.reply = NoAcknowledge();
  Opened();
  bool done = link.SendCommand("LB");
  EXPECT_FALSE(done);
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
  bool done = link.SendCommand("LB");
  EXPECT_FALSE(done);
  bool woke = link.WakeProgrammer();
  EXPECT_FALSE(woke);
  EXPECT_LT(Ms(), 1000u);
}

TEST_F(Conversation, AMissingEchoIsNoErrorWhenTheAcknowledgementComes) {
  peer.echo = false;
  Opened();
  bool done = link.SendCommand("DB");
  EXPECT_TRUE(done);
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
    PeerLine l(hh);
    l.OpenLink();
    bool done = l.SendCommand(c.command);
    EXPECT_TRUE(done) << c.noise;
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
    PeerLine l(hh);
    l.OpenLink();
    bool done = true;
    std::string reply = "old";
    done = l.SendCommand("LB", reply);
    EXPECT_FALSE(done);
    EXPECT_EQ(reply, c.reply);
    EXPECT_GE(hh.clock.NowMs() - lineEndMs, c.minimumMs);
    EXPECT_LE(hh.clock.NowMs() - lineEndMs, c.maximumMs);
  }
}

// The operator's ESC (the session's stopped) ends the wait it comes in at once: no echo poll,
// acknowledgement wait or reply wait runs on after it, and the conversation has failed.
TEST_F(Conversation, AStoppedConversationEndsTheWaitAtOnce) {
  peer.reply = NoAcknowledge();
  Opened();
  int asked = 0;
  bool stop = false;
  LineSession line{link.port(), h.clock, nullptr, [&] {
                     ++asked;
                     return stop;
                   }};
  bool done = true;
  std::string reply;
  peer.onCommand = [&](const std::string&) { stop = true; };
  done = SendCommandOn(line, "LB", reply) == LineResult::Done;
  EXPECT_FALSE(done);
  EXPECT_GT(asked, 0);
  EXPECT_LT(Ms(), 2000u) << "not the 1000 s of an acknowledgement that never comes";
  EXPECT_EQ(peer.CommandTrail(), "LB");
  const uint64_t before = Ms();
  done = WaitReplyOn(line, reply, 27000) == LineResult::Done;
  EXPECT_FALSE(done);
  EXPECT_LT(Ms() - before, 100u);
}

// The port as the programmer opens it: 8N1 at the rate asked for, no flow control; one that
// will not open gives no port and the kit's error among the troubles reported.
TEST(OpenProgrammerPortOn, TheLineSettingsOrTheKitsError) {
  test::Harness h;
  FakeMa1000 peer{h.clock};
  peer.Install(h.serial);
  peer.options.parity = 2;
  peer.options.dataBits = 7;
  peer.options.stopBits = 2;
  peer.options.switches[1] = true;
  {
    const OpenedPort opened = OpenProgrammerPort(h.serial, 1, 4800);
    ASSERT_NE(opened.port, nullptr);
    EXPECT_TRUE(opened.troubles.empty());
    EXPECT_EQ(peer.options.baudRate, 4800);
    EXPECT_EQ(peer.options.parity, 0);
    EXPECT_EQ(peer.options.dataBits, 8);
    EXPECT_EQ(peer.options.stopBits, 1);
    for (bool sw : peer.options.switches) EXPECT_FALSE(sw);
  }
  peer.openError = 13;
  const OpenedPort refused = OpenProgrammerPort(h.serial, 1, 4800);
  EXPECT_EQ(refused.port, nullptr);
  ASSERT_EQ(refused.troubles.size(), 1u);
  EXPECT_TRUE(refused.troubles[0].reported);
  EXPECT_NE(refused.troubles[0].text.find("13"), std::string::npos) << refused.troubles[0].text;
  LineSession line = link_test::SessionOn(h, refused);
  bool done = WakeProgrammerOn(line) == LineResult::Done;
  EXPECT_FALSE(done) << "a link that never opened fails every step";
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
    PeerLine l(hh);
    l.OpenLink();
    bool done = l.SendCommand("DS");
    ASSERT_TRUE(done) << c.what;
    const uint64_t start = hh.clock.NowMs();
    std::string reply = "old";
    done = l.WaitReply(reply, c.timeoutCs);
    const uint64_t took = hh.clock.NowMs() - start;
    EXPECT_EQ(done, c.expected) << c.what;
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
  bool done = link.SendCommand("LB");
  std::string reply;
  done = link.WaitReply(reply, 1000);
  EXPECT_TRUE(done) << "the prompt came after the wrap, inside the time-out";
  EXPECT_GT(h.clock.NowMs(), wrapMs);

  peer.reply = NoPrompt();
  done = link.SendCommand("LB");
  const uint64_t start = h.clock.NowMs();
  done = link.WaitReply(reply, 500);
  EXPECT_FALSE(done);
  EXPECT_LE(h.clock.NowMs() - start, 5100u);
}

// With the programmer unplugged during PB's 270 s, the reply wait polls the line every 10 ms;
// each poll on the dead line must let its time pass asleep, or a processor spins for the
// whole wait. The port's pauses go to a virtual clock here: the wait costs no real time.
TEST(PosixSerial, AWaitOnAHungUpLineLetsItsTimePassAsleep) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = PosixSerialPort::OpenDevice(pty.slaveName(), error);
  ASSERT_NE(port, nullptr) << error;
  VirtualClock clock;
  port->SetDeadLineClock(clock);
  pty.CloseMaster();
  EXPECT_FALSE(port->WaitReadable(270000));
  ASSERT_EQ(clock.NowMs(), 270000u) << "the whole wait asleep, not at once";
  EXPECT_FALSE(port->WaitReadable(0));
  EXPECT_EQ(clock.NowMs(), 270000u);
  // The link's wait for PB's prompt on that line, 10 ms at a time, ends at its time-out
  // with one poll of the line per 10 ms.
  struct CountingClock : VirtualClock {
    void Pause(int milliseconds) override {
      ++pauses;
      VirtualClock::Pause(milliseconds);
    }
    int pauses = 0;
  } counting;
  port->SetDeadLineClock(counting);
  LineSession line{port.get(), counting, nullptr, nullptr};
  std::string reply;
  bool done = WaitReplyOn(line, reply, 27000) == LineResult::Done;
  EXPECT_FALSE(done);
  EXPECT_GE(counting.NowMs(), 270000u);
  EXPECT_LE(counting.NowMs(), 270100u);
  EXPECT_LE(counting.pauses, 27010);
}

}  // namespace
}  // namespace tavir
