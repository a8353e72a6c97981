#include "eprom/encoder.h"
namespace tavir {
// Placeholder until the encoder lands: nothing is ever programmed.
void ProgramEprom(ProgramState& s, Services&) {
  s.operationFailed = true;
}
}  // namespace tavir
