// PRINT CHANNELS: the channel record sheet.
#pragma once

#include "platform/services.h"
#include "shell/program_state.h"

namespace tavir {

void PrintChannels(ProgramState& s, Services& sv);

}  // namespace tavir
