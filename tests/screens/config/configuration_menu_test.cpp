/*
 * Drives the configuration menu and its option SN submenu through queued keys and checks the
 * screens, the chosen settings and the changed flags. The callback given to OnRead runs before a
 * code is handed over and gets the number of codes read so far, so a test can look at the screen
 * between two keys. Keys for nested menus go into one queue, because ConfigurationMenu returns
 * only after the submenus and the editor have taken theirs.
 */
#include "screens/config/configuration_menu.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace tavir {
namespace {

constexpr int kRight = 77;

class ConfigurationMenuTest : public ::testing::Test {
 protected:
  ConfigurationMenuTest() { h.PrepareState(Radio7340B); }
  test::Harness h;
};

TEST_F(ConfigurationMenuTest, MenuContent) {
  const MenuData m = ConfigurationMenuData();
  EXPECT_EQ(m.mode, 0);
  EXPECT_EQ(m.title, "SELECT CONFIGURATION SETTING TO EDIT");
  ASSERT_EQ(m.itemCount, 3);
  EXPECT_EQ(m.items[0], " [ MAIN MENU     ]");
  EXPECT_EQ(m.items[1], " [ TWO TONE      ]");
  EXPECT_EQ(m.items[2], " [ OPTION SN     ]");
  EXPECT_EQ(m.helpLines[1][0], "Allows you to set two tone frequency pairs 1 to 4.");
  const MenuData sn = OptionSnMenuData(false);
  ASSERT_EQ(sn.itemCount, 3);
  EXPECT_EQ(sn.items[0], " [ SN DISABLED   ]");
  EXPECT_EQ(sn.items[1], " [ SN ENABLED    ]");
  EXPECT_EQ(sn.items[2], " [ CONFG. MENU   ]");
  EXPECT_EQ(sn.helpLines[1],
            (std::vector<std::string>{
                "For use with 7310 selective calling unit to display the scan channel number.",
                "NB: SN = Scan Number."}));
  EXPECT_EQ(sn.helpLines[2], (std::vector<std::string>{"Return to configuration menu."}));
  EXPECT_EQ(OptionSnMenuData(false).title, "OPTION SN IS CURRENTLY DISABLED");
  // The trailing blank brings this title to the 31 characters of the DISABLED one, so that it
  // covers the whole of it when drawn over it.
  EXPECT_EQ(OptionSnMenuData(true).title, "OPTION SN IS CURRENTLY ENABLED ");
}

TEST_F(ConfigurationMenuTest, EscAndMainMenuBothReturn) {
  for (std::string keys : {std::string("\x1b"), std::string("m\r")}) {
    h.keys.Type(keys);
    h.keys.OnRead([&](int reads) {
      if (reads != 0) return;
      EXPECT_EQ(h.Text(1, 1, 36), "SELECT CONFIGURATION SETTING TO EDIT");
      EXPECT_EQ(h.Text(1, 4, 18), " [ MAIN MENU     ]");
      EXPECT_TRUE(h.IsReverse(2, 4));
      EXPECT_EQ(h.Text(64, 3, 13), " RADIO 7340B ");
    });
    ConfigurationMenu(h.state, h.sv());
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
  EXPECT_FALSE(h.state.work.configuration.generalChanged);
  EXPECT_FALSE(h.state.work.configuration.twoToneChanged);
}

TEST_F(ConfigurationMenuTest, OptionSnTitlesFollowTheChoiceAndTheSelectionIsKept) {
  std::vector<std::string> titles;
  std::vector<bool> secondHighlighted;
  // One entry per code read: 'o' and RETURN are 0 and 1, the two codes of the arrow 2 and 3,
  // RETURN 4, 'c' and RETURN 5 and 6, ESC 7. Entry 2 is thus the first view of the SN menu and
  // entry 5 the first after the choice.
  h.keys.OnRead([&](int) {
    titles.push_back(h.Text(1, 1, 36));
    secondHighlighted.push_back(h.IsReverse(22, 4));
  });
  h.keys.Type("o\r");               // OPTION SN
  h.keys.Extended(kRight).Enter();  // SN ENABLED
  h.keys.Type("c\r");               // CONFG. MENU: back to the configuration menu
  h.keys.Esc();
  ConfigurationMenu(h.state, h.sv());
  EXPECT_TRUE(h.state.work.configuration.optionSN);
  EXPECT_TRUE(h.state.work.configuration.generalChanged);
  ASSERT_EQ(titles.size(), 8u);
  EXPECT_EQ(titles[2].substr(0, 31), "OPTION SN IS CURRENTLY DISABLED");
  EXPECT_EQ(titles[5], "OPTION SN IS CURRENTLY ENABLED      ");
  EXPECT_TRUE(secondHighlighted[5]);  // SN ENABLED stays highlighted in the next turn
  // Back in the configuration menu the highlight starts on MAIN MENU again.
  EXPECT_EQ(titles[7], "SELECT CONFIGURATION SETTING TO EDIT");
  EXPECT_FALSE(secondHighlighted[7]);
}

TEST_F(ConfigurationMenuTest, OptionSnChoices) {
  struct Case {
    bool before;
    std::string keys;
    bool after;
    bool changed;
  };
  // The highlight starts on SN DISABLED whatever the current state, so a plain RETURN disables. In
  // the last row the first RETURN enables and the second enables again; had the highlight gone
  // back to the top, the second would have disabled.
  const Case cases[] = {
      {true, "\r\x1b", false, true},     // SN DISABLED
      {false, "\r\x1b", false, true},    // the current state again still marks
      {false, "\x1b", false, false},     // ESC at once
      {true, "c\r", true, false},        // CONFG. MENU
      {false, "s\r\r\x1b", true, true},  // "s" finds SN ENABLED (the last match)
  };
  for (const auto& c : cases) {
    h.state.work.configuration.optionSN = c.before;
    // The harness is shared by the rows, and without this the third row would find the flag set by
    // the second.
    h.state.work.configuration.generalChanged = false;
    h.keys.Type(c.keys);
    OptionSnMenu(h.state.work, h.sv());
    EXPECT_EQ(h.keys.Remaining(), 0u) << c.keys;
    EXPECT_EQ(h.state.work.configuration.optionSN, c.after) << c.keys;
    EXPECT_EQ(h.state.work.configuration.generalChanged, c.changed) << c.keys;
  }
}

TEST_F(ConfigurationMenuTest, TwoToneOpensTheEditorAndComesBack) {
  h.keys.Type("t\r");
  // Codes 0 and 1 choose TWO TONE, so read 2 finds the editor open. 'D' and ESC are 2 and 3, and
  // read 4 is back in the menu.
  h.keys.OnRead([&](int reads) {
    if (reads == 2) {
      EXPECT_EQ(h.Text(1, 1, 13), "TWO TONE EDIT");
    }
    if (reads == 4) {
      EXPECT_EQ(h.Text(1, 1, 36), "SELECT CONFIGURATION SETTING TO EDIT");
    }
  });
  h.keys.Type("D\x1b");  // defaults, then leave the editor
  h.keys.Esc();
  // Differs from the default, where T3 has no tones, so that the restoring by 'D' shows.
  h.state.work.configuration.twoTonePairs[2] = {1000, 2000};
  ConfigurationMenu(h.state, h.sv());
  EXPECT_EQ(h.state.work.configuration.twoTonePairs, DefaultTwoTonePairs());
  EXPECT_TRUE(h.state.work.configuration.twoToneChanged);
}

}  // namespace
}  // namespace tavir
