// The texts of a failed verification, without the screen: which model the checksum
// belongs to, and that the image is not one of the selected model.
#pragma once

#include <cstdint>
#include <string>

#include "channels/radio.h"

namespace tavir {

struct VerifyErrorTexts {
  std::string belongs;  // step 2 with the checksum of a model: " This is an 7370 EPROM !"
  std::string notThis;  // "This is not an 7370 EPROM." (for 7340 with the older-layout note)
};
VerifyErrorTexts VerifyErrorTextsFor(RadioType type, int step, uint16_t checksum);

}  // namespace tavir
