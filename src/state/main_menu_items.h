// The items of SELECT FUNCTION, numbered as the menu answers them (menuChoice keeps the item
// chosen, or the one highlighted at ESC).
#pragma once

#include <cstdint>

namespace tavir {

enum MainMenuItem : int16_t {
  ItemSelectFile = 1,
  ItemVerifyEprom = 2,
  ItemReadEprom = 3,
  ItemProgramEprom = 4,
  ItemConfiguration = 5,
  ItemCopyEprom = 6,
  ItemChannelEntry = 7,
  ItemNewFileRadio = 8,
  ItemPrintChannels = 9,
  ItemExitProgram = 10,
};

}  // namespace tavir
