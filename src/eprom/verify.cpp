#include "eprom/verify.h"
namespace tavir {
// Placeholder until the verifier lands: no image is ever accepted.
void VerifyEprom(ProgramState& s, Services&, bool) { s.operationFailed = true; }
}  // namespace tavir
