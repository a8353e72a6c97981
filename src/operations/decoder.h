// Decoding of an EPROM image back into channels, configuration and identity texts.
#pragma once

#include "eprom/block_descriptor.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// Fills workingList and epromList from the image and sets the configuration; with show, the
// progress notice and the information screen; with markDeleted, the marking mode used before
// programming. Starts at the chainStart the verification of the image left, searching the
// signature area only without one. Returns olderFormatDecoded (also kept in the state).
bool DecodeEprom(ProgramState& s, Services& sv, bool show, bool markDeleted);

// The same on another image buffer than the state's (the marking mode of a programming
// run marks the copy it builds).
bool DecodeEpromImage(ProgramState& s, Services& sv, EpromImage& image, bool show,
                      bool markDeleted);

// The decode of a part read again while the lists and the configuration hold the operator's
// work: only what describes the part is taken from the image (epromList, epromDecoded,
// epromId, epromVersion, olderFormatDecoded); workingList, deletedChannels, the two-tone
// pairs, the general settings, the change flags and currentFileName stay as they are, and
// what is changed is then told against the part. Sets partReadAfterRun when the last
// programming run reached the program command. Returns olderFormatDecoded.
bool DecodeEpromPart(ProgramState& s, Services& sv);

}  // namespace tavir
