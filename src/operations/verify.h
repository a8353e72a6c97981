// Verification of an acquired EPROM image against the selected model.
#pragma once

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// Checks the image in four steps (parameter bytes, checksum, signature area, chain), fills
// the block descriptors, writePos, lastHeaderPos and chainStart, and sets operationFailed when a
// step fails (after reporting it). Does nothing when operationFailed is already set.
void VerifyEprom(ProgramState& s, Services& sv, bool showResult);

// The report of a failed step (1 to 4), naming the model the image belongs to when the
// checksum tells it.
void ReportVerifyError(ProgramState& s, Services& sv, int step);

}  // namespace tavir
