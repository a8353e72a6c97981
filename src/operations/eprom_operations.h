// The EPROM operations that use the MA1000: read, program and copy. Their screens (the
// insertion picture, the link error screen, the copy instructions and the copy monitor) are
// in screens/link/link_screens.h.
#pragma once

#include <string>

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// Acquires the EPROM into the image; sets linkOk (and imageLoaded) to the outcome. With force
// false and imageLoaded set it returns at once with linkOk true. A read that fails leaves
// the image as it was and clears epromVerified, so the next operation that needs the EPROM
// reads it again instead of trusting what an earlier EPROM left.
void ReadEprom(ProgramState& s, Services& sv, bool force);
// Programs the EPROM with the image; sets operationFailed on failure.
void ProgramDevice(ProgramState& s, Services& sv);
// COPY EPROM: copies the EPROM of socket 1 with the programmer working on its own.
void CopyEprom(ProgramState& s, Services& sv);

}  // namespace tavir
