// The file browser: placement, movement, pages, help mode, the delete request, and the
// plain letters that share the codes of the keys it knows.
#include "screens/files/file_browser.h"

#include <gtest/gtest.h>

#include "screens/files/directory.h"
#include "screens/files/file_dialog.h"
#include "support/harness.h"

namespace tavir {
namespace {

// Checks the browser's page arithmetic and then its behaviour under scripted keys. The first tests
// call the movement, placement and text helpers with plain numbers. BrowserTest builds a list,
// queues the keys, and lets Run show it and return the selection with the delete and escape flags.
// Screen checks are registered with At before Run and fire just before a given key is read, which
// is the moment when the picture for the previous key is complete.
TEST(BrowserLayout, MovesOnThePage) {
  struct Case {
    int code, from, page, count, to;
  };
  // A page holds 72 items in four columns, so up and down move by 4, and left and right by 1. With
  // 10 items column 3 holds 3 and 7: up from 3 wraps to 7, and down from 7 returns to 3 because 11
  // does not exist. Left from 1 goes to the last item of the page, and a code that is no arrow
  // leaves the position alone.
  const Case cases[] = {
      {72, 2, 1, 300, 70},  // up from the top of column 2: its bottom on this page
      {80, 70, 1, 300, 2},  // down from the bottom: the top of the same column
      {72, 6, 1, 300, 2},  {80, 2, 1, 300, 6},  {72, 1, 1, 72, 69},  {72, 4, 1, 72, 72},
      {80, 72, 1, 72, 4},  {75, 1, 1, 72, 72},  {77, 72, 1, 72, 1},  {75, 5, 1, 72, 4},
      {77, 5, 1, 72, 6},   {72, 2, 1, 10, 10},  {72, 1, 1, 10, 9},   {72, 3, 1, 10, 7},
      {80, 9, 1, 10, 1},   {80, 10, 1, 10, 2},  {80, 7, 1, 10, 3},   {77, 10, 1, 10, 1},
      {72, 73, 2, 73, 73}, {80, 73, 2, 73, 73}, {75, 73, 2, 73, 73}, {72, 74, 2, 80, 78},
      {80, 78, 2, 80, 74}, {77, 80, 2, 80, 73}, {75, 73, 2, 80, 80}, {72, 1, 1, 1, 1},
      {80, 1, 1, 1, 1},    {13, 5, 1, 72, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BrowserMove(c.code, c.from, c.page, c.count), c.to)
        << "code " << c.code << " from " << c.from << " of " << c.count;
}

TEST(BrowserLayout, PlacesFourColumnsOfEighteenRows) {
  struct Case {
    int n, count, col, row;
  };
  // The column is 1 plus 18 times the remainder of (n-1)/4, and the row grows by one for each four
  // items within the page. The first row is 4, or 3 once the count reaches 299. Item 10 of 10 has
  // 9 before it: two full rows and one over, so row 6 and column 19. Item 73 starts again at the
  // top.
  const Case cases[] = {{1, 300, 1, 3}, {2, 300, 19, 3},   {3, 300, 37, 3},   {4, 300, 55, 3},
                        {5, 300, 1, 4}, {72, 300, 55, 20}, {69, 300, 1, 20},  {73, 300, 1, 3},
                        {1, 299, 1, 3}, {1, 298, 1, 4},    {72, 298, 55, 21}, {144, 299, 55, 20},
                        {1, 10, 1, 4},  {10, 10, 19, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(BrowserColumn(c.n), c.col) << c.n;
    EXPECT_EQ(BrowserRow(c.n, c.count), c.row) << c.n << " of " << c.count;
  }
  EXPECT_EQ(BrowserPageLine(1, 72), "1 Of 1 Page  72 Files");
  EXPECT_EQ(BrowserPageLine(1, 73), "1 Of 2 Pages  73 Files");
  // 300 files fill four pages with 288 and leave 12 for a fifth.
  EXPECT_EQ(BrowserPageLine(5, 300), "5 Of 5 Pages  300 Files");
  EXPECT_EQ(BrowserEntryText(" [ MYFILE  .40S ] ", true), " [ MYFILE   ] ");
  EXPECT_EQ(BrowserEntryText(" [ MYFILE  .40S ] ", false), " [ MYFILE  .40S ] ");
  // A menu entry has no extension to hide, so hiding leaves it whole. Longer texts are cut to the
  // 18 characters of a column.
  EXPECT_EQ(BrowserEntryText(" [   NEW FILE    ]", true), " [   NEW FILE    ]");
  EXPECT_EQ(BrowserEntryText("a much longer entry than that", false), "a much longer entr");
}

// Builds n entries whose number equals their position. The three digits with leading zeros keep
// that true in sorted order too, so a selection of 73 can be checked on the screen as F073.
MenuData Files(int n) {
  MenuData m;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.40", i);
    m.Add(EntryText(name), {" "});
  }
  m.title = "SELECT FILE";
  return m;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.PrepareState(Radio7340);
    // 6120 bytes are just short of 6 K. The screen must show 5 K, so the value is rounded down.
    h.drives->freeBytes = [](int) { return int64_t{5 * 1024 + 1000}; };
  }
  struct Result {
    int16_t selection;
    bool deleteRequested;
    bool escaped;
  };
  // Starts on item 1 and checks that the whole script was consumed; a key left over would mean the
  // browser ended early and would spoil the next run of the same test.
  Result Run(const MenuData& m, bool fileMode = true, bool hide = false) {
    const BrowserResult b = FileBrowser(h.state, h.sv(), m, fileMode, hide).Run(1);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    return Result{b.selection, b.deleteRequested, b.escaped};
  }
  // The screen before the key numbered reads is read.
  // Counted from the keys read so far.
  void At(int reads, std::function<void()> check) {
    // The harness goes on counting over several runs, so the number is made relative to the keys
    // already read. An extended key counts as two reads, 0 and then its code.
    checks.emplace_back(reads + h.keys.ReadCount(), std::move(check));
    h.keys.OnRead([this](int r) {
      for (auto& [n, f] : checks)
        if (n == r) f();
    });
  }
  test::Harness h;
  std::vector<std::pair<int, std::function<void()>>> checks;
};

TEST_F(BrowserTest, PageLineAndFreeSpace) {
  struct Case {
    int files;
    const char* line;
  };
  const Case cases[] = {{72, "Page 1 Of 1 Page  72 Files"}, {73, "Page 1 Of 2 Pages  73 Files"}};
  for (const auto& c : cases) {
    // The checks of the round before refer to that round's own local variables, which are gone by
    // now, so they have to be dropped before new ones are added.
    checks.clear();
    bool seen = false;
    At(0, [&] {
      seen = true;
      EXPECT_EQ(h.Text(25, 1, static_cast<int>(std::string(c.line).size())), c.line);
      EXPECT_EQ(h.Text(54, 1, 11), "Space Left ");
      EXPECT_EQ(h.Text(66, 1, 4), "5 K ");
      EXPECT_EQ(h.Text(1, 1, 11), "SELECT FILE");
      EXPECT_EQ(h.Text(1, 2, 34), " Use ARROWS to select,ESC to exit.");
      EXPECT_TRUE(h.IsReverse(2, 2));
      EXPECT_EQ(h.Text(1, 4, 18), " [ F001    .40  ] ");
      EXPECT_TRUE(h.IsReverse(1, 4));
      EXPECT_FALSE(h.IsReverse(19, 4));
      EXPECT_EQ(h.Text(55, 21, 18), " [ F072    .40  ] ");
    });
    h.keys.Enter();
    const Result r = Run(Files(c.files));
    // Without this flag the test would pass even if the check never ran.
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.selection, 1);
    EXPECT_FALSE(r.escaped);
  }
}

TEST_F(BrowserTest, PageDownSelectsTheFirstItemOfTheNextPage) {
  At(2, [&] {
    EXPECT_EQ(h.Text(25, 1, 27), "Page 2 Of 2 Pages  73 Files");
    EXPECT_EQ(h.Text(1, 4, 18), " [ F073    .40  ] ");
    EXPECT_TRUE(h.IsReverse(1, 4));
    // The second page has a single item, so the cells that page 1 filled must have been cleared.
    EXPECT_EQ(h.Text(19, 4, 18), std::string(18, ' '));
  });
  h.keys.Extended(81).Enter();
  EXPECT_EQ(Run(Files(73)).selection, 73);

  // Page Down on the last page and Page Up on the first do nothing; 'Q' and 'I' share
  // their codes.
  h.keys.Extended(73).Key('Q').Key('Q').Key('I').Extended(77).Enter();
  // Page Up does nothing on page 1, Q (81) goes to page 2, the second Q stays there, I (73)
  // returns to item 1 and the right arrow moves to 2.
  EXPECT_EQ(Run(Files(73)).selection, 2);
}

// A count that fills its last page exactly has no page after it: Page Down there stays on
// the last page and RETURN picks a file of the list, never one past its end.
TEST_F(BrowserTest, PageDownStopsOnTheLastPageWhenItIsFull) {
  struct Case {
    int files, pageDowns;
    int16_t selection;
    const char* line;
  };
  // 144 files fill exactly two pages: the first Page Down reaches item 73 and the other two change
  // nothing. One file more makes a third page, whose first item is 145.
  const Case cases[] = {{72, 1, 1, "Page 1 Of 1 Page  72 Files"},
                        {144, 3, 73, "Page 2 Of 2 Pages  144 Files"},
                        {145, 3, 145, "Page 3 Of 3 Pages  145 Files"},
                        {73, 2, 73, "Page 2 Of 2 Pages  73 Files"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    checks.clear();
    bool seen = false;
    At(2 * c.pageDowns, [&] {  // each Page Down is read as 0 and 81
      seen = true;
      EXPECT_EQ(h.Text(25, 1, static_cast<int>(std::string(c.line).size())), c.line);
      char name[24];
      std::snprintf(name, sizeof name, " [ F%03d    .40  ] ", c.selection);
      EXPECT_EQ(h.Text(1, c.files < 299 ? 4 : 3, 18), name);
      EXPECT_TRUE(h.IsReverse(1, c.files < 299 ? 4 : 3));
    });
    for (int i = 0; i < c.pageDowns; ++i) h.keys.Extended(81);
    h.keys.Enter();
    const Result r = Run(Files(c.files));
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.selection, c.selection);
    EXPECT_LE(r.selection, c.files);
  }
}

TEST_F(BrowserTest, LettersActAsTheKeysOfTheirCodes) {
  struct Case {
    std::initializer_list<int> keys;
    int16_t selection;
  };
  // P, K, M and H have the codes 80, 75, 77 and 72 of down, left, right and up. M then H goes from
  // 1 to 2 and wraps up to 70, and K from 1 wraps to 72, the end of the page rather than of the
  // 100 files. A leading 0 changes nothing, and x is ignored.
  const Case cases[] = {
      {{'P', 13}, 5},       {{'M', 'M', 13}, 3},     {{'K', 13}, 72},
      {{'M', 'H', 13}, 70}, {{0, 80, 0, 77, 13}, 6}, {{'x', 'M', 13}, 2},
  };
  for (const auto& c : cases) {
    h.keys.Codes(c.keys);
    EXPECT_EQ(Run(Files(100)).selection, c.selection);
  }
}

TEST_F(BrowserTest, DeleteNeedsTheSecondDel) {
  struct Case {
    std::initializer_list<int> keys;
    bool deleteRequested;
    int16_t selection;
  };
  // S has code 83, the same as DEL, so either can ask and either can confirm. Any other key
  // withdraws the question and is used up by that: in the last row the first RETURN picks nothing,
  // and the arrow and second RETURN then choose item 2.
  const Case cases[] = {
      {{'S', 0, 83}, true, 1},
      {{0, 83, 0, 83}, true, 1},
      {{0, 83, 'S'}, true, 1},
      {{0, 77, 0, 83, 'x', 13}, false, 2},
      {{0, 83, 13, 0, 77, 13}, false, 2},
  };
  for (const auto& c : cases) {
    h.sound.tones.clear();
    h.keys.Codes(c.keys);
    checks.clear();
    At(2, [&] {
      // In this row S is read first and the 0 of the DEL second, so the question is still up
      // before read 2. The other rows are at different stages by then and are not checked.
      if (*c.keys.begin() == 'S') {
        EXPECT_EQ(h.Text(1, 2, 54), " DELETE this File ? (HIT the DEL key again to delete) ");
        EXPECT_TRUE(h.IsReverse(1, 2));
      }
    });
    const Result r = Run(Files(10));
    EXPECT_EQ(r.deleteRequested, c.deleteRequested);
    EXPECT_EQ(r.selection, c.selection);
    EXPECT_FALSE(r.escaped);
    EXPECT_GE(h.sound.tones.size(), 2u);  // two error beeps for the first DEL
  }
}

TEST_F(BrowserTest, EscapeAndTheScreenLeftBehind) {
  h.keys.Extended(77).Esc();
  const Result r = Run(Files(10));
  EXPECT_TRUE(r.escaped);
  // ESC still reports the item it was on, so a caller has to look at escaped before using the
  // selection.
  EXPECT_EQ(r.selection, 2);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(h.Row(row), std::string(77, ' ')) << row;
  EXPECT_TRUE(h.console.CursorVisible());
}

TEST_F(BrowserTest, HelpModeOfAFileList) {
  MenuData m = Files(10);
  m.helpLines[0] = {"The following functions are available :-", "Arrow keys    - to select"};
  At(2, [&] {
    EXPECT_EQ(h.Text(1, 3, 40), "The following functions are available :-");
    EXPECT_EQ(h.Text(1, 4, 25), "Arrow keys    - to select");
    EXPECT_EQ(h.Text(1, 2, 10), std::string(10, ' '));
  });
  At(3, [&] {
    EXPECT_EQ(h.Text(1, 2, 23), " Use ESCape to go back.");  // RETURN in help mode
  });
  At(4, [&] {
    EXPECT_EQ(h.Text(1, 2, 23), " Use ESCape to go back.");  // F1 again
  });
  At(5, [&] {
    EXPECT_EQ(h.Text(1, 4, 18), " [ F001    .40  ] ");  // back from help
    EXPECT_TRUE(h.IsReverse(1, 4));
    EXPECT_EQ(h.Text(1, 2, 34), " Use ARROWS to select,ESC to exit.");
  });
  // F1 takes reads 0 and 1, RETURN 2, the semicolon 3 (code 59, the same as F1), ESC 4 and the
  // last RETURN 5. ESC in help leads back to the list and does not count as leaving the browser,
  // so the final RETURN can still pick item 1.
  h.keys.Extended(59).Enter().Key(';').Esc().Enter();
  const Result r = Run(m);
  EXPECT_FALSE(r.escaped);
  EXPECT_EQ(r.selection, 1);
}

TEST_F(BrowserTest, MenuHelpFollowsTheSelection) {
  h.state.work.currentFileName = "MYFILE.40S";
  At(0, [&] { EXPECT_EQ(h.Text(40, 1, 25), "Current filename : MYFILE"); });
  At(2, [&] {
    EXPECT_EQ(h.Text(1, 3, 20), " [   NEW FILE    ] :");
    EXPECT_EQ(h.Text(1, 4, 40), "Selecting this option will prompt the op");
  });
  At(4, [&] {
    EXPECT_EQ(h.Text(1, 3, 20), " [  UPDATE FILE  ] :");
    EXPECT_EQ(h.Text(1, 6, 23), "data will be destroyed.");
  });
  // The right arrow works inside help and moves the selection with it: the text changes to UPDATE
  // FILE, and item 2 is still selected after ESC.
  h.keys.Extended(59).Extended(77).Esc().Enter();
  EXPECT_EQ(Run(SaveFileMenu(), false).selection, 2);

  // A single blank stands for no file name and is shown as No Name.
  h.state.work.currentFileName = " ";
  checks.clear();
  At(0, [&] { EXPECT_EQ(h.Text(40, 1, 26), "Current filename : No Name"); });
  h.keys.Enter();
  Run(SaveFileMenu(), false);
}

TEST_F(BrowserTest, ModeTwoOnlyDrawsTheFirstPage) {
  MenuData m = Files(80);
  // In mode 2 the browser draws one page without a highlighted entry and returns at once, waiting
  // for no key.
  m.mode = 2;
  const Result r = Run(m);
  EXPECT_EQ(h.keys.ReadCount(), 0);
  EXPECT_EQ(h.Text(1, 4, 18), " [ F001    .40  ] ");
  EXPECT_EQ(h.Text(55, 21, 18), " [ F072    .40  ] ");
  EXPECT_FALSE(h.IsReverse(1, 4));
  EXPECT_FALSE(h.ScreenHas("F073"));
  EXPECT_EQ(r.selection, 1);
}

TEST_F(BrowserTest, HiddenExtensionsAndTheGridRow) {
  At(0, [&] {
    EXPECT_EQ(h.Text(1, 3, 14), " [ F001     ] ");
    // Without its extension the entry is 14 characters wide, but the columns stay 18 apart, so
    // four blanks follow. With 300 files the grid begins on row 3.
    EXPECT_EQ(h.Text(1, 3, 18), " [ F001     ]     ");
    EXPECT_EQ(h.Text(19, 3, 14), " [ F002     ] ");
  });
  h.keys.Enter();
  Run(Files(300), true, true);
  EXPECT_EQ(h.keys.ReadCount(), 1);
}

TEST_F(BrowserTest, NameTextIsDrawnAsGlyphs) {
  MenuData m;
  // The hex escape ends at the bracket, which is no hex digit, so the byte is 0x1B. A terminal
  // obeying ESC [2J would clear itself; here the text has to fill 17 cells like any other.
  m.Add(std::string(" [ A\x1b[2J  .40  ] "));
  // The escape byte is a glyph in its cell, not an instruction to the screen.
  At(0, [&] {
    EXPECT_EQ(h.Text(1, 4, 8), std::string(" [ A\x1b[2J"));
    EXPECT_EQ(h.Text(1, 4, 17), std::string(" [ A\x1b[2J  .40  ] "));
  });
  h.keys.Enter();
  Run(m);
}

}  // namespace
}  // namespace tavir
