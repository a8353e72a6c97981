/*
 * Checks how a menu in two columns moves its choice, places its items and reports its answer. The
 * first tests call the position arithmetic directly; the others run a whole menu on the harness,
 * whose keys must be queued before RunMenu, since it returns only with an answer.
 */
#include "screen/menu.h"

#include <gtest/gtest.h>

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
  // Odd items stand on the left, even ones on the right. Code 80 runs down the left column, then
  // the right: with 5 items 1, 3, 5, 2, 4 and back to 1. 72 goes the other way; 77 and 75 follow
  // the numbers.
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
};

TEST_F(MainMenuTest, ItemWithoutHelpLeavesHelpRowsAlone) {
  MenuData m;
  m.title = "T";
  m.Add(" [ ONE           ]", {"first help"});
  m.Add(" [ TWO           ]");
  h.keys.Codes({0, 77});
  // By the second read the move to item 2 is done, so the text seen is what item 1 left behind.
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
  // Escape also reports the item chosen at that moment: in the last case 75 wraps from 1 to 12
  // first.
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
