// Decoding of an EPROM image back into channels, configuration and identity texts.
#pragma once

#include "eprom/image_decoder.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// What a decode found, for its caller to show.
struct EpromDecode {
  // False when the image is of the older layout and could not be decoded (the corruption
  // notice was shown and the state's names were left as they were).
  bool decoded = false;
  bool olderFormat = false;  // olderFormatDecoded, as kept in the state
  EpromInfo info;            // the identity texts and dates of the information screen
};

// Fills workingList and epromList from the image and sets the configuration, the version and
// the file name; the faults met on the way are written at the cursor. Starts at the
// chainStart the verification of the image left, searching the signature area only without
// one.
EpromDecode DecodeEprom(ProgramState& s, Services& sv);

// The decode of a part read again while the lists and the configuration hold the operator's
// work: only what describes the part is taken from the image (epromList, epromDecoded,
// epromId, epromVersion, olderFormatDecoded); workingList, deletedChannels, the two-tone
// pairs, the general settings, the change flags and currentFileName stay as they are, and
// what is changed is then told against the part. Sets partReadAfterRun when the last
// programming run reached the program command. Returns olderFormatDecoded.
bool DecodeEpromPart(ProgramState& s, Services& sv);

}  // namespace tavir
