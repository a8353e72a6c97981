// The program state's helpers that neither draw nor read: the limits of the model chosen.
#pragma once

#include "state/program_state.h"

namespace tavir {

// limits from radioType and optionH.
void ApplyLimits(WorkState& s);

}  // namespace tavir
