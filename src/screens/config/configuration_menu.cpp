/*
 * Runs the configuration menu and its option SN submenu as loops around RunMenu, with the menu
 * texts built by separate functions. Choices act directly on the working configuration, and ESC or
 * the return item ends a loop.
 */
#include "screens/config/configuration_menu.h"

#include "screens/config/two_tone_editor.h"

namespace tavir {

// The order of the Add calls fixes the item numbers, counted from 1, that ConfigurationMenu tests.
// Moving an entry means changing those tests too.
MenuData ConfigurationMenuData() {
  MenuData m;
  m.mode = 0;
  m.title = "SELECT CONFIGURATION SETTING TO EDIT";
  m.Add(" [ MAIN MENU     ]", {"Transfers you back to the main menu."});
  m.Add(" [ TWO TONE      ]", {"Allows you to set two tone frequency pairs 1 to 4."});
  m.Add(" [ OPTION SN     ]", {"Allows enabling or disabling of Option SN"});
  return m;
}

MenuData OptionSnMenuData(bool optionSN) {
  const std::vector<std::string> snHelp = {
      "For use with 7310 selective calling unit to display the scan channel number.",
      "NB: SN = Scan Number."};
  MenuData m;
  m.mode = 0;
  m.title = optionSN ? "OPTION SN IS CURRENTLY ENABLED " : "OPTION SN IS CURRENTLY DISABLED";
  m.Add(" [ SN DISABLED   ]", snHelp);
  m.Add(" [ SN ENABLED    ]", snHelp);
  m.Add(" [ CONFG. MENU   ]", {"Return to configuration menu."});
  return m;
}

void ConfigurationMenu(ProgramState& s, Services& sv) {
  const MenuData m = ConfigurationMenuData();
  for (;;) {
    const MenuAnswer answer = RunMenu(sv.ui, 1, m, s.work.radioType, s.work.workingList);
    if (answer.escaped || answer.item == 1) return;
    if (answer.item == 2) TwoToneEditor(s, sv);
    if (answer.item == 3) OptionSnMenu(s.work, sv);
  }
}

void OptionSnMenu(WorkState& s, Services& sv) {
  int16_t first = 1;
  for (;;) {
    // Built anew on each pass, because the title must show the state that the last choice has just
    // set.
    const MenuData m = OptionSnMenuData(s.configuration.optionSN);
    const MenuAnswer answer = RunMenu(sv.ui, first, m, s.radioType, s.workingList);
    if (answer.escaped || answer.item == 3) return;
    // The menu reopens on the item chosen last instead of jumping back to the first.
    first = answer.item;
    if (answer.item == 1 || answer.item == 2) {
      s.configuration.optionSN = answer.item == 2;
      s.configuration.generalChanged = true;
    }
  }
}

}  // namespace tavir
