// The checks on the channel data that report on the screen: the findings of the validation
// (channels/validation.h) before programming and the notice of a record the global
// configuration file lacks. ApplyLimits is in state/limits.h.
#pragma once

#include <string>

#include "channels/configuration.h"
#include "screen/services.h"
#include "state/limits.h"
#include "state/program_state.h"

namespace tavir {

// The validation pass over a list: reports channels outside the limits of the model and its
// option H and, on the marine models, options LU and O. True when it found and reported a
// problem: the list may not be programmed. A channel whose two-tone pair has no tones is
// not reported here. The state is only read.
bool ChannelsFailValidation(const WorkState& s, Services& sv, const ChannelList& list);

// The notice of a record the global configuration file does not hold.
void ShowGlobalRecordNotFound(Ui& ui, uint8_t id);

}  // namespace tavir
