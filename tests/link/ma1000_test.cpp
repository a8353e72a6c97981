// The MA1000's vocabulary against the in-process peer on the virtual clock: each step sends
// its commands and waits its own time-out.
#include "link/ma1000.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/peer_line.h"
#include "link/programming_run.h"
#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::FakeMa1000;
using test::Prompt;

struct StepCase {
  const char* name;
  std::function<bool(Ma1000&)> step;  // the step; whether it succeeded
  const char* trail;                  // the command lines it sends
  const char* last;                   // the command whose prompt the time-out is measured on
  uint32_t timeoutCs;
};

TEST(Ma1000Steps, EachStepSendsItsCommandsAndWaitsItsOwnTimeOut) {
  const auto& rows = EpromTypeRows(EpromPart::Eprom27C512);
  const StepCase cases[] = {
      {"device signature", [](Ma1000& d) { return d.DeviceSignature().Done(); }, "DS", "DS", 500},
      {"device type", [&rows](Ma1000& d) { return d.SelectType(rows[1]).Done(); }, "I1 27512 IA QP",
       "QP", 600},
      {"image window", [](Ma1000& d) { return d.SetWindow(kImageWindow).Done(); },
       "I2 8000 I5 7FFF", "7FFF", 800},
      {"whole device", [](Ma1000& d) { return d.SetWindow(kWholeDevice).Done(); },
       "I2 0000 I5 FFFF", "FFFF", 800},
      {"load for a read", [](Ma1000& d) { return d.LoadBuffer(Ma1000::LoadFor::Read).Done(); },
       "LB", "LB", 1000},
      {"load for copying", [](Ma1000& d) { return d.LoadBuffer(Ma1000::LoadFor::Copy).Done(); },
       "LB", "LB", 6000},
      {"blank test", [](Ma1000& d) { return d.BlankTest().Done(); }, "DB", "DB", 30000},
      {"fill", [](Ma1000& d) { return d.SettingBeforeProgramming().Done(); }, "I9 N", "N", 800},
      {"program", [](Ma1000& d) { return d.Program().Done(); }, "PB", "PB", 27000},
      {"copy setting", [](Ma1000& d) { return d.CopySetting().Done(); }, "Y96,F5", "Y96,F5", 600},
  };
  for (const auto& c : cases) {
    // The prompt half a second inside the time-out, then half a second behind it.
    for (const bool inTime : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inTime ? " in time" : " too late"));
      test::Harness h;
      FakeMa1000 peer{h.clock};
      peer.Install(h.serial);
      h.PrepareState(Radio7370);
      const int delayMs = static_cast<int>(c.timeoutCs) * 10 + (inTime ? -500 : 500);
      peer.On(c.last, Prompt(delayMs));
      link_test::PeerDevice link(h);
      EXPECT_EQ(c.step(link.device), inTime);
      EXPECT_EQ(peer.CommandTrail(), c.trail);
    }
  }
}

// Each step answers for itself: the one that failed says how, with the programmer's text,
// which the conversation keeps for the link error screen until the next step; a later step
// that fails without an answer shows none, not the earlier one's.
TEST(Ma1000Steps, AFailedStepSaysHowAndTheNextAnswersForItself) {
  test::Harness h;
  FakeMa1000 peer{h.clock};
  peer.Install(h.serial);
  h.PrepareState(Radio7370);
  peer.On("LB", test::ErrorText("NO DEVICE"));
  link_test::PeerDevice link(h);
  Ma1000& d = link.device;
  const StepResult load = d.LoadBuffer(Ma1000::LoadFor::Read);
  EXPECT_EQ(load.how, LineResult::DeviceError);
  EXPECT_EQ(load.text, "NO DEVICE");
  EXPECT_EQ(ErrorTextOf(d.Reply()), "NO DEVICE");
  EXPECT_EQ(d.LastStep().commands, "LB");
  EXPECT_TRUE(d.LastStep().acknowledged);
  peer.On("PB", test::NoAcknowledge());
  EXPECT_EQ(d.Program().how, LineResult::NoAcknowledgement);
  EXPECT_EQ(d.Reply(), "");
  EXPECT_TRUE(d.SettingBeforeProgramming().Done());
  EXPECT_EQ(peer.CommandTrail(), "LB PB I9 N");
  EXPECT_EQ(d.LastStep().commands, "I9 N");
  EXPECT_EQ(d.Reply(), "") << "a wait that succeeds empties the reply";
}

