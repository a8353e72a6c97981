// COPY EPROM against the in-process MA1000: its screens, the type changes and the monitor.
#include <gtest/gtest.h>

#include "operations/eprom_operations.h"
#include "operations/operations_fixture.h"

namespace tavir {
namespace {

using namespace ops_test;

class Copying : public Operations {
 protected:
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
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.Text(3, 18, 55), "                 To EXIT hit ESCape...                 ");
  EXPECT_TRUE(h.IsReverse(3, 18));
  EXPECT_EQ(h.Text(3, 16, 39), "  NOTE: To change EPROM type hit \"C\" ! ");
  EXPECT_EQ(h.Text(3, 9, 52), "  will emit a short \"peep\". If a long \"chirp\" sound ");
  EXPECT_EQ(peer.opens, 1);
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Copying, EachScreenOfTheCopyHoldsItsTextsInTheirVideo) {
  std::vector<Console> atKeys;
  std::vector<Console> atLoad;
  h.keys.OnRead([&](int) { atKeys.push_back(h.console); });
  peer.onCommand = [&](const std::string& line) {
    if (line == "LB") atLoad.push_back(h.console);
  };
  h.keys.Type("xz");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  ASSERT_EQ(atKeys.size(), 3u);
  ASSERT_EQ(atLoad.size(), 1u);
  ExpectWindow(atKeys[0],
               {{12, 10, "       Insert the master EPROM to COPY       ", true},
                {12, 11, "    Hit a key to continue ESCape to exit...  ", true}},
               "first prompt");
  ExpectWindow(atLoad[0], {{12, 10, "       Loading EPROM to copy...   ", true}}, "loading");
  const std::vector<Placed> instructions = {
      {3, 4, "  You may now insert the copy EPROM to program. ", false},
      {3, 5, "  When the EPROM is in place, press the GO button ", false},
      {3, 6, "  The red LED should flash quickly for 5-10 seconds ", false},
      {3, 7, "  then remain on for 20-180 seconds (depending on ", false},
      {3, 8, "  EPROM size) on successful completion the MA1000 ", false},
      {3, 9, "  will emit a short \"peep\". If a long \"chirp\" sound ", false},
      {3, 10, "  is heard an error has ocurred - details of the error ", false},
      {3, 11, "  will be shown below. ", false},
      {3, 13, "  Repeat the process of replacing the EPROMs with another", false},
      {3, 14, "  blank EPROM and push the GO button when ready to make another", false},
      {3, 15, "  copy.", false},
      {3, 16, "  NOTE: To change EPROM type hit \"C\" ! ", false},
      {3, 18, "                 To EXIT hit ESCape...                 ", true},
  };
  ExpectWindow(atKeys[1], instructions, "copy instructions");
  ExpectWindow(atKeys[2], instructions, "copy instructions, at the ESC");
}

TEST_F(Copying, AShorterMessageReplacesTheWholeOfTheLongerOne) {
  peer.On("Y96,F5", PeerReply{true, '.', "+'A MUCH LONGER FIRST MESSAGE''SHORT'", 20});
  std::vector<std::string> rows;
  h.keys.OnRead([&](int n) {
    if (n >= 2) rows.push_back(h.Text(1, 20, 75));
  });
  h.keys.Type("xzzzzz");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  ASSERT_FALSE(rows.empty());
  const std::string longer = " A MUCH LONGER FIRST MESSAGE" + std::string(47, ' ');
  const std::string shorter = " SHORT" + std::string(69, ' ');
  EXPECT_EQ(rows.front(), longer);
  EXPECT_EQ(h.Text(1, 20, 75), shorter);
  EXPECT_TRUE(h.IsReverse(2, 20));
  EXPECT_TRUE(h.IsReverse(6, 20));
  EXPECT_FALSE(h.IsReverse(7, 20));
}

TEST_F(Copying, TheTypeChangesOnEitherCase) {
  h.keys.Type("C");  // the key that starts the copy is no request for a type change
  h.keys.Type("cx");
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
    hh.keys.OnRead([&](int n) {
      if (n == 1) startMs = hh.clock.NowMs();
      if (n == 2) {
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
    EXPECT_LE(hh.clock.NowMs() - startMs, c.minimumMs + 1000);
  }
}

TEST_F(Copying, ATypeChangeLeftWithEscEndsOnTheLinkErrorScreen) {
  peer.Once("DS", PeerReply{});
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Type("x");
  h.keys.Type("c");
  h.keys.Esc();      // leaves the type menu
  h.keys.Type("c");  // the link is down: nothing is sent, no menu
  h.keys.Esc();      // leaves the copy loop
  h.keys.Key(' ');   // the link error screen
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5 DS");
  EXPECT_TRUE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST_F(Copying, EscInTheFirstTypeMenuShowsNoErrorScreen) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Copying, AFailedLoadShowsTheProgrammersText) {
  peer.On("LB", ErrorText("NO MASTER"));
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
  // The operator types nothing while the programmer is being set up for copies.
  bool EscapeTyped() override { return false; }
  Woken WaitKeyOrLine(SerialPort& line, int milliseconds) override {
    Look();
    if (Due()) return Woken::Key;
    const int untilKey = static_cast<int>(begunMs + kIdleMs - clock_.NowMs());
    if (line.WaitReadable(milliseconds < 0 ? untilKey : std::min(milliseconds, untilKey)))
      return Woken::Line;
    return Due() ? Woken::Key : Woken::Time;
  }
  static constexpr uint64_t kIdleMs = 60000;

 private:
  void Look() {
    ++looks;
    if (looks == 1) {
      begunMs = clock_.NowMs();
      if (onFirstLook) onFirstLook();
    }
    if (onLook) onLook();
  }
  bool Due() const { return looks > 0 && !done_ && clock_.NowMs() >= begunMs + kIdleMs; }
  VirtualClock& clock_;
  bool begun_ = false;
  bool done_ = false;
};

TEST_F(Copying, AnIdleMonitorSleepsUntilAKeyOrTheLineAndShowsAMessageAsItArrives) {
  IdleOperator op(h.clock);
  Ui ui(h.console, op, h.sound);
  Services sv{ui, h.clock, *h.drives, h.serial, h.printer};
  uint64_t shownMs = 0;
  op.onFirstLook = [&] { peer.Emit("'BLANK CHECK FAIL'", 30000); };
  op.onLook = [&] {
    if (shownMs == 0 && h.Text(2, 20, 16) == "BLANK CHECK FAIL") shownMs = h.clock.NowMs();
  };
  CopyEprom(h.state, sv);
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  const uint64_t idleMs = h.clock.NowMs() - op.begunMs;
  EXPECT_GE(idleMs, IdleOperator::kIdleMs);
  EXPECT_LE(idleMs, IdleOperator::kIdleMs + 100) << "ESC is taken as soon as it is typed";
  // A look when the monitor begins, when the message comes and when the key comes; none
  // while nothing happens (a wait with a time-out of a second would be 60 more).
  EXPECT_LE(op.looks, 6) << op.looks;
  ASSERT_NE(shownMs, 0u) << h.Dump();
  EXPECT_LE(shownMs - op.begunMs, 30000u + 100u) << "the message waited for a time-out";
}

// What the programmer sends around a message (its '+', line ends, noise) is no message: the
// last error stays on row 20 for the operator to read.
TEST_F(Copying, BytesOutsideAMessageLeaveTheLastErrorShown) {
  IdleOperator op(h.clock);
  Ui ui(h.console, op, h.sound);
  Services sv{ui, h.clock, *h.drives, h.serial, h.printer};
  op.onFirstLook = [&] {
    peer.Emit("'BLANK CHECK FAIL'", 30000);
    peer.Emit("\r\n+", 1000);
    peer.Emit("Z\x07", 1000);
  };
  std::string lastRow;
  op.onLook = [&] { lastRow = h.Text(1, 20, 20); };
  CopyEprom(h.state, sv);
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  EXPECT_EQ(lastRow, " BLANK CHECK FAIL   ") << h.Dump();
}

TEST(CopyMessage, MarksAndApostrophesAreRemoved) {
  struct Case {
    const char* collected;
    const char* text;
  };
  const Case cases[] = {{"~ERR'", "ERR"}, {"~ERR", "ERR"}, {"~'", ""}, {"~", ""}};
  for (const auto& c : cases) EXPECT_EQ(CopyMessageText(c.collected), c.text) << c.collected;
}

}  // namespace
}  // namespace tavir
