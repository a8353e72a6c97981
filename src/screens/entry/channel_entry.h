// CHANNEL ENTRY: the channel editor.
#pragma once

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// Edits workingList; on leaving sorts it and sets fileDialogMode to SAVE FILE TO.
void ChannelEntry(ProgramState& s, Services& sv);

}  // namespace tavir
