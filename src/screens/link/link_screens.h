// The screens of the EPROM operations that use the MA1000: the insertion picture, the link
// error screen, the copy instructions and the copy monitor.
#pragma once

#include <cstdint>
#include <string>

#include "link/error_text.h"
#include "platform/clock.h"
#include "platform/serial_kit.h"
#include "screen/ui.h"

namespace tavir {

// The MA1000's front panel with the EPROM in its socket; waits for RETURN.
void ShowInsertionPicture(Ui& ui);
// The link error screen, with the programmer's own text when there is one; waits for a key.
void ShowLinkError(Ui& ui, const std::string& reply, const std::string& openReport = {});
void ShowCopyInstructions(Ui& ui);

// One turn of the copy monitor: reads what the programmer sent and shows an error message
// on row 20. The wait for a message's closing apostrophe is bounded; what arrived by then is
// shown.
inline constexpr uint32_t kCopyMessageLimitCs = 500;
// The pause of the copy monitor between its looks at the keys on a link without a port.
inline constexpr int kCopyIdleWaitMs = 1000;
void CopyMonitorStep(SerialPort* port, Clock& clock, Ui& ui);

}  // namespace tavir
