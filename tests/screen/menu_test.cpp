#include "screen/menu.h"

#include <gtest/gtest.h>

#include "shell/shell.h"
#include "support/harness.h"

namespace tavir {
namespace {

struct MoveCase {
  int code;
  int n;
  int start;
  int expected;
};

TEST(MenuRing, ArrowsStepThroughBothColumnsAsOneChain) {
  const MoveCase cases[] = {
      {72, 10, 1, 10}, {80, 10, 9, 2},  {80, 10, 10, 1}, {72, 10, 2, 9}, {72, 5, 2, 5},
      {80, 5, 5, 2},   {72, 5, 1, 4},   {72, 1, 1, 1},   {80, 1, 1, 1},  {77, 10, 10, 1},
      {77, 10, 3, 4},  {75, 10, 1, 10}, {75, 10, 4, 3},  {80, 10, 1, 3}, {80, 5, 4, 1},
      {72, 6, 2, 5},   {80, 6, 6, 1},   {80, 6, 5, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveChoice(c.code, c.start, c.n), c.expected)
        << "code " << c.code << " n " << c.n << " from " << c.start;
}

TEST(MenuRing, ItemPlacement) {
  EXPECT_EQ(ItemRow(1, 10), 4);
  EXPECT_EQ(ItemRow(2, 10), 4);
  EXPECT_EQ(ItemRow(10, 10), 8);
  EXPECT_EQ(ItemRow(1, 300), 3);
  EXPECT_EQ(ItemColumn(1), 1);
  EXPECT_EQ(ItemColumn(2), 21);
}

class MainMenuTest : public ::testing::Test {
 protected:
  test::Harness h;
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
  h.keys.OnRead([&](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(1, 4, 19), " [ SELECT FILE   ] ");
    EXPECT_TRUE(h.IsReverse(2, 4));
    EXPECT_EQ(h.Text(21, 4, 18), " [ VERIFY EPROM  ]");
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
  EXPECT_EQ(TcvrTypeOrder(),
            (std::vector<RadioType>{Radio7340B, Radio7340, Radio7370, Radio7340S, Radio7370S}));
  ASSERT_EQ(m.helpLines.size(), 6u);
  EXPECT_EQ(m.helpLines[0],
            (std::vector<std::string>{
                "Select 7340B mode - sets the 437HX software to program an EPROM for the", "7340B.",
                "NOTE: This selection includes the Option H version."}));
  EXPECT_EQ(m.helpLines[1].size(), 2u);  // the 7340 has no option H
  EXPECT_EQ(m.helpLines[3].size(), 2u);
  EXPECT_EQ(m.helpLines[4].size(), 3u);
}

TEST_F(MainMenuTest, ItemWithoutHelpLeavesHelpRowsAlone) {
  MenuData m;
  m.title = "T";
  m.Add(" [ ONE           ]", {"first help"});
  m.Add(" [ TWO           ]");
  h.keys.Codes({0, 77});
  h.keys.OnRead([&](int reads) {
    if (reads == 2) {
      EXPECT_EQ(h.Text(2, 15, 10), "first help");
    }
  });
  h.keys.Key(13);
  const MenuAnswer a = RunMenu(*h.ui, 1, m, 0, h.state.work.workingList);
  EXPECT_EQ(a.item, 2);
  EXPECT_FALSE(a.escaped);
}

TEST_F(MainMenuTest, UnknownKeyShowsThePromptAgain) {
  h.keys.Codes({'1'});
  h.keys.OnRead([&](int reads) {
    if (reads == 1) {
      EXPECT_EQ(h.Text(1, 2, 36), " Use ARROWS & RETURN to select item.");
    }
  });
  h.keys.Key(13);
  const MenuAnswer a = RunMenu(*h.ui, 1, MainMenuData(Radio7340), 0, h.state.work.workingList);
  EXPECT_EQ(a.item, 1);
  EXPECT_FALSE(a.escaped);
}

// A menu of twelve items: RETURN on the twelfth and ESC are two answers.
TEST_F(MainMenuTest, TheTwelfthItemAndEscapeAreTwoAnswers) {
  MenuData m;
  m.title = "TWELVE";
  for (int i = 1; i <= 12; ++i) m.Add(" [ ITEM " + std::to_string(i) + "        ]");
  struct Case {
    int16_t first;
    std::initializer_list<int> keys;
    int16_t item;
    bool escaped;
  };
  const Case cases[] = {{12, {13}, 12, false},
                        {12, {27}, 12, true},
                        {11, {0, 77, 13}, 12, false},
                        {3, {27}, 3, true},
                        {1, {0, 75, 27}, 12, true}};
  for (const Case& c : cases) {
    h.keys.Codes(c.keys);
    const MenuAnswer a = RunMenu(*h.ui, c.first, m, 0, h.state.work.workingList);
    EXPECT_EQ(a.item, c.item);
    EXPECT_EQ(a.escaped, c.escaped);
  }
}

}  // namespace
}  // namespace tavir
