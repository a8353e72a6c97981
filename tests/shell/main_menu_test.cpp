// SELECT FUNCTION and SELECT TCVR TYPE on the test console: their items, help and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/menu.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace tavir {
namespace {

// Drives RunMenu with scripted key codes on a test harness and checks both what it returns and
// what it draws. The key tests cover how a letter, arrow, Return or Esc moves or ends the
// selection. The drawing tests look at the screen from a callback that runs while the menu waits
// for a key, since the menu blanks its area on return. The remaining tests call the menu data
// builders directly and compare captions and help text per radio model.
class MainMenuTest : public ::testing::Test {
 protected:
  test::Harness h;
  // The menu data is built from the radio type at call time, so a test must set
  // h.state.work.radioType before calling this.
  MenuAnswer Run(int16_t start, std::initializer_list<int> codes) {
    h.keys.Codes(codes);
    return RunMenu(*h.ui, start, MainMenuData(h.state.work.radioType), h.state.work.radioType,
                   h.state.work.workingList);
  }
};

TEST_F(MainMenuTest, KeyLettersLastMatchWinsAndLettersSharingArrowCodes) {
  struct Case {
    int16_t start;
    std::initializer_list<int> keys;
    int16_t expected;
    bool escaped = false;
  };
  // Items lie in two columns, odd numbers left and even right. Down from 9 wraps to 2, up from 2
  // to 9, and down from 10 to 1. Capital H, P, K and M equal the arrow codes 72, 80, 75 and 77, so
  // 'H' moves 5 to 3 instead of matching a caption.
  const Case cases[] = {
      {1, {'c', 13}, 7}, {1, {'e', 13}, 10},     {1, {'p', 13}, 9},   {5, {'H', 13}, 3},
      {1, {'P', 13}, 3}, {1, {'s', 'v', 13}, 2}, {3, {27}, 3, true},  {9, {0, 80, 13}, 2},
      {1, {'x', 13}, 1}, {4, {'K', 'M', 13}, 4}, {2, {0, 72, 13}, 9}, {10, {0, 80, 13}, 1},
  };
  for (const auto& c : cases) {
    const MenuAnswer a = Run(c.start, c.keys);
    EXPECT_EQ(a.item, c.expected) << "from " << c.start;
    EXPECT_EQ(a.escaped, c.escaped) << "from " << c.start;
  }
}

TEST_F(MainMenuTest, DrawsItemsHelpLabelAndCount) {
  h.state.work.radioType = Radio7370S;
  // Read 0 comes before the first key is taken, so item 1 is still the highlighted one.
  h.keys.OnRead([&](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(1, 4, 19), " [ SELECT FILE   ] ");
    EXPECT_TRUE(h.IsReverse(2, 4));
    EXPECT_EQ(h.Text(21, 4, 18), " [ VERIFY EPROM  ]");
    // Item 9 sits on row 4 + (9 - 1) / 2 = 8.
    EXPECT_EQ(h.Text(1, 8, 18), " [ PRINT CHANNELS]");
    EXPECT_EQ(h.Text(64, 3, 13), " RADIO 7370S ");
    EXPECT_TRUE(h.IsReverse(64, 3));
    EXPECT_EQ(h.Text(1, 1, 16), "SELECT FUNCTION ");
    EXPECT_EQ(h.Text(1, 2, 36), " Use ARROWS & RETURN to select item.");
    EXPECT_EQ(h.Text(2, 11, 10), "Channels:0");
    EXPECT_EQ(h.Text(2, 14, 14), "SELECT FILE   ");
    EXPECT_EQ(h.Text(2, 15, 53), "Selects a previously stored channel file for loading.");
    EXPECT_EQ(h.Text(1, 3, 30), std::string(30, ' '));
  });
  const MenuAnswer a = Run(1, {0, 77, 13});
  EXPECT_EQ(a.item, 2);
  EXPECT_FALSE(a.escaped);
  // After the menu ends the work area, prompt and title are cleared.
  EXPECT_EQ(h.Row(1), std::string(77, ' '));
  EXPECT_EQ(h.Row(4), std::string(77, ' '));
}

TEST_F(MainMenuTest, HelpLinesFollowTheModel) {
  const MenuData m340 = MainMenuData(Radio7340);
  const MenuData m370 = MainMenuData(Radio7370);
  // helpLines counts from 0 while menu items count from 1, so index 1 is the help of item 2,
  // VERIFY EPROM.
  EXPECT_EQ(m340.helpLines[1][0], "Checks that the eprom file is a valid 7340 file.");
  EXPECT_EQ(m370.helpLines[3][0], "Programs the 7370 EPROM.");
  EXPECT_EQ(m340.helpLines[2].size(), 8u);
  EXPECT_EQ(m370.helpLines[2].size(), 6u);
  EXPECT_EQ(MainMenuData(Radio7340S).helpLines[2].size(), 8u);
}

TEST(TcvrTypeMenu, RowsCaptionsAndHelpOfTheModels) {
  const MenuData m = TcvrTypeMenuData();
  EXPECT_EQ(m.title, "SELECT TCVR TYPE ");
  const std::vector<std::string> captions = {" [ 7340B         ]", " [ 7340          ]",
                                             " [ 7370          ]", " [ 7340S         ]",
                                             " [ 7370S         ]", " [ Change SETUP  ]"};
  EXPECT_EQ(m.items, captions);
  // Five types against six captions: the last row, Change SETUP, stands for no radio.
  EXPECT_EQ(TcvrTypeOrder(),
            (std::vector<RadioType>{Radio7340B, Radio7340, Radio7370, Radio7340S, Radio7370S}));
  // Stops the test here on a wrong size, before the indexing below could run past the end.
  ASSERT_EQ(m.helpLines.size(), 6u);
  EXPECT_EQ(m.helpLines[0],
            (std::vector<std::string>{
                "Select 7340B mode - sets the 437HX software to program an EPROM for the", "7340B.",
                "NOTE: This selection includes the Option H version."}));
  EXPECT_EQ(m.helpLines[1].size(), 2u);  // the 7340 has no option H
  EXPECT_EQ(m.helpLines[3].size(), 2u);
  EXPECT_EQ(m.helpLines[4].size(), 3u);
}

TEST_F(MainMenuTest, UnknownKeyShowsThePromptAgain) {
  h.keys.Codes({'1'});
  h.keys.OnRead([&](int reads) {
    // By the second read the '1' has been consumed without ending the menu.
    if (reads == 1) {
      EXPECT_EQ(h.Text(1, 2, 36), " Use ARROWS & RETURN to select item.");
    }
  });
  h.keys.Key(13);
  const MenuAnswer a = RunMenu(*h.ui, 1, MainMenuData(Radio7340), 0, h.state.work.workingList);
  EXPECT_EQ(a.item, 1);
  EXPECT_FALSE(a.escaped);
}

}  // namespace
}  // namespace tavir
