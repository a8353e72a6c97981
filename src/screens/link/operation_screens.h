// The screens of READ, PROGRAM and COPY EPROM while they speak to the MA1000: the reading
// notices, the sending and programming notices, the blank 64k notice, the master EPROM
// question and the copy monitor's key.
#pragma once

#include <optional>

#include "platform/clock.h"
#include "platform/serial_kit.h"
#include "screen/ui.h"

namespace tavir {

// " Reading EPROM ! " on the cleared window, before the insertion picture.
void ShowReadingEprom(Ui& ui);
// One load of the part: " Reading EPROM ! " and " Loading EPROM  !  ", the cursor off.
void ShowLoadingEprom(Ui& ui);
// The load went through to the transfer: "   Downloading  !  ".
void ShowDownloading(Ui& ui);
// The cursor back once the conversation is over.
void EndLinkScreen(Ui& ui);

// "Please Wait" while the programmer is woken and asked.
void ShowLinkPleaseWait(Ui& ui);
// The cursor off and "  Sending 32k data to MA1000...   " or the 64k one.
void ShowSendingData(Ui& ui, int sizeKiB);
// "       Programming EPROM...     " on the cleared window.
void ShowProgrammingEprom(Ui& ui);
// A blank 64 KiB part takes the whole device: with only the window known, its image would
// land in the lower half, where the radio never looks. Returns at a key.
void ShowWholeDeviceNeeded(Ui& ui);

// "Insert the master EPROM to COPY": false when the operator leaves with ESC.
bool AskForMasterEprom(Ui& ui);
// The cleared window before the type selection of a copy.
void ShowCopyTypeSelection(Ui& ui);
// "       Loading EPROM to copy...   " on the cleared window.
void ShowLoadingToCopy(Ui& ui);
// The copy monitor's wait on the keyboard and the line together, with no time-out (a pause
// of kCopyIdleWaitMs without a port); the key then pressed, 0 for an extended key, nothing
// when none was.
std::optional<int> CopyMonitorKey(Ui& ui, SerialPort* port, Clock& clock);

}  // namespace tavir
