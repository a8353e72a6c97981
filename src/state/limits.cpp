/*
 * Stores the limits derived from the current model settings.
 */
#include "state/limits.h"

namespace tavir {

// Call again after radioType or optionH changes; limits keeps old values until then.
void ApplyLimits(WorkState& s) {
  s.limits = LimitsFor(s.radioType, s.configuration.optionH);
}

}  // namespace tavir
