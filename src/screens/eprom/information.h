// The EPROM Information screen shown after READ EPROM: identity, order and serial numbers,
// the number of channels in use and the programming dates, six to a page.
#pragma once

#include "eprom/image_decoder.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// Returns when the operator has pressed a key at the last page.
void ShowEpromInformation(ProgramState& s, Services& sv, const EpromInfo& info);

}  // namespace tavir
