/*
 * Refills the state's limits from the current model and optionH.
 */
#include "state/limits.h"

namespace tavir {

void ApplyLimits(ProgramState& s) {
  s.limits = LimitsFor(s.radioType, s.configuration.optionH);
}

}  // namespace tavir
