// Verification of an acquired EPROM image against the selected model.
#pragma once

#include "platform/services.h"
#include "shell/program_state.h"

namespace tavir {

// Checks the image in four steps (parameter bytes, checksum, signature area, chain), fills
// the block descriptors, writePos and lastHeaderPos, and sets operationFailed when a step
// fails (after reporting it). Does nothing when operationFailed is already set.
void VerifyEprom(ProgramState& s, Services& sv, bool showResult);

}  // namespace tavir
