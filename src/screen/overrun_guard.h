// The memory over-run check: the guard byte of the program state must still hold its mark;
// otherwise the warning is shown and RETURN awaited.
#pragma once

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

void CheckOverrunGuard(FlowState& s, Services& sv);

}  // namespace tavir
