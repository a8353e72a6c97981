// The checks on the channel data that report on the screen: validation before programming,
// the changed-channel test and the global configuration file. ApplyLimits is in
// state/limits.h.
#pragma once

#include <string>

#include "channels/configuration.h"
#include "screen/services.h"
#include "state/limits.h"
#include "state/program_state.h"

namespace tavir {

// True when the channel must be (re)programmed: not in epromList, or different there.
bool IsChangedSinceEprom(ProgramState& s, Services& sv, uint16_t channelNumber);
int CountChangedChannels(ProgramState& s, Services& sv);

// The validation pass over a list: reports channels outside the model's limits and, on the
// marine models, options LU and O. True when it found and reported a problem.
bool ValidateChannels(ProgramState& s, Services& sv, const ChannelList& list);

// The first record of the id in the named global configuration file, copied into record
// from startByte (counting from 1). Reports a missing record in a readable file.
void FindGlobalRecord(Services& sv, const std::string& fileName, uint8_t id, EpromRecord& record,
                      int startByte, int& length, bool& found);
// The notice of a record the global configuration file does not hold.
void ShowGlobalRecordNotFound(Ui& ui, uint8_t id);
int SelnacLength(ProgramState& s, Services& sv);
int SelrespLength(ProgramState& s, Services& sv);

}  // namespace tavir
