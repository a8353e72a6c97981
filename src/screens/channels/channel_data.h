// The checks on the channel data that report on the screen: validation before programming
// and the notice of a record the global configuration file lacks. ApplyLimits is in
// state/limits.h.
#pragma once

#include <string>

#include "channels/configuration.h"
#include "screen/services.h"
#include "state/limits.h"
#include "state/program_state.h"

namespace tavir {

// The validation pass over a list: reports channels outside the model's limits and, on the
// marine models, options LU and O. True when it found and reported a problem: the list may
// not be programmed.
bool ChannelsFailValidation(WorkState& s, Services& sv, const ChannelList& list);

// The notice of a record the global configuration file does not hold.
void ShowGlobalRecordNotFound(Ui& ui, uint8_t id);

}  // namespace tavir