// The blank test answered in place of its acknowledgement: the part is not taken for blank,
// and its answer, come already, is not waited for again.
TEST(Ma1000Steps, ABlankTestAnsweredInPlaceOfItsAcknowledgementIsNoBlankPart) {
  struct Case {
    const char* what;
    test::PeerReply answer;
    bool blank;
    uint64_t maximumMs;
  };
  const Case cases[] = {
      {"the prompt", test::Prompt(), true, 1000},
      {"the prompt in place of the '.'", test::LostAcknowledge("+"), false, 1000},
      {"an error text in place of the '.'", test::LostAcknowledge("'NOT BLANK'+"), false, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness h;
    FakeMa1000 peer{h.clock};
    peer.Install(h.serial);
    h.PrepareState(Radio7370);
    peer.On("DB", c.answer);
    uint64_t atCommandMs = 0;
    peer.onCommand = [&](const std::string&) { atCommandMs = h.clock.NowMs(); };
    link_test::PeerDevice link(h);
    EXPECT_EQ(link.device.BlankTest().Done(), c.blank);
    EXPECT_LE(h.clock.NowMs() - atCommandMs, c.maximumMs);
  }
}

// The copy monitor's look at the line: only a text between apostrophes is a message; the
// '+' prompt, line ends and noise around it are not.
TEST(Ma1000Messages, OnlyAnApostropheTextIsAMessage) {
  struct Case {
    const char* what;
    std::string sent;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"a message", "'COPY FAILED'", {"COPY FAILED"}},
      {"the prompt", "+", {}},
      {"line ends", "\r\n", {}},
      {"noise", "Zx\x07\x15", {}},
      {"a message among them", "\r\n+Z'COPY FAILED'\r\n+", {"COPY FAILED"}},
      {"two messages", "'ONE'\r\n'TWO'+", {"ONE", "TWO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness h;
    FakeMa1000 peer{h.clock};
    peer.Install(h.serial);
    h.PrepareState(Radio7370);
    link_test::PeerDevice link(h);
    Ma1000& d = link.device;
    peer.Emit(c.sent);
    std::vector<std::string> got;
    for (int look = 0; look < 200; ++look) {
      std::string text = "untouched";
      if (d.ReadMessage(text)) {
        got.push_back(text);
      } else {
        EXPECT_EQ(text, "untouched");
      }
    }
    EXPECT_EQ(got, c.messages);
  }
}

// What a step records of its commands: acknowledged unless a command went without its '.'
// or '=', so that eprom-tool can tell the user "no echo or acknowledgement" apart from a
// missing prompt or the programmer's text.
TEST(Ma1000Steps, AStepIsAcknowledgedOnlyWhenEachOfItsCommandsWas) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    bool ok, acknowledged;
  };
  const Case cases[] = {
      {"prompt", [](FakeMa1000&) {}, true, true},
      {"no prompt", [](FakeMa1000& p) { p.On("DS", test::NoPrompt()); }, false, true},
      {"error text", [](FakeMa1000& p) { p.On("DS", test::ErrorText("NO SIGNATURE")); }, false,
       true},
      {"no acknowledgement", [](FakeMa1000& p) { p.On("DS", test::NoAcknowledge()); }, false,
       false},
      {"no echo, no acknowledgement",
       [](FakeMa1000& p) {
         p.echo = false;
         p.reply = test::NoAcknowledge();
       },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness h;
    FakeMa1000 peer{h.clock};
    peer.Install(h.serial);
    h.PrepareState(Radio7370);
    c.setup(peer);
    link_test::PeerDevice link(h);
    Ma1000& d = link.device;
    EXPECT_EQ(d.DeviceSignature().Done(), c.ok);
    EXPECT_EQ(d.LastStep().commands, "DS");
    EXPECT_EQ(d.LastStep().acknowledged, c.acknowledged);
  }
}

// The programmer's text as eprom-tool prints it: what stands between its apostrophes, never
// a control character (an ESC sequence would act on the user's terminal, a BEL ring it).
TEST(ProgrammerTextOf, KeepsOnlyThePrintableTextBetweenTheApostrophes) {
  struct Case {
    std::string reply;
    std::string text;
  };
  const Case cases[] = {
      {"\r\n'PROG FAIL AT 8123'\r\n+", "PROG FAIL AT 8123"},
      {"'\x1B[2J\x1B]0;owned\x07NOT BLANK\x07'+", "[2J]0;ownedNOT BLANK"},
      {"'TAB\tAND\x7F DEL\x9B'", "TABAND DEL"},
      {"'OPEN TEXT\r\n+", "OPEN TEXT+"},
      {"+", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgrammerText(c.reply), c.text) << c.reply;
}

}  // namespace
}  // namespace tavir
