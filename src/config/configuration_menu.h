// CONFIGURATION: option SN and the two-tone pairs.
#pragma once

#include "platform/services.h"
#include "shell/program_state.h"

namespace tavir {

void ConfigurationMenu(ProgramState& s, Services& sv);

}  // namespace tavir
