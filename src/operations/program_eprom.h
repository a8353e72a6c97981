// PROGRAM EPROM: appends the changed channels and configuration to the image and has the
// programmer burn it.
#pragma once

#include <functional>

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// On return operationFailed is false only when the EPROM was programmed.
void ProgramEprom(ProgramState& s, Services& sv);

// The two calls out of a programming run: the file dialog (CHOOSE FILE) and the programmer.
struct ProgrammingCalls {
  std::function<void(ProgramState&, Services&)> fileDialog;
  std::function<void(ProgramState&, Services&)> programDevice;
};
// ProgramEprom with the calls given (the program passes FileDialog and ProgramDevice).
void ProgramEpromWith(ProgramState& s, Services& sv, const ProgrammingCalls& calls);

}  // namespace tavir
