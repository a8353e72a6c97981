// The screens of VERIFY EPROM: the line shown while the image is checked, the report of a
// check that passed and the report of the step that failed.
#pragma once

#include <cstdint>

#include "channels/radio.h"
#include "screen/ui.h"

namespace tavir {

// The VERIFY EPROM title over a cleared work area and " VERIFYING <model> EPROM ".
void ShowVerifying(Ui& ui, RadioType type);

// " EPROM Verified Correctly ! "; returns at a key.
void ShowVerifiedCorrectly(Ui& ui);

// The report of a failed step (1 to 4), naming the model the image belongs to when the
// checksum tells it; returns at a key.
void ShowVerifyError(Ui& ui, RadioType type, int step, uint16_t checksum);

// Takes the VERIFY EPROM title away.
void EndVerifyScreen(Ui& ui);

}  // namespace tavir
