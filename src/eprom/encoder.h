// PROGRAM EPROM: appends the changed channels and configuration to the image and has the
// programmer burn it.
#pragma once

#include "platform/services.h"
#include "shell/program_state.h"

namespace tavir {

// On return operationFailed is false only when the EPROM was programmed.
void ProgramEprom(ProgramState& s, Services& sv);

}  // namespace tavir
