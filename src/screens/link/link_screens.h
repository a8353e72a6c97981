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

// An error message of the programmer during copying, on row 20 until the next one.
void ShowCopyMessage(Ui& ui, const std::string& text);
// The pause of the copy monitor between its looks at the keys on a link without a port.
inline constexpr int kCopyIdleWaitMs = 1000;

}  // namespace tavir
