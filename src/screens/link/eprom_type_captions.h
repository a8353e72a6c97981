// The captions and help lines of the SELECT EPROM TYPE menu, one per row of
// EpromTypeRows(part) and in its order.
#pragma once

#include <string>
#include <vector>

#include "channels/radio.h"

namespace tavir {

struct EpromTypeCaption {
  std::string label;
  std::vector<std::string> help;
};

const std::vector<EpromTypeCaption>& EpromTypeCaptions(EpromPart part);

}  // namespace tavir
