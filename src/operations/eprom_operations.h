// The EPROM operations that use the MA1000: read, program and copy, with their shared
// screens (the insertion picture and the link error screen) and the copy monitor.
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

// The MA1000's front panel with the EPROM in its socket; waits for RETURN.
void ShowInsertionPicture(Ui& ui);
// The link error screen, with the programmer's own text when there is one; waits for a key.
void ShowLinkError(Ui& ui, const std::string& reply, const std::string& openReport = {});
void ShowCopyInstructions(Ui& ui);

// The text of a programmer's message as collected by the copy monitor ("~TEXT'"): without
// the mark of its start and without its closing apostrophe.
std::string CopyMessageText(const std::string& collected);

// One turn of the copy monitor: reads what the programmer sent and shows an error message
// on row 20. The wait for a message's closing apostrophe is bounded; what arrived by then is
// shown.
inline constexpr uint32_t kCopyMessageLimitCs = 500;
// The longest sleep of the copy monitor when neither a key nor a byte of the line comes.
inline constexpr int kCopyIdleWaitMs = 1000;
void CopyMonitorStep(SerialPort* port, Clock& clock, Ui& ui);

}  // namespace tavir
