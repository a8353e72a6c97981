#include "print/print_channels.h"
namespace tavir {
// Placeholder until the record sheet lands.
void PrintChannels(ProgramState&, Services&) {}
}  // namespace tavir
