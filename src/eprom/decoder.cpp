#include "eprom/decoder.h"
namespace tavir {
// Placeholder until the decoder lands.
bool DecodeEprom(ProgramState& s, Services&, bool, bool) { return s.olderFormatDecoded = false; }
}  // namespace tavir
