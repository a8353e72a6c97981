// Saving and loading the channel file pair. Every name is used behind the channel-file
// drive prefix. A save writes each file of the pair whole under a temporary name beside
// it and puts both in place only once both were written, so a failed save leaves the
// previous pair as it was. A load adds the file's channels to the working list (a channel
// number already there is replaced) within the model's channel limit, and takes the
// two-tone pairs and option SN from the companion file.
#pragma once

#include <string>

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

inline constexpr const char* kCompanionReadError =
    "IO error reading configuration file ! Hit return to continue..";

// Writes the working list and the configuration under fileName (a single blank does
// nothing). Failures are shown with their file notice; nothing of the old pair is lost.
void WriteChannelFile(ProgramState& s, Services& sv, const std::string& fileName);
// Adds the channels of fileName to the working list and replaces the two-tone pairs and
// option SN from its companion (a single blank does nothing). The caller sorts the list.
void ReadChannelFile(ProgramState& s, Services& sv, const std::string& fileName);

}  // namespace tavir
