// Verification of an acquired EPROM image against the selected model.
#pragma once

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// Checks the image in four steps (parameter bytes, checksum, signature area, chain), fills
// the block descriptors, writePos, lastHeaderPos and chainStart, and sets operationFailed when a
// step fails (after reporting it); with showResult, a check that passed is reported too and
// a key awaited. Does nothing when operationFailed is already set.
void VerifyEprom(ProgramState& s, Services& sv, bool showResult);

}  // namespace tavir
