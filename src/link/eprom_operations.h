// The EPROM operations that use the MA1000: read, program and copy.
#pragma once

#include "platform/services.h"
#include "shell/program_state.h"

namespace tavir {

// Acquires the EPROM into the image; sets linkOk (and imageLoaded) to the outcome. With force
// false and imageLoaded set it returns at once with linkOk true.
void ReadEprom(ProgramState& s, Services& sv, bool force);
// Programs the EPROM with the image; sets operationFailed on failure.
void ProgramDevice(ProgramState& s, Services& sv);
// COPY EPROM: copies the EPROM of socket 1 with the programmer working on its own.
void CopyEprom(ProgramState& s, Services& sv);

}  // namespace tavir
