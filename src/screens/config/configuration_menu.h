// CONFIGURATION: option SN and the two-tone pairs. The menu loops over its two editors
// until MAIN MENU or ESC; each change marks its record for the next PROGRAM EPROM.
#pragma once

#include "screen/menu.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

void ConfigurationMenu(ProgramState& s, Services& sv);
// SN DISABLED / SN ENABLED set optionSN (and generalChanged) at once; CONFG. MENU or ESC
// returns.
void OptionSnMenu(WorkState& s, Services& sv);

MenuData ConfigurationMenuData();
// The title follows the current state of option SN.
MenuData OptionSnMenuData(bool optionSN);

}  // namespace tavir
