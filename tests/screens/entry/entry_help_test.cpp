/*
 * Checks the CHANNEL ENTRY help from three sides: the texts built for a radio model and option H,
 * the browser that shows them, and the way the editor opens that browser. The browser tests queue
 * their keys before calling HelpBrowser, so the screen in between is looked at from an OnRead
 * hook, which runs before a key code is read. Expectations are therefore tied to read counts: an
 * extended key takes two reads, a plain key one. Topics are numbered from 1, while the items and
 * helpLines arrays start at 0.
 */
#include "screens/entry/entry_help.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace tavir::test {
namespace {

// Where topic i stands on the grid.
int TopicColumn(int i) {
  // Odd topics stand in the left column and even ones in the right, so topics 5 and 6 share a row.
  return i % 2 == 1 ? 1 : 21;
}
int TopicRow(int i) {
  // Integer division puts two topics on a row, starting at row 4: topics 1 and 2 give 1 + 3 = 4,
  // and topic 11 gives 6 + 3 = 9.
  return (i + 1) / 2 + 3;
}

// Reads the browser's state back from the console alone, as a topic number from 1 to
// kHelpTopicCount.
class HelpTest : public ::testing::Test {
 protected:
  Harness h;
  // Which topic the grid highlights, 0 when none or more than one.
  int Highlighted() const {
    int found = 0;
    for (int i = 1; i <= kHelpTopicCount; ++i) {
      if (h.IsReverse(TopicColumn(i) + 1, TopicRow(i))) {
        // A second highlighted topic gives 0, so a move that leaves the old highlight behind fails
        // the test instead of passing on the first match.
        if (found != 0) return 0;
        found = i;
      }
    }
    return found;
  }
  // The topic whose text is shown, from its heading line, or 0.
  int TextShown(const MenuData& m) const {
    for (int i = 1; i <= kHelpTopicCount; ++i) {
      const std::string heading = m.items[i - 1] + " :";
      // One column past the heading is compared as well and must be blank, so remains of a longer
      // heading do not count as a match.
      if (h.Text(1, 3, static_cast<int>(heading.size()) + 1) == heading + " ") return i;
    }
    return 0;
  }
};

TEST_F(HelpTest, TopicsAndLineCounts) {
  const MenuData m = EntryHelpData(Radio7340, false);
  EXPECT_EQ(m.title, "SELECT TYPE OF HELP (USE F1 KEY)");
  EXPECT_EQ(m.mode, 1);
  ASSERT_EQ(m.itemCount, 11);
  // The order matters to the grid: the subjects have odd numbers and fill the left column, the key
  // pages have even numbers and fill the right.
  const char* names[] = {" Introduction",       " Usable keys",        " Chan number entry",
                         " Usable keys cont.1", " TxRxFreq entry",     " Usable keys cont.2",
                         " RxFreq entry",       " Usable keys cont.3", " Option Enabling",
                         " Usable keys cont.4", " Option Descriptns"};
  const size_t lines[] = {4, 5, 3, 5, 3, 5, 3, 7, 5, 5, 6};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(m.items[i], names[i]);
    EXPECT_EQ(m.helpLines[i].size(), lines[i]) << names[i];
    for (const auto& line : m.helpLines[i]) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST_F(HelpTest, ModelAndOptionHLines) {
  struct Case {
    RadioType type;
    bool optionH;
    const char* chan;
    const char* tx;
    const char* rx;
    const char* options;
  };
  const char* land = "Available options are E, S, O, W, L, LU, T1, T2, T3 & T4. If L or LU aren`t ";
  const char* marine = "Available options are E, S, W, L, T1, T2, T3 & T4. If L is not";
  const char* tx18 = "range 2000.00kHz to 18000.00kHz inclusive. If this field is left blank";
  const char* tx23 = "range 2000.00kHz to 23000.00kHz inc. (Opt H). If this field is left blank";
  const char* tx24 = "range 2000.00kHz to 24000.00kHz inclusive. If this field is left blank";
  const char* rx18 = "range 1600.00kHz to 18000.00kHz inclusive. If this field is left blank";
  const char* rx30 = "range 250.00kHz to 30000.00kHz inclusive. If this field is left blank";
  const char* to99 = "Use the numeric keys 0 to 9 to enter a channel number in the range 1 to 99";
  const char* to9999 =
      "Use the numeric keys 0 to 9 to enter a channel number in the range 1 to 9999";
  // Option H changes the transmit limit on the 7340B, from 24000 to 23000 kHz, but the plain 7340
  // stays at 18000 even with it set. The S models get the marine option line, and the 7370 models
  // take channel numbers up to 9999.
  const Case cases[] = {
      {Radio7340, true, to99, tx18, rx18, land},   {Radio7340S, false, to99, tx18, rx18, marine},
      {Radio7340B, true, to99, tx23, rx30, land},  {Radio7340B, false, to99, tx24, rx30, land},
      {Radio7370, true, to9999, tx23, rx30, land}, {Radio7370S, false, to9999, tx24, rx30, marine},
  };
  for (const auto& c : cases) {
    const MenuData m = EntryHelpData(c.type, c.optionH);
    EXPECT_EQ(m.helpLines[2][0], c.chan) << ModelName(c.type);
    EXPECT_EQ(m.helpLines[4][1], c.tx) << ModelName(c.type) << " H " << c.optionH;
    EXPECT_EQ(m.helpLines[6][1], c.rx) << ModelName(c.type);
    EXPECT_EQ(m.helpLines[8][0], c.options) << ModelName(c.type);
    EXPECT_EQ(m.helpLines[8][3], "Only S OR Two Tone (T1 to T4) are allowed per channel.");
  }
  EXPECT_EQ(EntryHelpData(Radio7370S, false).helpLines[8][2],
            "in marine Tcvrs. Only one of the two tone pairs may be enabled on one channel.");
}

TEST_F(HelpTest, DownAndUpWalkTheRing) {
  const MenuData m = EntryHelpData(Radio7340, false);
  // Down runs through the left column, goes on at the top of the right one, and returns from topic
  // 10 to topic 1.
  const int down[] = {3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 1};
  std::vector<int> seen;
  h.keys.OnRead([&](int) { seen.push_back(Highlighted()); });
  for (int i = 0; i < 11; ++i) h.keys.Extended(scan::Down);
  for (int i = 0; i < 11; ++i) h.keys.Extended(scan::Up);
  h.keys.Esc();
  HelpBrowser(*h.ui, m, 1);
  // Two reads per extended key; the highlight is looked at before each.
  std::vector<int> atKeys;
  // Even indexes are the reads that begin a key. 22 arrows at two reads and one ESC make 45
  // entries, which leaves 23 views: the start and one after each arrow.
  for (size_t i = 0; i < seen.size(); i += 2) atKeys.push_back(seen[i]);
  ASSERT_EQ(atKeys.size(), 23u);
  EXPECT_EQ(atKeys[0], 1);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(atKeys[1 + i], down[i]) << "down " << i;
  // Up retraces the Down list from its end: the first Up from topic 1 gives down[9] = 10, the
  // tenth gives down[0] = 3, and the eleventh is back at 1.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(atKeys[12 + i], i < 10 ? down[9 - i] : 1) << "up " << i;
}

TEST_F(HelpTest, LettersActAsKeysAndReturnOnlyPrompts) {
  const MenuData m = EntryHelpData(Radio7340, false);
  struct Step {
    int code;
    int highlighted;  // on the grid; 0 in text view
    int text;         // topic shown in text view
    const char* prompt;
  };
  const char* grid = "Use ARROWS, ESCape exits";
  const char* text = "Use ARROWS for more help,ESCape to go back";
  // Letters work here because their character codes equal the arrows' scan codes, such as 'P' = 80
  // for Down. In the text view Left and Right go by topic number, so 75 on topic 1 wraps to 11,
  // while 80 there follows the Down ring to topic 2. A move blanks the prompt; a key that does
  // nothing brings one back.
  const Step steps[] = {
      {'P', 3, 0, "                         "},  // P moves like Down
      {'M', 4, 0, "                         "},  // M like Right
      {13, 4, 0, text},                          // RETURN opens nothing
      {'x', 4, 0, grid},
      {'K', 3, 0, "                         "},
      {'H', 1, 0, "                         "},
      {';', 0, 1, text},  // ";" opens the text like F1
      {'M', 0, 2, "                         "},
      {75, 0, 1, "                         "},
      {75, 0, 11, "                         "},
      {80, 0, 2, "                         "},
      {13, 0, 2, text},
      {59, 0, 2, text},
      {'z', 0, 2, text},
      {27, 2, 0, grid},
  };
  // The hook runs before each read: before read k the first k keys have acted.
  int checked = 0;
  h.keys.OnRead([&](int reads) {
    // Read 0 comes before any key has acted, so there is no step to compare it with.
    if (reads < 1 || reads > static_cast<int>(std::size(steps))) return;
    const Step& s = steps[reads - 1];
    if (s.highlighted != 0) {
      EXPECT_EQ(Highlighted(), s.highlighted) << "after key " << reads;
    } else {
      EXPECT_EQ(TextShown(m), s.text) << "after key " << reads;
    }
    const std::string p = s.prompt;
    EXPECT_EQ(h.Text(1, 2, static_cast<int>(p.size())), p) << "after key " << reads;
    ++checked;
  });
  // Plain keys take one read each, which keeps the read count equal to the number of steps done.
  // The last step's ESC leaves the text view, and the extra ESC leaves the grid.
  for (const auto& s : steps) h.keys.Key(s.code);
  h.keys.Esc();
  HelpBrowser(*h.ui, m, 1);
  // Guards against the browser ending early, which would skip the remaining steps unnoticed.
  EXPECT_EQ(checked, static_cast<int>(std::size(steps)));
  // On leaving the title, prompt and work area are cleared and the cursor is on.
  EXPECT_EQ(h.Row(1), std::string(77, ' '));
  EXPECT_EQ(h.Row(2), std::string(77, ' '));
  EXPECT_EQ(h.Row(5), std::string(77, ' '));
  EXPECT_TRUE(h.console.CursorVisible());
}

TEST_F(HelpTest, TextViewShowsTheTopicLines) {
  const MenuData m = EntryHelpData(Radio7340S, false);
  h.keys.OnRead([&](int reads) {
    // F1 uses reads 0 and 1, so at read 2 the text of topic 9 is up: heading on row 3, its five
    // lines on rows 4 to 8.
    if (reads == 2) {
      EXPECT_EQ(h.Text(1, 3, 18), " Option Enabling :");
      EXPECT_EQ(h.Text(1, 4, 62), "Available options are E, S, W, L, T1, T2, T3 & T4. If L is not");
      EXPECT_EQ(h.Text(1, 8, 28), "Lower case input is allowed.");
      EXPECT_EQ(h.Row(9), std::string(77, ' '));
      EXPECT_FALSE(h.console.CursorVisible());
    }
  });
  h.keys.Extended(scan::F1).Esc().Esc();
  HelpBrowser(*h.ui, m, 9);
}

TEST_F(HelpTest, GridLayoutAndTitle) {
  const MenuData m = EntryHelpData(Radio7370, true);
  h.keys.OnRead([&](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(1, 1, 32), "SELECT TYPE OF HELP (USE F1 KEY)");
    EXPECT_EQ(h.Text(1, 2, 24), "Use ARROWS, ESCape exits");
    EXPECT_TRUE(h.IsReverse(1, 2));
    EXPECT_EQ(h.Text(1, 4, 19), " Introduction      ");
    EXPECT_EQ(h.Text(21, 4, 19), " Usable keys       ");
    EXPECT_EQ(h.Text(1, 9, 19), " Option Descriptns ");
    EXPECT_EQ(Highlighted(), 5);
    EXPECT_EQ(h.Row(3), std::string(77, ' '));
  });
  h.keys.Esc();
  HelpBrowser(*h.ui, m, 5);
}

class EditorHelpTest : public EditorFixture {};

TEST_F(EditorHelpTest, StartTopicFollowsTheField) {
  struct Case {
    int rights;
    int topic;
  };
  // Each step to the right moves the start topic on by two, from 3 to 9, since a key page lies
  // between the field topics.
  const Case cases[] = {{0, 3}, {1, 5}, {2, 7}, {3, 9}};
  for (const auto& c : cases) {
    Model(Radio7370, true);
    Add(1);
    Begin();
    Ext(scan::Right, c.rights);
    int seen = 0;
    std::string line;
    // The arrows already used up reads, so the hook counts from here: the grid is up at base + 2,
    // the topic text at base + 4.
    const int base = h.keys.ReadCount();
    h.keys.OnRead([&](int reads) {
      if (reads == base + 2) {
        for (int i = 1; i <= kHelpTopicCount; ++i)
          if (h.IsReverse(TopicColumn(i) + 1, TopicRow(i))) seen = i;
      }
      if (reads == base + 4) line = h.Text(1, 5, 73);
    });
    // F1 opens the grid; a second F1 opens the topic text; ESC, ESC go back to the editor.
    h.keys.Extended(scan::F1).Extended(scan::F1).Esc().Esc();
    RunQueued();
    // The hook holds references to this pass's locals and must be gone before the next pass reads
    // keys.
    h.keys.OnRead(nullptr);
    EXPECT_EQ(seen, c.topic) << c.rights;
    if (c.topic == 5) {
      EXPECT_EQ(line, "range 2000.00kHz to 23000.00kHz inc. (Opt H). If this field is left blank");
    }
    // The fields are numbered from left to right starting at 0, so the count of Right keys is also
    // the expected field.
    EXPECT_EQ(st().currentField, static_cast<EntryField>(c.rights));
    EXPECT_EQ(WindowProblem(), "");
    // The help uses row 3 too, so the editor has to draw its column headings again.
    EXPECT_EQ(h.Text(1, 3, 42), " Chan   TxRxFreq RxFreq  Options Enabled  ");
  }
}

}  // namespace
}  // namespace tavir::test
